// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/sound_queue.h"

#include <cstring>

namespace clip {

// Hands out queued chunks as one run of bytes. take and skip share advance, which moves reading_
// and offset_ along, keeps unread_ in step and has dropRead free finished chunks unless the queue
// loops.
void SoundQueue::append(QByteArray chunk)
{
    if (chunk.isEmpty())
        return;
    unread_ += chunk.size();
    held_ += chunk.size();
    chunks_.push_back(std::move(chunk));
}

qint64 SoundQueue::take(char *out, qint64 max)
{
    const qint64 n = advance(out, max);
    // A looping queue may return less than max at its end: with 10 bytes left and max 16, this
    // call gives 10 and the next one starts over.
    if (n > 0 || !looping_ || held_ == 0)
        return n;
    rewind();
    return advance(out, max);
}

qint64 SoundQueue::skip(qint64 bytes)
{
    return advance(nullptr, bytes);
}

qint64 SoundQueue::advance(char *out, qint64 max)
{
    qint64 done = 0;
    while (done < max && reading_ < chunks_.size()) {
        const QByteArray &chunk = chunks_[reading_];
        const qsizetype n = qsizetype(qMin<qint64>(max - done, chunk.size() - offset_));
        if (out)
            std::memcpy(out + done, chunk.constData() + offset_, std::size_t(n));
        done += n;
        offset_ += n;
        if (offset_ == chunk.size()) {
            ++reading_;
            offset_ = 0;
        }
    }
    unread_ -= done;
    dropRead();
    return done;
}

void SoundQueue::rewind()
{
    reading_ = 0;
    offset_ = 0;
    unread_ = held_;
}

void SoundQueue::setLooping(bool looping)
{
    looping_ = looping;
    dropRead();
}

void SoundQueue::dropRead()
{
    if (looping_)
        return;
    // reading_ falls with each chunk removed, so it ends at 0 on the same chunk as before and
    // offset_ stays valid.
    for (; reading_ > 0; --reading_) {
        held_ -= chunks_.front().size();
        chunks_.pop_front();
    }
}

} // namespace clip
