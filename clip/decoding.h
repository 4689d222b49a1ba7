// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One loaded clip at work: the container read, the pictures decoded and
// converted to the view's size a little ahead of the clock into a short
// queue, the sound decoded into the sound output ahead of the clock, and the
// clock kept with the sound while it is heard. Open reads the container,
// opens the decoders and decodes the first picture (or, without one, the
// first sound), all within one time limit: a picture stream that gives no
// picture fails it, whatever its sound. Each step does a bounded amount of
// work: at most one picture decoded and converted, and a budget of reads,
// so a stop is never held up by more than that.
//
// Threads: a Decoding runs on the player's decoding thread alone
// (clip/decode_thread.h), where its sound output lives too. Shared is what
// that thread and the player on the GUI thread hand each other: every member
// under its std::mutex, held only to copy, never across decoding or a call
// into Qt.

#include "clip/clock.h"
#include "clip/decoders.h"
#include "clip/demuxer.h"
#include "clip/picture_convert.h"
#include "clip/sound_feed.h"

#include <QImage>

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>

class QObject;

namespace clip {

// A picture ready to show, and the clip time it is due at.
struct Picture {
    QImage image; // null when there was no view to make it for
    qint64 us = 0;
};

struct Shared {
    std::mutex mutex;
    // Set by the player: the clip's clock (the decoding thread sets it to the
    // sound it hears), and the view's size in the screen's pixels with their
    // ratio to its own (empty: no view).
    Clock clock;
    QSize pixels;
    qreal ratio = 1;
    // Set by the decoding thread.
    std::optional<OpenResult> opened;
    bool hasPicture = false;
    std::deque<Picture> pictures;
    bool decodedToEnd = false; // every picture is queued, every sound fed
    qint64 endUs = 0;          // where the clip ends, once decoded to its end
};

class Decoding {
public:
    // What a step has to tell the player.
    enum Told : unsigned { Pictures = 1, Ended = 2, ClockMoved = 4 };
    struct Step {
        int waitMs = 0; // until the next step, unless woken before; 0: at once
        unsigned told = 0;
    };

    // owner: an object of this thread, whose thread runs the sound output.
    // stop: set by the player's thread to end the work; it also ends a read
    // that blocks.
    Decoding(Shared &shared, QObject *owner, const std::atomic<bool> &stop, AudioThread &audio);

    // Opens the file (by the name the file system has for it) and, at a
    // position after the start, goes on from the key frame before it.
    OpenResult open(const QByteArray &fileName, QDeadlineTimer deadline, qint64 positionUs);
    bool hasPicture() const { return picture_.isOpen(); }
    Step step();

    // What the clip holds now: the packets read ahead and the sound the
    // output has not taken; and the decoded sound kept, taken or not.
    qint64 heldBytes() const { return demuxer_.queuedBytes() + output_.unreadBytes(); }
    qint64 soundBytes() const { return output_.heldBytes(); }

private:
    void openSound();
    Frame nextFrame();
    bool stepPicture(QSize pixels, qreal ratio, std::optional<Picture> &made);
    bool followSound(qint64 &now);
    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

    Shared &shared_;
    const std::atomic<bool> &stop_;
    Demuxer demuxer_;
    PictureDecoder picture_;
    SoundDecoder sound_;
    SoundDecoder::Sink soundSink_;
    SoundOutput output_;
    PictureConverter converter_;

    // A frame decoded and not yet converted: the first, until there is a view
    // to make it for or the clock runs.
    Frame pending_;
    qint64 frameUs_ = 0; // one frame's time, for the end of the last one
    qint64 endUs_ = 0;
    bool soundStarted_ = false;
};

} // namespace clip
