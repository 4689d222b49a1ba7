// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/decoders.h"

#include <QByteArray>

namespace clip {

namespace {
// A decoder that keeps failing gives up after this many broken packets in a
// row, counted across the steps that read them: how many one step reads
// depends on the machine's speed.
constexpr int brokenPacketsLimit = 100;
} // namespace

Codec openDecoder(const AVStream &stream)
{
    const AVCodecParameters *parameters = stream.codecpar;
    const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        return {};
    Codec codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), parameters) < 0)
        return {};
    codec->thread_count = 1; // small clips: no decoder threads
    codec->max_pixels = budget::largestPicture;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return {};
    return codec;
}

bool PictureDecoder::open(const AVStream &stream)
{
    close();
    // The frames the decoder may hold, at the size and format the stream
    // announces, must fit the clip's budget; the decoder refuses frames
    // larger than it announced.
    if (!budget::pictureFits(*stream.codecpar))
        return false;
    codec_ = openDecoder(stream);
    return isOpen();
}

void PictureDecoder::restart()
{
    if (codec_)
        avcodec_flush_buffers(codec_.get());
    broken_ = 0;
    flushed_ = ended_ = false;
}

Frame PictureDecoder::next(Demuxer &demuxer)
{
    Frame frame(av_frame_alloc());
    if (!frame || ended_)
        return {};
    while (broken_ < brokenPacketsLimit) {
        const int received = avcodec_receive_frame(codec_.get(), frame.get());
        if (received >= 0) {
            if (qint64(frame->width) * frame->height <= budget::largestPicture)
                return frame;
            ++broken_; // beyond the limit: treated as a broken picture
            continue;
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
