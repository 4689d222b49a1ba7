// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/decoders.h"
#include "clip/sound_limits.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <QByteArray>

namespace clip {

namespace {
// A decoder that keeps failing gives up after this many broken packets in a row.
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
    codec->max_pixels = largestPicture;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return {};
    return codec;
}

bool PictureDecoder::open(const AVStream &stream)
{
    close();
    const AVCodecParameters *parameters = stream.codecpar;
    if (qint64(parameters->width) * parameters->height > largestPicture)
        return false;
    codec_ = openDecoder(stream);
    return isOpen();
}

void PictureDecoder::restart()
{
    if (codec_)
        avcodec_flush_buffers(codec_.get());
    flushed_ = ended_ = false;
}

Frame PictureDecoder::next(Demuxer &demuxer)
{
    Frame frame(av_frame_alloc());
    if (!frame || ended_)
        return {};
    for (int broken = 0; broken < brokenPacketsLimit;) {
        const int received = avcodec_receive_frame(codec_.get(), frame.get());
        if (received >= 0) {
            if (qint64(frame->width) * frame->height <= largestPicture)
                return frame;
            ++broken; // beyond the limit: treated as a broken picture
            continue;
        }
        if (received == AVERROR_EOF)
            break;
        if (received != AVERROR(EAGAIN)) {
            ++broken; // that packet is lost; go on with the next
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
            ++broken;
        else
            broken = 0;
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
    // A crafted header can claim any rate; the resampler would spend seconds
    // on one far out of range.
    if (codec_->sample_rate < lowestSoundRate || codec_->sample_rate > highestSoundRate
        || codec_->ch_layout.nb_channels < 1 || codec_->ch_layout.nb_channels > mostSoundChannels)
        return false;
    AVChannelLayout in{}, out{};
    if (codec_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&codec_->ch_layout) == 0)
        av_channel_layout_default(&in, codec_->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&in, &codec_->ch_layout);
    av_channel_layout_default(&out, channels);
    SwrContext *resampler = nullptr;
    const int made = swr_alloc_set_opts2(&resampler, &out, format, sampleRate, &in, codec_->sample_fmt,
                                         codec_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    resampler_.reset(resampler);
    bytesPerFrame_ = av_get_bytes_per_sample(format) * channels;
    return made >= 0 && swr_init(resampler) >= 0 && bytesPerFrame_ > 0;
}

void SoundDecoder::restart()
{
    if (codec_)
        avcodec_flush_buffers(codec_.get());
    if (resampler_)
        swr_init(resampler_.get());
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
    return true;
}

void SoundDecoder::receive(Demuxer &demuxer, const Sink &sink)
{
    Frame frame(av_frame_alloc());
    while (frame && avcodec_receive_frame(codec_.get(), frame.get()) >= 0) {
        const int room = swr_get_out_samples(resampler_.get(), frame->nb_samples);
        if (room <= 0)
            continue;
        QByteArray out(qsizetype(room) * bytesPerFrame_, Qt::Uninitialized);
        auto *target = reinterpret_cast<uint8_t *>(out.data());
        const int samples = swr_convert(resampler_.get(), &target, room,
                                        const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
        if (samples > 0)
            sink(out.constData(), qsizetype(samples) * bytesPerFrame_, demuxer.microseconds(*frame, Demuxer::Sound));
    }
}

} // namespace clip
