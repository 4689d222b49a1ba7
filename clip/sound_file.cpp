// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/sound_file.h"

#include "clip/audio_output.h"
#include "clip/av_handle.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <QDeadlineTimer>

#include <memory>

namespace clip {

namespace {

// When FFmpeg's reading gives up: the time is up, or nobody wants the sound.
struct Limit {
    QDeadlineTimer deadline;
    const std::atomic<bool> *abandoned;
    bool reached() const { return deadline.hasExpired() || (abandoned && abandoned->load(std::memory_order_relaxed)); }
};

int expired(void *limit)
{
    return static_cast<const Limit *>(limit)->reached();
}

// Converts what the decoder gives into out until the longest sound is reached;
// false once it is.
bool convert(SwrContext *resampler, const AVFrame *frame, QByteArray &out)
{
    const qint64 room = Pcm::bytes(longestSoundUs) - out.size();
    const int most
        = int(qMin<qint64>(room / Pcm::bytesPerFrame, swr_get_out_samples(resampler, frame ? frame->nb_samples : 0)));
    if (most <= 0)
        return room > 0;
    const qsizetype at = out.size();
    out.resize(at + qsizetype(most) * Pcm::bytesPerFrame);
    auto *target = reinterpret_cast<uint8_t *>(out.data() + at);
    const int made
        = swr_convert(resampler, &target, most, frame ? const_cast<const uint8_t **>(frame->extended_data) : nullptr,
                      frame ? frame->nb_samples : 0);
    out.resize(at + qsizetype(qMax(0, made)) * Pcm::bytesPerFrame);
    return out.size() < Pcm::bytes(longestSoundUs);
}

} // namespace

std::optional<QByteArray> decodeSoundFile(const QByteArray &path, const std::atomic<bool> *abandoned)
{
    Limit limit{QDeadlineTimer(soundDecodeLimitMs), abandoned};
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return std::nullopt;
    context->interrupt_callback = {&expired, &limit};
    // A file and only a file, and only the format the game's sound comes in.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", "wav", 0);
    const int opened = avformat_open_input(&context, ("file:" + path).constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return std::nullopt;
    const Format format(context);
    if (avformat_find_stream_info(context, nullptr) < 0)
        return std::nullopt;
    const int stream = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0)
        return std::nullopt;
    const AVCodecParameters *parameters = context->streams[stream]->codecpar;
    if (parameters->sample_rate < Pcm::lowestRate || parameters->sample_rate > Pcm::highestRate
        || parameters->ch_layout.nb_channels < 1 || parameters->ch_layout.nb_channels > Pcm::mostChannels)
        return std::nullopt;
    const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        return std::nullopt;
    const Codec codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), parameters) < 0)
        return std::nullopt;
    codec->thread_count = 1;
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return std::nullopt;
    // The decoder's own view, which a header may contradict.
    if (codec->sample_rate < Pcm::lowestRate || codec->sample_rate > Pcm::highestRate
        || codec->ch_layout.nb_channels < 1 || codec->ch_layout.nb_channels > Pcm::mostChannels)
        return std::nullopt;

    AVChannelLayout in{}, out{};
    if (codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&codec->ch_layout) == 0)
        av_channel_layout_default(&in, codec->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&in, &codec->ch_layout);
    av_channel_layout_default(&out, Pcm::channels);
    SwrContext *made = nullptr;
    const int set = swr_alloc_set_opts2(&made, &out, AV_SAMPLE_FMT_S16, Pcm::sampleRate, &in, codec->sample_fmt,
                                        codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    const Resampler resampler(made);
    if (set < 0 || swr_init(made) < 0)
        return std::nullopt;

    QByteArray pcm;
    const Packet packet(av_packet_alloc());
    const Frame frame(av_frame_alloc());
    if (!packet || !frame)
        return std::nullopt;
    bool room = true;
    // A sound that changes its rate or layout midway is cut there.
    const int rate = codec->sample_rate;
    const int channels = codec->ch_layout.nb_channels;
    auto drain = [&] {
        while (room && avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
            if (frame->sample_rate != rate || frame->ch_layout.nb_channels != channels
                || frame->format != codec->sample_fmt)
                room = false;
            else
                room = convert(resampler.get(), frame.get(), pcm);
            av_frame_unref(frame.get());
        }
    };
    while (room && !limit.reached() && av_read_frame(context, packet.get()) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(codec.get(), packet.get()) >= 0)
            drain();
        av_packet_unref(packet.get());
    }
    if (room) {
        avcodec_send_packet(codec.get(), nullptr);
        drain();
        if (room)
            convert(resampler.get(), nullptr, pcm);
    }
    if (pcm.isEmpty() || (abandoned && abandoned->load()))
        return std::nullopt;
    pcm.squeeze(); // kept while the sound may play: no room to spare
    return pcm;
}

} // namespace clip
