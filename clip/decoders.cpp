// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/decoders.h"

#include <QByteArray>

#include <algorithm>
#include <atomic>
#include <new>
#include <thread>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace clip {

namespace {
// A decoder that keeps failing gives up after this many broken packets in a
// row, counted across the steps that read them: how many one step reads
// depends on the machine's speed.
constexpr int brokenPacketsLimit = 100;
// A picture stream that has given no picture from this many packets cannot
// be read: a decoder that takes a stream for what it is not (an HEVC stream
// without its codec's tag reads as raw pictures) fails every packet, or
// takes each and gives nothing. A stream in order gives its first within
// its reordering and its decoder's threads, some twenty packets at most.
constexpr qint64 firstPictureLimit = 250;

// The decoder context for the stream, not yet opened.
Codec contextFor(const AVStream &stream)
{
    const AVCodec *decoder = avcodec_find_decoder(stream.codecpar->codec_id);
    if (!decoder)
        return {};
    Codec codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream.codecpar) < 0)
        return {};
    codec->thread_count = 1;
    codec->max_pixels = budget::largestPicture;
    return codec;
}

} // namespace

// The bytes of a picture decoder's frames alive, wherever they are: in the
// decoder, on its threads, or with the player. Shared by the decoder and
// every frame it made, each of which may outlive it; written by whichever
// thread makes or lets go of a frame.
struct PictureDecoder::Account : std::enable_shared_from_this<Account> {
    std::atomic<qint64> held{0};
    std::atomic<qint64> limit{0};
};

namespace {

// A frame's buffer, counted until it is let go.
struct Counted {
    AVBufferRef *buffer;
    std::shared_ptr<PictureDecoder::Account> account;
};

void letGo(void *opaque, uint8_t *)
{
    auto *counted = static_cast<Counted *>(opaque);
    counted->account->held -= qint64(counted->buffer->size);
    av_buffer_unref(&counted->buffer);
    delete counted;
}

// Wraps the buffer in one that counts it; false when that cannot be made.
bool count(AVBufferRef *&buffer, PictureDecoder::Account &account)
{
    auto *counted = new (std::nothrow) Counted{buffer, account.shared_from_this()};
    AVBufferRef *outer = counted ? av_buffer_create(buffer->data, buffer->size, &letGo, counted, 0) : nullptr;
    if (!outer) {
        delete counted;
        return false;
    }
    account.held += qint64(buffer->size);
    buffer = outer;
    return true;
}

// The decoder's frames, FFmpeg's own, each counted. Called on the decoder's
// threads too.
int countedFrame(AVCodecContext *codec, AVFrame *frame, int flags)
{
    auto &account = *static_cast<PictureDecoder::Account *>(codec->opaque);
    const int bytes = av_image_get_buffer_size(AVPixelFormat(frame->format), frame->width, frame->height, 1);
    if (bytes > 0 && account.held + bytes > account.limit)
        return AVERROR(ENOMEM);
    if (const int made = avcodec_default_get_buffer2(codec, frame, flags); made < 0)
        return made;
    bool counted = true;
    for (AVBufferRef *&buffer : frame->buf)
        counted = counted && (!buffer || count(buffer, account));
    for (int i = 0; i < frame->nb_extended_buf; ++i)
        counted = counted && count(frame->extended_buf[i], account);
    if (counted)
        return 0;
    for (AVBufferRef *&buffer : frame->buf)
        av_buffer_unref(&buffer);
    for (int i = 0; i < frame->nb_extended_buf; ++i)
        av_buffer_unref(&frame->extended_buf[i]);
    av_freep(&frame->extended_buf);
    frame->nb_extended_buf = 0;
    for (uint8_t *&data : frame->data)
        data = nullptr;
    return AVERROR(ENOMEM);
}

} // namespace

Codec openDecoder(const AVStream &stream)
{
    Codec codec = contextFor(stream);
    if (!codec || avcodec_open2(codec.get(), codec->codec, nullptr) < 0)
        return {};
    return codec;
}

OpenResult PictureDecoder::open(const AVStream &stream, const std::optional<SequenceHeader> &header)
{
    close();
    // The frames the decoder may hold, at the size and format the stream
    // declares, must fit the clip's budget; with room to spare, a large
    // picture is decoded on several threads.
    needs_ = budget::pictureNeeds(*stream.codecpar, header);
    if (!budget::pictureFits(needs_))
        return OpenResult::TooLarge;
    Codec codec = contextFor(stream);
    if (!codec)
        return OpenResult::NotDecodable;
    if (codec->codec->capabilities & (AV_CODEC_CAP_FRAME_THREADS | AV_CODEC_CAP_SLICE_THREADS))
        needs_.threads = budget::threadsWithin(
            needs_, std::clamp(int(std::thread::hardware_concurrency()), 1, budget::mostThreads));
    codec->thread_count = needs_.threads;
    account_ = std::make_shared<Account>();
    account_->limit = (budget::heldFrames(needs_) + 1) * budget::frameBytes(needs_);
    codec->opaque = account_.get();
    codec->get_buffer2 = &countedFrame;
    if (avcodec_open2(codec.get(), codec->codec, nullptr) < 0) {
        close();
        return OpenResult::NotDecodable;
    }
    codec_ = std::move(codec);
    return OpenResult::Opened;
}

void PictureDecoder::close()
{
    codec_.reset(); // and with it its threads, before what they count into
    account_.reset();
    needs_ = {};
    broken_ = 0;
    packets_ = pictures_ = 0;
    flushed_ = ended_ = tooLarge_ = false;
}

void PictureDecoder::restart()
{
    if (codec_)
        avcodec_flush_buffers(codec_.get());
    broken_ = 0;
    flushed_ = ended_ = false;
}

// The decoder's picture as it really is, counted again: its size and
// format, the references its decoder keeps and the threads it really runs.
// A picture past the budget ends the stream; one within it sets what the
// decoder's frames may take.
bool PictureDecoder::fits(const AVFrame &frame)
{
    budget::PictureNeeds needs = needs_;
    needs.width = std::max(needs.width, frame.width);
    needs.height = std::max(needs.height, frame.height);
    needs.format = AVPixelFormat(frame.format);
    needs.keptFrames = std::max(needs.keptFrames, codec_->refs);
    needs.threads = std::max(1, codec_->thread_count);
    if (needs.format == needs_.format && needs.width == needs_.width && needs.height == needs_.height
        && needs.keptFrames == needs_.keptFrames && needs.threads == needs_.threads)
        return true;
    if (qint64(frame.width) * frame.height > budget::largestPicture || !budget::pictureFits(needs))
        return false;
    needs_ = needs;
    account_->limit = (budget::heldFrames(needs_) + 1) * budget::frameBytes(needs_);
    return true;
}

Frame PictureDecoder::next(Demuxer &demuxer)
{
    Frame frame(av_frame_alloc());
    if (!frame || ended_)
        return {};
    while (broken_ < brokenPacketsLimit && (pictures_ > 0 || packets_ < firstPictureLimit)) {
        const int received = avcodec_receive_frame(codec_.get(), frame.get());
        if (received >= 0) {
            if (!fits(*frame)) {
                tooLarge_ = true;
                break;
            }
            ++pictures_;
            return frame;
        }
        if (received == AVERROR_EOF)
            break;
        if (received != AVERROR(EAGAIN)) {
            ++broken_; // that packet is lost; go on with the next
            continue;
        }
        Packet packet = demuxer.next(Demuxer::Picture);
        if (!packet) {
            if (!demuxer.ended(Demuxer::Picture))
                return {}; // none now
            if (flushed_)
                break;
            flushed_ = true;
            avcodec_send_packet(codec_.get(), nullptr);
            continue;
        }
        ++packets_;
        if (avcodec_send_packet(codec_.get(), packet.get()) < 0)
            ++broken_;
        else
            broken_ = 0;
    }
    ended_ = true;
    return {};
}

bool SoundDecoder::open(const AVStream &stream)
{
    close();
    codec_ = openDecoder(stream);
    return isOpen();
}

bool SoundDecoder::setOutput(AVSampleFormat format, int sampleRate, int channels)
{
    return converter_.setOutput(format, sampleRate, channels)
        && converter_.prepare(codec_->sample_fmt, codec_->sample_rate, codec_->ch_layout);
}

void SoundDecoder::restart()
{
    if (codec_)
        avcodec_flush_buffers(codec_.get());
    converter_.reset();
    ended_ = false;
}

bool SoundDecoder::decodeNext(Demuxer &demuxer, const Sink &sink)
{
    if (ended_)
        return false;
    Packet packet = demuxer.next(Demuxer::Sound);
    if (!packet) {
        if (!demuxer.ended(Demuxer::Sound))
            return false; // none now
        ended_ = true;
        avcodec_send_packet(codec_.get(), nullptr);
        receive(demuxer, sink);
        return false;
    }
    if (avcodec_send_packet(codec_.get(), packet.get()) >= 0)
        receive(demuxer, sink);
    if (refused_) {
        // Past the budget: the sound ends here, and its packets are no
        // longer read into a queue.
        ended_ = true;
        demuxer.dropStream(Demuxer::Sound);
        return false;
    }
    return true;
}

void SoundDecoder::receive(Demuxer &demuxer, const Sink &sink)
{
    Frame frame(av_frame_alloc());
    while (frame && avcodec_receive_frame(codec_.get(), frame.get()) >= 0) {
        if (converter_.convertedBytes(frame->nb_samples, frame->sample_rate) > budget::soundChunkBytes) {
            refused_ = true; // one chunk of minutes: the sound is given up
            return;
        }
        QByteArray out;
        converter_.convert(frame.get(), out);
        if (!out.isEmpty())
            sink(out.constData(), out.size(), demuxer.microseconds(*frame, Demuxer::Sound));
    }
}

} // namespace clip
