// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/demuxer.h"

#include "clip/avi_header.h"
#include "clip/sound_limits.h"

#include <QtEndian>

#include <optional>
#include <utility>
#include <vector>

namespace clip {

namespace {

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

// The AVI's sound streams whose header claims no sample rate, FFmpeg's AVI
// reader refuses the whole file for: each as its stream's number and the
// place of the rate in the file. Only the header list is looked at.
std::vector<std::pair<int, qint64>> soundsWithoutRate(const Input &input)
{
    std::vector<std::pair<int, qint64>> found;
    const std::optional<avi::Header> header
        = avi::readHeader([&](qint64 offset, qint64 size) { return input.readAt(offset, size); });
    if (!header)
        return found;
    for (size_t stream = 0; stream < header->streams.size(); ++stream) {
        const avi::Stream &s = header->streams[stream];
        if (s.type == "auds" && s.rateAt >= 0 && s.rate == 0)
            found.emplace_back(int(stream), s.rateAt);
    }
    return found;
}

} // namespace

Demuxer::Demuxer() = default;

Demuxer::~Demuxer()
{
    close();
}

int Demuxer::interrupted(void *demuxer)
{
    const auto *self = static_cast<const Demuxer *>(demuxer);
    return self->deadline_.hasExpired() || (self->stop_ && self->stop_->load(std::memory_order_relaxed));
}

void Demuxer::close()
{
    clearQueues();
    format_.reset();
    input_.close();
    streams_[Picture] = streams_[Sound] = -1;
    pictureHeader_.reset();
    ended_ = false;
    bytesLeft_ = std::numeric_limits<qint64>::max();
    readUntil_ = QDeadlineTimer(QDeadlineTimer::Forever);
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
    if (const OpenResult opened = input_.open(fileName); opened != OpenResult::Opened)
        return opened;
    input_.setInterrupt({&Demuxer::interrupted, this});
    const OpenResult opened = openFormat(input_.io(), deadline);
    if (opened != OpenResult::NotDecodable)
        return opened;
    // A sound that claims no sample rate costs the clip its sound, not its
    // picture: FFmpeg reads it as if at the lowest rate, and it is given up.
    const std::vector<std::pair<int, qint64>> rateless = soundsWithoutRate(input_);
    if (rateless.empty())
        return opened;
    QByteArray lowest(4, '\0');
    qToLittleEndian<quint32>(quint32(lowestSoundRate), lowest.data());
    std::vector<Input::Overlay> overlays;
    overlays.reserve(rateless.size());
    for (const auto &[stream, at] : rateless)
        overlays.emplace_back(at, lowest);
    format_.reset(); // before its reader goes
    if (!input_.restart(std::move(overlays)))
        return opened;
    const OpenResult again = openFormat(input_.io(), deadline);
    for (const auto &[stream, at] : rateless)
        if (again == OpenResult::Opened && streams_[Sound] == stream)
            dropStream(Sound);
    return again;
}

OpenResult Demuxer::open(AVIOContext *io, QDeadlineTimer deadline)
{
    close();
    return openFormat(io, deadline);
}

OpenResult Demuxer::openFormat(AVIOContext *io, QDeadlineTimer deadline)
{
    deadline_ = deadline;
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return OpenResult::NotDecodable;
    context->interrupt_callback = {&Demuxer::interrupted, this};
    context->pb = io;
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Only the formats the game ships, reading only the one file: a playlist
    // or a concatenation list named like a clip would open other names, and
    // every other format is code the game does not need to trust.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "", 0);
    av_dict_set(&options, "format_whitelist", "avi,wav", 0);
    const int opened = avformat_open_input(&context, "", nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return resultOf(opened); // the context is freed
    format_.reset(context);
    return openStreams();
}

// Up to size bytes of the file at offset, aside from the demuxer's reading:
// through the file's own handle, or the reader of a clip from memory, which
// is put back where it stood.
QByteArray Demuxer::readAside(qint64 offset, qint64 size)
{
    if (input_.io())
        return input_.readAt(offset, size);
    AVIOContext *io = format_ ? format_->pb : nullptr;
    if (!io || size <= 0)
        return {};
    const int64_t was = avio_tell(io);
    QByteArray bytes(qsizetype(size), '\0');
    int got = -1;
    if (avio_seek(io, offset, SEEK_SET) >= 0)
        got = avio_read(io, reinterpret_cast<unsigned char *>(bytes.data()), int(size));
    avio_seek(io, was, SEEK_SET);
    bytes.truncate(qMax(got, 0));
    return bytes;
}

// The picture stream's sequence header, where its codec has one: in the
// stream's extra data, or else at the start of its first chunk.
std::optional<SequenceHeader> Demuxer::sequenceHeaderOf(int stream, std::optional<avi::Header> &avi)
{
    const AVCodecParameters *parameters = format_->streams[stream]->codecpar;
    if (parameters->codec_id != AV_CODEC_ID_H264 && parameters->codec_id != AV_CODEC_ID_HEVC)
        return std::nullopt;
    if (auto header = sequenceHeaderIn(parameters->codec_id, parameters->extradata, parameters->extradata_size))
        return header;
    const auto read = [this](qint64 offset, qint64 size) { return readAside(offset, size); };
    if (!avi)
        avi = avi::readHeader(read);
    if (!avi)
        return std::nullopt;
    const QByteArray chunk = avi::firstChunk(read, *avi, format_->streams[stream]->id, firstChunkBytes);
    return sequenceHeaderIn(parameters->codec_id, reinterpret_cast<const uint8_t *>(chunk.constData()), chunk.size());
}

OpenResult Demuxer::openStreams()
{
    AVFormatContext *context = format_.get();
    // A picture past the budget fails the clip before probing decodes any of
    // it, by what its header declares; what it does not tell yet is checked
    // again once probed.
    std::optional<avi::Header> avi;
    std::vector<std::optional<SequenceHeader>> headers(context->nb_streams);
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVCodecParameters *parameters = context->streams[i]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        headers[i] = sequenceHeaderOf(int(i), avi);
        if (!budget::pictureFits(budget::pictureNeeds(*parameters, headers[i])))
            return OpenResult::TooLarge;
    }
    // Probing decodes the first frames: no picture beyond the limit.
    std::vector<AVDictionary *> probing(context->nb_streams, nullptr);
    for (AVDictionary *&options : probing)
        av_dict_set_int(&options, "max_pixels", budget::largestPicture, 0);
    const int found = avformat_find_stream_info(context, probing.data());
    for (AVDictionary *&options : probing)
        av_dict_free(&options);
    if (found < 0)
        return resultOf(found == AVERROR_EXIT ? found : AVERROR_INVALIDDATA);

    streams_[Picture] = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    streams_[Sound] = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, streams_[Picture], nullptr, 0);
    for (int &stream : streams_)
        stream = qMax(-1, stream);
    if (streams_[Picture] >= 0) {
        // Probing has told the picture's format, and may have found the
        // header in the stream.
        std::optional<SequenceHeader> &header = headers[size_t(streams_[Picture])];
        if (!header)
            header = sequenceHeaderOf(streams_[Picture], avi);
        if (!budget::pictureFits(budget::pictureNeeds(*stream(Picture)->codecpar, header)))
            return OpenResult::TooLarge;
        pictureHeader_ = header;
    }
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
        own.bytes -= budget::costOf(packet->size);
        return packet;
    }
    const Kind otherKind = kind == Picture ? Sound : Picture;
    Queue &other = queues_[otherKind];
    while (!ended_ && streams_[kind] >= 0 && !readingSpent()) {
        if (other.full()) {
            if (kind == Sound)
                break; // the pictures ahead are taken as their time comes
            // The picture waits behind more sound than the queue may hold: a
            // file whose sound runs far ahead of its picture plays the
            // picture, without the sound.
            dropStream(Sound);
        }
        Packet packet(av_packet_alloc());
        if (!packet || av_read_frame(format_.get(), packet.get()) < 0) {
            ended_ = true;
            break;
        }
        bytesLeft_ -= budget::costOf(packet->size);
        const int index = packet->stream_index;
        if (index != streams_[kind] && index != streams_[otherKind])
            continue; // a stream nobody reads
        if (packet->size > budget::largestPacket) {
            dropStream(index == streams_[kind] ? kind : otherKind);
            continue;
        }
        if (index == streams_[kind])
            return packet;
        other.bytes += budget::costOf(packet->size);
        other.packets.push_back(std::move(packet));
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
