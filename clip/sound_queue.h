// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sound waiting for its device, in the chunks it was decoded in.

#include <QByteArray>

#include <deque>

namespace clip {

// Reading moves through the chunks in order, and every chunk read to its end
// goes at once: the queue holds what is still ahead and at most one chunk
// more, whatever has passed through it. (One array, its front cut off as it
// was read, kept twice that: it grew in doubling steps for what lay ahead
// and never gave any back.) A looping queue lets go of nothing and starts
// over at its end. Not shared between threads by itself: its owner guards
// it.
class SoundQueue {
public:
    void append(QByteArray chunk);
    // Up to max bytes copied to out from where reading stands, and reading
    // moved on past them; how many. A looping queue read to its end starts
    // over at its first byte.
    qint64 take(char *out, qint64 max);
    // Reading moved on by up to bytes without copying them; how many.
    qint64 skip(qint64 bytes);
    // Bytes from where reading stands to the end.
    qint64 unread() const { return unread_; }
    // Bytes held: those ahead, and the rest of the chunk being read (or
    // everything, when the queue loops).
    qint64 held() const { return held_; }
    // Whether chunks read stay, for a sound that starts over. Set after
    // some was read, the loop is what is left.
    void setLooping(bool looping);
    bool looping() const { return looping_; }

private:
    // Moves reading on by up to max bytes, copying them to out unless null.
    qint64 advance(char *out, qint64 max);
    void dropRead();
    void rewind();

    std::deque<QByteArray> chunks_;
    std::size_t reading_ = 0; // the chunk being read
    qsizetype offset_ = 0;    // into it
    qint64 unread_ = 0;
    qint64 held_ = 0;
    bool looping_ = false;
};

} // namespace clip
