// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clip player: a decoding thread for the loaded clip (clip/decode_thread.h)
// and, on the GUI thread, the view, which shows each picture when it is due.
// Open waits for the decoding thread to read the container, open the
// decoders and decode the first picture (or, without one, the first sound),
// all within one time limit, in an event loop of its own that leaves out the
// user's input, so it returns a playable clip or why there is none while the
// windows are still painted. Playback is driven by one precise timer that
// wakes when the next picture is due, and by the decoding thread's signals.
//
// A clip that is stopped or has ended holds only its name, its position and
// the picture on screen: its decoding thread is ended, and with it the file,
// the decoders, their frames and queues, the sound output and the scaler go;
// play opens the clip anew where it stood. The game stops a clip when its
// window closes, and most windows never play again.
//
// Threads: a player lives on the thread that made it (the GUI thread) and
// every call, timer and signal of it runs there; each entry point asserts it.
// It owns its decoding threads: the one of the loaded clip, and those it has
// ended that are still finishing their last step. It joins each when it has
// finished (told by its finished()), and all at the latest when it goes.

#include "clip/decode_thread.h"
#include "clip/view.h"
#include "toolkit/clip_module.h"

#include <QPointer>
#include <QRect>
#include <QTimer>

#include <memory>
#include <vector>

class QEventLoop;

namespace clip {

class Player final : public tk::clip::Player {
public:
    // audio: the module's audio thread, which plays the clip's sound.
    explicit Player(AudioThread &audio);
    ~Player() override;
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    OpenResult open(const QByteArray &fileName) override;
    void close() override;
    bool isOpen() const override { return open_; }
    void setDisplay(QWidget *window) override;
    void setDisplayRect(const QRect &rect) override;
    void setDisplayName(const QString &name) override;
    void play() override;
    void stop() override;
    void setOnEnd(std::function<void()> onEnd) override { onEnd_ = std::move(onEnd); }

private:
    friend class Watch; // the module's tests look in (clip/watch.h)

    // An open waiting for its decoding thread, in the event loop of its own.
    struct Opening {
        QEventLoop *loop;
        bool abandoned = false; // closed, opened anew or gone meanwhile
    };

    // Starts the decoding thread of the clip at that clip time.
    void load(qint64 positionUs, QDeadlineTimer deadline);
    // Ends the decoding thread; the view keeps its picture.
    void unload();
    void reap(DecodeThread *thread);
    void abandonOpening();
    void opened(DecodeThread *thread);
    void tick();
    void end(qint64 endUs);
    void present();
    void placeView();
    void handTarget();
    qint64 position() const;
    void assertThread() const;

    QThread *thread_;
    AudioThread &audio_;
    QByteArray fileName_;
    std::unique_ptr<DecodeThread> decoder_;
    // Ended, finishing their last step; joined once finished.
    std::vector<std::unique_ptr<DecodeThread>> ending_;
    Opening *opening_ = nullptr;

    QImage shown_; // the picture on screen
    QPointer<QWidget> display_;
    QRect rect_;
    QString displayName_;
    QPointer<View> view_;
    QSize pixels_; // the view's size in the screen's pixels, as handed over
    qreal ratio_ = 1;

    bool open_ = false;       // opened, whether loaded or not
    bool hasPicture_ = false; // the open clip has a picture to show
    bool playing_ = false;    // the decoding thread's clock runs
    bool ended_ = false;
    qint64 stoodUs_ = 0; // where the clip stands while it does not play
    std::function<void()> onEnd_;
    QTimer timer_;
};

} // namespace clip
