// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/demuxer.h"

#include "clip/sound_limits.h"

#include <QtEndian>

#include <cstdio>
#include <cstring>
#include <vector>

namespace clip {

namespace {

// An AVI's stream headers are looked at only within its first bytes; the
// game's clips need a few hundred.
constexpr qsizetype mostHeaderBytes = 1024 * 1024;

// The chunks of a RIFF list's body from at to end, as far as they lie whole
// within the bytes: found(id, where its data begins, its size) for each.
template <typename Found>
void eachChunk(const QByteArray &bytes, qsizetype at, qsizetype end, const Found &found)
{
    end = qMin(end, bytes.size());
    while (at + 8 <= end) {
        const qint64 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        if (size > end - at - 8)
            return;
        found(bytes.mid(at, 4), at + 8, size);
        at += 8 + size + (size & 1);
    }
}

// FFmpeg's AVI reader refuses a whole file when a sound stream's format
// header gives a rate of 0. Gives the first such header in the AVI's first
// bytes the lowest rate instead, so that the rest of the file can be read,
// and returns the number of its stream; -1 when there is none.
int mendSoundRate(QByteArray &head)
{
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "AVI ")
        return -1;
    // The bodies of the lists of that type among the chunks from at to end.
    const auto eachList = [&](const char *type, qsizetype at, qsizetype end, const auto &found) {
        eachChunk(head, at, end, [&](const QByteArray &id, qsizetype data, qint64 size) {
            if (id == "LIST" && size >= 4 && head.mid(data, 4) == type)
                found(data + 4, data + size);
        });
    };
    int stream = -1;
    int mended = -1;
    eachList("hdrl", 12, head.size(), [&](qsizetype headers, qsizetype headersEnd) {
        eachList("strl", headers, headersEnd, [&](qsizetype streamAt, qsizetype streamEnd) {
            bool sound = false;
            eachChunk(head, streamAt, streamEnd, [&](const QByteArray &id, qsizetype data, qint64 size) {
                if (id == "strh" && size >= 4 && head.mid(data, 4) != "pads") { // padding is no stream
                    ++stream;
                    sound = head.mid(data, 4) == "auds";
                } else if (id == "strf" && sound && size >= 16 && mended < 0
                           && qFromLittleEndian<quint32>(head.constData() + data + 4) == 0) {
                    qToLittleEndian(quint32(lowestSoundRate), head.data() + data + 4);
                    mended = stream;
                }
            });
        });
    });
    return mended;
}

// FFmpeg's answer to opening a file, in the player's terms.
OpenResult resultOf(int error)
{
    if (error == AVERROR(ENOENT) || error == AVERROR(ENOTDIR))
        return OpenResult::NotFound;
    if (error == AVERROR(EACCES) || error == AVERROR(EPERM) || error == AVERROR(EISDIR))
        return OpenResult::NotReadable;
    if (error == AVERROR_EXIT)
        return OpenResult::NoAnswer;
    return OpenResult::NotDecodable;
}

} // namespace

// The file, read for FFmpeg with its first bytes mended.
struct Demuxer::Mended {
    struct Close {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Close> file;
    qint64 size = 0;
    QByteArray head; // the file's first bytes, mended
    qint64 at = 0;   // where reading stands
    int stream = -1; // the stream whose header was mended
    IO io;

    static int read(void *opaque, uint8_t *out, int size);
    static int64_t seek(void *opaque, int64_t offset, int whence);
};

int Demuxer::Mended::read(void *opaque, uint8_t *out, int size)
{
    auto *mended = static_cast<Mended *>(opaque);
    size_t n = 0;
    if (mended->at < mended->head.size()) {
        n = size_t(qMin<qint64>(size, mended->head.size() - mended->at));
        std::memcpy(out, mended->head.constData() + mended->at, n);
    } else if (size > 0 && ::fseeko(mended->file.get(), off_t(mended->at), SEEK_SET) == 0) {
        n = std::fread(out, 1, size_t(size), mended->file.get());
    }
    if (n == 0)
        return AVERROR_EOF;
    mended->at += qint64(n);
    return int(n);
}

int64_t Demuxer::Mended::seek(void *opaque, int64_t offset, int whence)
{
    auto *mended = static_cast<Mended *>(opaque);
    if (whence & AVSEEK_SIZE)
        return mended->size;
    qint64 base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = mended->at;
        break;
    case SEEK_END:
        base = mended->size;
        break;
    default:
        return -1;
    }
    if (offset < -base || offset > mended->size - base)
        return -1;
    mended->at = base + offset;
    return mended->at;
}

Demuxer::Demuxer() = default;

Demuxer::~Demuxer()
{
    close();
}

int Demuxer::interrupted(void *demuxer)
{
    return static_cast<Demuxer *>(demuxer)->deadline_.hasExpired();
}

void Demuxer::close()
{
    clearQueues();
    format_.reset();
    mended_.reset();
    streams_[Picture] = streams_[Sound] = -1;
    ended_ = false;
    readsLeft_ = -1;
}

void Demuxer::clearQueues()
{
    for (Queue &queue : queues_) {
        queue.packets.clear();
        queue.bytes = 0;
    }
}

OpenResult Demuxer::open(const QByteArray &fileName, QDeadlineTimer deadline)
{
    close();
    // The name is a file and only a file: no other protocol may open it or
    // anything it refers to.
    const OpenResult opened = open(("file:" + fileName).constData(), deadline, nullptr);
    return opened == OpenResult::NotDecodable ? openMended(fileName, deadline) : opened;
}

OpenResult Demuxer::open(AVIOContext *io, QDeadlineTimer deadline)
{
    close();
    return open("", deadline, io);
}

// Opens the file again with the sound header FFmpeg refused mended, so that
// the picture plays; that sound stream is not read.
OpenResult Demuxer::openMended(const QByteArray &fileName, QDeadlineTimer deadline)
{
    close();
    auto mended = std::make_unique<Mended>();
    mended->file.reset(std::fopen(fileName.constData(), "rb"));
    if (!mended->file || ::fseeko(mended->file.get(), 0, SEEK_END) != 0)
        return OpenResult::NotDecodable;
    mended->size = ::ftello(mended->file.get());
    mended->head.resize(qsizetype(qBound<qint64>(0, mended->size, mostHeaderBytes)));
    if (::fseeko(mended->file.get(), 0, SEEK_SET) != 0
        || std::fread(mended->head.data(), 1, size_t(mended->head.size()), mended->file.get())
            != size_t(mended->head.size()))
        return OpenResult::NotDecodable;
    mended->stream = mendSoundRate(mended->head);
    if (mended->stream < 0)
        return OpenResult::NotDecodable;
    constexpr int bufferSize = 4096;
    auto *buffer = static_cast<unsigned char *>(av_malloc(bufferSize));
    if (!buffer)
        return OpenResult::NotDecodable;
    mended->io.reset(avio_alloc_context(buffer, bufferSize, 0, mended.get(), &Mended::read, nullptr, &Mended::seek));
    if (!mended->io) {
        av_free(buffer);
        return OpenResult::NotDecodable;
    }
    mended_ = std::move(mended);
    const OpenResult opened = open("", deadline, mended_->io.get());
    if (opened != OpenResult::Opened)
        close();
    return opened;
}

OpenResult Demuxer::open(const char *url, QDeadlineTimer deadline, AVIOContext *io)
{
    deadline_ = deadline;
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return OpenResult::NotDecodable;
    context->interrupt_callback = {&Demuxer::interrupted, this};
    if (io) {
        context->pb = io;
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    // Only the formats the game ships: a playlist or a concatenation list
    // named like a clip would open other files (or block on a pipe), and
    // every other format is code the game does not need to trust.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "avi,wav", 0);
    const int opened = avformat_open_input(&context, url, nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return resultOf(opened); // the context is freed
    format_.reset(context);
    return openStreams();
}

OpenResult Demuxer::openStreams()
{
    AVFormatContext *context = format_.get();
    // Probing decodes the first frames: no picture beyond the limit.
    std::vector<AVDictionary *> probing(context->nb_streams, nullptr);
    for (AVDictionary *&options : probing)
        av_dict_set_int(&options, "max_pixels", largestPicture, 0);
    const int found = avformat_find_stream_info(context, probing.data());
    for (AVDictionary *&options : probing)
        av_dict_free(&options);
    if (found < 0)
        return resultOf(found == AVERROR_EXIT ? found : AVERROR_INVALIDDATA);

    streams_[Picture] = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    streams_[Sound] = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, streams_[Picture], nullptr, 0);
    for (int &stream : streams_)
        stream = qMax(-1, stream);
    if (mended_ && streams_[Sound] == mended_->stream)
        streams_[Sound] = -1;
    // The packets of streams nobody reads are read and dropped, never skipped
    // by the demuxer: its skipping is not counted against the budget, and an
    // hour of them would go in one read.
    return OpenResult::Opened;
}

const AVStream *Demuxer::stream(Kind kind) const
{
    return streams_[kind] >= 0 ? format_->streams[streams_[kind]] : nullptr;
}

void Demuxer::dropStream(Kind kind)
{
    if (streams_[kind] < 0)
        return;
    streams_[kind] = -1;
    queues_[kind].packets.clear();
    queues_[kind].bytes = 0;
}

Packet Demuxer::next(Kind kind)
{
    Queue &own = queues_[kind];
    if (!own.packets.empty()) {
        Packet packet = std::move(own.packets.front());
        own.packets.pop_front();
        own.bytes -= packet->size;
        return packet;
    }
    const Kind otherKind = kind == Picture ? Sound : Picture;
    Queue &other = queues_[otherKind];
    while (!ended_ && readsLeft_ != 0 && !other.full()) {
        if (readsLeft_ > 0)
            --readsLeft_;
        Packet packet(av_packet_alloc());
        if (!packet || av_read_frame(format_.get(), packet.get()) < 0) {
            ended_ = true;
            break;
        }
        if (packet->stream_index == streams_[kind])
            return packet;
        if (packet->stream_index == streams_[otherKind]) {
            other.bytes += packet->size;
            other.packets.push_back(std::move(packet));
        }
    }
    return {};
}

bool Demuxer::seek(qint64 us)
{
    // Without a stream, the time is the container's, which counts from its
    // own start; the start itself is time 0 of the file.
    const qint64 start = format_->start_time != AV_NOPTS_VALUE ? format_->start_time : 0;
    if (av_seek_frame(format_.get(), -1, us > 0 ? start + us : 0, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    clearQueues();
    ended_ = false;
    return true;
}

AVRational Demuxer::frameRate() const
{
    const int stream = streams_[Picture];
    return stream >= 0 ? av_guess_frame_rate(format_.get(), format_->streams[stream], nullptr) : AVRational{0, 1};
}

qint64 Demuxer::microseconds(const AVFrame &frame, Kind kind) const
{
    const AVStream *s = stream(kind);
    qint64 ts = frame.best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = frame.pts;
    if (!s || ts == AV_NOPTS_VALUE)
        return 0;
    if (s->start_time != AV_NOPTS_VALUE)
        ts -= s->start_time;
    return av_rescale_q(ts, s->time_base, AVRational{1, 1'000'000});
}

} // namespace clip
