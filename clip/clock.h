// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clip's clock: clip time in microseconds, running from an anchor while
// the clip plays and standing still while it is stopped. The sound output may
// set it to what is being heard. No lock of its own: the player's decoding
// thread and the GUI thread use it under Shared's mutex (clip/decoding.h).

#include <QElapsedTimer>
#include <QtGlobal>

namespace clip {

class Clock {
public:
    qint64 position() const { return running_ ? anchorUs_ + since_.nsecsElapsed() / 1000 : anchorUs_; }
    bool running() const { return running_; }
    void start()
    {
        running_ = true;
        since_.start();
    }
    // Stands still where it is.
    void pause()
    {
        anchorUs_ = position();
        running_ = false;
    }
    // Goes on from that clip time.
    void setTo(qint64 us)
    {
        anchorUs_ = us;
        since_.start();
    }

private:
    bool running_ = false;
    qint64 anchorUs_ = 0;
    QElapsedTimer since_;
};

} // namespace clip
