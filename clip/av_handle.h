// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Owning handles for FFmpeg's objects: one deleter for every release function,
// whether it takes the object or the address of the pointer to it (and sets
// that pointer to null, which the handle does not need).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <type_traits>

namespace clip {

// Whether the release function takes the address of the pointer. (Asked
// exactly: av_free's void * would take any pointer.)
template <typename T, typename Function>
constexpr bool takesAddress = false;
template <typename T, typename Result, typename Argument>
constexpr bool takesAddress<T, Result (*)(Argument)> = std::is_same_v<Argument, T **>;

template <auto release>
struct AVDeleter {
    template <typename T>
    void operator()(T *object) const
    {
        if constexpr (takesAddress<T, decltype(release)>)
            release(&object);
        else
            release(object);
    }
};

template <typename T, auto release>
using AVHandle = std::unique_ptr<T, AVDeleter<release>>;

using Format = AVHandle<AVFormatContext, avformat_close_input>;
using Codec = AVHandle<AVCodecContext, avcodec_free_context>;
using Frame = AVHandle<AVFrame, av_frame_free>;
using Packet = AVHandle<AVPacket, av_packet_free>;
using Scaler = AVHandle<SwsContext, sws_freeContext>;
using Resampler = AVHandle<SwrContext, swr_free>;
using Buffer = AVHandle<unsigned char, av_free>;
// The reader of a clip from memory; its buffer is FFmpeg's to grow and free.
struct IOFree {
    void operator()(AVIOContext *io) const
    {
        if (io)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
using IO = std::unique_ptr<AVIOContext, IOFree>;

} // namespace clip
