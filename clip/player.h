// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clip player: ties the demuxer, the two decoders, the clock, the view and
// the sound output together. Open reads the container, opens the decoders and
// decodes the first picture (or, without one, the first sound), all within
// one time limit, so it returns a playable clip or why there is none.
// Playback is driven by one precise timer that wakes when the next frame is
// due; each wake does a bounded amount of reading and decoding.
//
// A clip that is stopped or has ended holds only its name, its position and
// the picture on screen: the file, the decoders, their frames and queues, the
// sound output and the scaler go, and play opens the clip anew where it
// stood. The game stops a clip when its window closes, and most windows never
// play again.
//
// Threads: a player lives on the thread that made it (the GUI thread) and
// every call, timer and sink signal runs there; each entry point asserts it.

#include "clip/clock.h"
#include "clip/decoders.h"
#include "clip/demuxer.h"
#include "clip/sound_feed.h"
#include "clip/view.h"
#include "toolkit/clip_module.h"

#include <QPointer>
#include <QRect>
#include <QTimer>

class QThread;

namespace clip {

class Player final : public tk::clip::Player {
public:
    // audio: the module's audio thread, which plays the clip's sound.
    explicit Player(AudioThread &audio);
    ~Player() override;

    OpenResult open(const QByteArray &fileName) override;
    void close() override;
    bool isOpen() const override { return open_; }
    void setDisplay(QWidget *window) override;
    void setDisplayRect(const QRect &rect) override;
    void play() override;
    void stop() override;
    void setOnEnd(std::function<void()> onEnd) override { onEnd_ = std::move(onEnd); }
    tk::clip::Status status() const override;

private:
    // Opens the named clip, leaving the view as it is.
    OpenResult openClip();
    // Opens the sound; false when only the sound device is missing for it.
    bool openSound();
    // Opens the clip again after unload, to go on at that clip time.
    bool reload(qint64 positionUs);
    // Lets go of everything decoding holds; the view keeps its picture.
    void unload();
    void tick();
    void tickOnce();
    void present();
    void placeView();
    void followSound(qint64 position);
    void appendSound(const char *bytes, qsizetype size, qint64 startUs);
    void assertThread() const;

    QThread *thread_;
    QByteArray fileName_;
    Demuxer demuxer_;
    PictureDecoder picture_;
    SoundDecoder sound_;
    SoundDecoder::Sink soundSink_;

    // Picture: the frame on screen and the next.
    Frame shown_, next_;
    qint64 frameUs_ = 0; // one frame's time, for the end of the last one
    QPointer<QWidget> display_;
    QRect rect_;
    QPointer<View> view_;

    Clock clock_;
    bool open_ = false;       // opened, whether loaded or not
    bool hasPicture_ = false; // the open clip has a picture to show
    bool ended_ = false;
    qint64 endUs_ = 0;
    qint64 mostHeldBytes_ = 0;
    qint64 mostSoundBytes_ = 0;
    qint64 longestTickUs_ = 0;
    std::function<void()> onEnd_;
    QTimer timer_;
    SoundOutput output_;
};

} // namespace clip
