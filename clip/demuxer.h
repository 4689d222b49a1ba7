// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading a clip: the container opened from a file (through clip/input.h) or
// from memory, limited to the formats the game ships (AVI and WAV), its
// picture and sound streams chosen, and their packets handed out per stream.
// A packet of the other stream read on the way waits in that stream's queue;
// the queues are capped, so a stream that runs out (a sound shorter than its
// picture, a picture followed by an hour of sound) never pulls the rest of
// the file into memory. Reads are also counted against a budget the player
// sets per step, so no one call reads far ahead.
//
// Threads: no Qt object; used by one thread at a time (the player's decoding
// thread; the fuzz target's). Only the stop flag it is given is written by
// another thread, which ends a read that blocks.

#include "clip/av_handle.h"
#include "clip/avi_header.h"
#include "clip/budget.h"
#include "clip/input.h"
#include "clip/sequence_header.h"
#include "toolkit/clip_module.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <atomic>
#include <deque>
#include <limits>
#include <optional>

namespace clip {

using tk::clip::OpenResult;

class Demuxer {
public:
    // Of a picture stream's first chunk, what is read for its sequence
    // header, which leads its first picture.
    static constexpr qint64 firstChunkBytes = 64 * 1024;

    enum Kind { Picture, Sound };

    Demuxer();
    ~Demuxer();
    Demuxer(const Demuxer &) = delete;
    Demuxer &operator=(const Demuxer &) = delete;

    // Opens the file by the name the file system has for it, absolute or
    // relative to the current folder; or reads the clip through io, which the
    // caller keeps until close. Work stops with NoAnswer at the deadline,
    // which also bounds every later read until it is changed.
    OpenResult open(const QByteArray &fileName, QDeadlineTimer deadline);
    OpenResult open(AVIOContext *io, QDeadlineTimer deadline);
    void close();
    bool isOpen() const { return bool(format_); }
    void setDeadline(QDeadlineTimer deadline) { deadline_ = deadline; }
    // Every read and probe gives up once the flag is set (by any thread), as
    // at the deadline. The flag outlives the demuxer's use.
    void setStopFlag(const std::atomic<bool> *stop) { stop_ = stop; }
    bool timedOut() const { return deadline_.hasExpired(); }

    // The stream of that kind, or null; a stream given up is never read again.
    const AVStream *stream(Kind kind) const;
    // The picture stream's sequence header, where it has one (H.264, HEVC).
    const std::optional<SequenceHeader> &pictureHeader() const { return pictureHeader_; }
    void dropStream(Kind kind);

    // Allows reading that many more bytes from the file, each packet counted
    // as at least budget::packetCost, until the time is up; unlimited until
    // first called.
    void allowReading(qint64 bytes, QDeadlineTimer until)
    {
        bytesLeft_ = bytes;
        readUntil_ = until;
    }
    // The reading allowed is spent: more may come with the next allowance.
    bool readingSpent() const { return bytesLeft_ <= 0 || readUntil_.hasExpired(); }
    // The next packet of the stream, or null when there is none now: the end
    // of the file, the reading allowed spent, or the other stream's queue
    // full. A packet larger than budget::largestPacket gives its stream up.
    Packet next(Kind kind);
    // The stream has no more packets: the file has ended and its queue is
    // empty, or it was given up.
    bool ended(Kind kind) const { return streams_[kind] < 0 || (ended_ && queues_[kind].packets.empty()); }
    qint64 queuedBytes() const { return queues_[Picture].bytes + queues_[Sound].bytes; }

    // To the key frame at or before that clip time, so that decoding from
    // there reaches it; false where the file cannot seek.
    bool seek(qint64 us);
    bool rewind() { return seek(0); }
    // The picture stream's frame rate, as well as it can be told.
    AVRational frameRate() const;
    // A frame's time in clip time (microseconds from the stream's start).
    qint64 microseconds(const AVFrame &frame, Kind kind) const;

private:
    struct Queue {
        std::deque<Packet> packets;
        qint64 bytes = 0;
        bool full() const { return bytes >= budget::queuedBytes; }
    };
    OpenResult openFormat(AVIOContext *io, QDeadlineTimer deadline);
    OpenResult openStreams();
    QByteArray readAside(qint64 offset, qint64 size);
    std::optional<SequenceHeader> sequenceHeaderOf(int stream, std::optional<avi::Header> &avi);
    void clearQueues();
    static int interrupted(void *demuxer);

    Input input_; // the file, when the clip comes from one; outlives format_
    Format format_;
    QDeadlineTimer deadline_;
    const std::atomic<bool> *stop_ = nullptr;
    int streams_[2] = {-1, -1};
    std::optional<SequenceHeader> pictureHeader_;
    Queue queues_[2];
    bool ended_ = false;
    qint64 bytesLeft_ = std::numeric_limits<qint64>::max();
    QDeadlineTimer readUntil_{QDeadlineTimer::Forever};
};

} // namespace clip
