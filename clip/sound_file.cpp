// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/sound_file.h"

#include "clip/audio_output.h"
#include "clip/av_handle.h"
#include "clip/decoders.h"
#include "clip/input.h"
#include "clip/sound_convert.h"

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

} // namespace

std::optional<QByteArray> decodeSoundFile(const QByteArray &path, const std::atomic<bool> *abandoned)
{
    Limit limit{QDeadlineTimer(soundDecodeLimitMs), abandoned};
    Input input;
    if (input.open(path) != OpenResult::Opened)
        return std::nullopt;
    input.setInterrupt({&expired, &limit});
    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return std::nullopt;
    context->interrupt_callback = {&expired, &limit};
    context->pb = input.io();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // The file and nothing it names, and only the format the game's sound
    // comes in.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "", 0);
    av_dict_set(&options, "format_whitelist", "wav", 0);
    const int opened = avformat_open_input(&context, "", nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return std::nullopt;
    const Format format(context);
    if (avformat_find_stream_info(context, nullptr) < 0)
        return std::nullopt;
    const int stream = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (stream < 0)
        return std::nullopt;
    const Codec codec = openDecoder(*context->streams[stream]);
    if (!codec)
        return std::nullopt;
    // The decoder's own view, which a header may contradict, decides whether
    // the sound can be converted at all.
    SoundConverter converter;
    if (!converter.setOutput(AV_SAMPLE_FMT_S16, Pcm::sampleRate, Pcm::channels)
        || !converter.prepare(codec->sample_fmt, codec->sample_rate, codec->ch_layout))
        return std::nullopt;

    QByteArray pcm;
    const Packet packet(av_packet_alloc());
    const Frame frame(av_frame_alloc());
    if (!packet || !frame)
        return std::nullopt;
    // Anything after the longest sound is cut off.
    const qint64 mostFrames = Pcm::bytes(budget::longestSoundUs) / Pcm::bytesPerFrame;
    const auto room = [&] { return mostFrames - pcm.size() / Pcm::bytesPerFrame; };
    auto drain = [&] {
        while (room() > 0 && avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
            converter.convert(frame.get(), pcm, room());
            av_frame_unref(frame.get());
        }
    };
    while (room() > 0 && !limit.reached() && av_read_frame(context, packet.get()) >= 0) {
        if (packet->stream_index == stream && avcodec_send_packet(codec.get(), packet.get()) >= 0)
            drain();
        av_packet_unref(packet.get());
    }
    if (room() > 0) {
        avcodec_send_packet(codec.get(), nullptr);
        drain();
        converter.convert(nullptr, pcm, room());
    }
    if (pcm.isEmpty() || (abandoned && abandoned->load()))
        return std::nullopt;
    pcm.squeeze(); // kept while the sound may play: no room to spare
    return pcm;
}

} // namespace clip
