// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The player's decoding thread: one per loaded clip. It opens the clip, then
// runs its Decoding (clip/decoding.h) a step at a time from its own event
// loop, at once while there is work and otherwise when the player wakes it
// or the sound wants seeing to. Ending it is prompt: end() sets the stop flag,
// which ends the step under way between packets and a read that blocks, and
// quits the loop; the thread then lets go of the clip and finishes.
//
// Threads: made, ended and deleted (which joins it) on the GUI thread by the
// player that owns it; every public member but the signals runs there. The
// signals are emitted on the decoding thread and reach the player queued,
// carrying nothing: what they tell lies in Shared, under its mutex. The
// player wakes the thread through its event dispatcher, which carries no
// data either, so the race checker sees every hand-over (as on the audio
// thread, clip/audio_output.h).

#include "clip/decoding.h"

#include <QThread>

#include <atomic>
#include <future>
#include <vector>

class QAbstractEventDispatcher;

namespace clip {

class AudioThread;

class DecodeThread final : public QThread {
    Q_OBJECT
public:
    // Starts the thread, which opens the clip within the deadline and, at a
    // position after the start, goes on from there. Pictures are made at
    // that size in the screen's pixels (empty: none yet). The open waits for
    // the threads of the player ended before (their done()), each at most
    // at the end of a step: a player never holds two clips' decoding at once.
    // The clip's sound plays on the module's audio thread.
    DecodeThread(QByteArray fileName, qint64 positionUs, QDeadlineTimer deadline, QSize pixels, qreal ratio,
                 std::vector<std::shared_future<void>> after, AudioThread &audio);
    // Ends and joins the thread: at most the end of one step.
    ~DecodeThread() override;
    DecodeThread(const DecodeThread &) = delete;
    DecodeThread &operator=(const DecodeThread &) = delete;

    // How the open went; nothing while it runs.
    std::optional<OpenResult> result() const;
    bool hasPicture() const;

    // The clip's clock; play starts it at that clip time.
    qint64 position() const;
    void play(qint64 positionUs);
    // The view's size in the screen's pixels changed.
    void setTarget(QSize pixels, qreal ratio);

    // What is due where the clock stands: the latest picture due (the ones
    // before it are passed over), the clip time of the next one, and once
    // every picture is taken, where the clip ends.
    struct Due {
        std::optional<QImage> picture;
        qint64 nowUs = 0;
        std::optional<qint64> nextUs;
        std::optional<qint64> endUs;
    };
    Due takeDue();

    // Tells the thread to stop and returns at once; it finishes by itself
    // (finished()) within one step.
    void end();
    // Ready once the thread has let go of the clip.
    std::shared_future<void> done() const { return done_; }

signals:
    void opened();
    void pictureReady();
    void decodedToEnd();
    void clockMoved();

protected:
    void run() override;

private:
    friend class Watch; // the module's tests ask the decoding (clip/watch.h)

    void loop(Decoding &decoding);
    void wake();
    void answerHeld(const Decoding &decoding);

    const QByteArray fileName_;
    const qint64 positionUs_;
    const QDeadlineTimer deadline_;
    const std::vector<std::shared_future<void>> after_;
    AudioThread &audio_;
    std::promise<void> finishing_;
    const std::shared_future<void> done_ = finishing_.get_future().share();
    std::atomic<bool> stop_{false};
    std::atomic<QAbstractEventDispatcher *> dispatcher_{nullptr};
    mutable Shared shared_;
    // The module's tests asked what the clip holds (clip/watch.h); the last
    // answer lies under shared_'s mutex.
    std::atomic<bool> heldAsked_{false};
    qint64 heldBytes_ = 0;
    qint64 soundBytes_ = 0;
    int answers_ = 0;
};

} // namespace clip
