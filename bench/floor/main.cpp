// SPDX-License-Identifier: GPL-3.0-or-later
// The floors of the benchmark: the least a Qt Widgets program does to put one
// titled window with a few text controls on the screen (a label, a radio
// button, a push button), at the size of the game's settings window. Any
// window that shows text pays for fontconfig, FreeType and the style's
// controls; the game's start-up is read against this one's.
//
// Built a second time with VELK_FLOOR_CLIP, the same window also links the
// FFmpeg libraries the game's clip module links, and before it shows opens
// 1.avi (from the working folder), decodes its first picture, converts it
// with swscale as a player would, and frees everything again: the least a
// program that plays these clips with these libraries costs. The game's
// memory is read against this one's.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

#ifdef VELK_FLOOR_CLIP
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QImage>

#include <cstdio>

namespace {

// Opens the clip, decodes its first picture into an RGB image the size of
// the frame, and frees all of it. Returns whether a picture came out.
bool decodeOnePicture(const char *name)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, name, nullptr, nullptr) < 0)
        return false;
    bool done = false;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    const int stream = avformat_find_stream_info(format, nullptr) >= 0
        ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0)
        : -1;
    if (stream >= 0) {
        const AVCodecParameters *parameters = format->streams[stream]->codecpar;
        const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
        codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
        if (codec && avcodec_parameters_to_context(codec, parameters) >= 0
            && avcodec_open2(codec, decoder, nullptr) >= 0) {
            while (!done && av_read_frame(format, packet) >= 0) {
                if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0)
                    done = avcodec_receive_frame(codec, frame) >= 0;
                av_packet_unref(packet);
            }
        }
    }
    if (done) {
        QImage image(frame->width, frame->height, QImage::Format_RGB32);
        SwsContext *scaler
            = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), image.width(),
                             image.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t *target[4] = {image.bits(), nullptr, nullptr, nullptr};
        const int stride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
        if (scaler)
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, target, stride);
        sws_freeContext(scaler);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    return done;
}

} // namespace
#endif

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
#ifdef VELK_FLOOR_CLIP
    // The sound's converter is what the clip module needs of libswresample;
    // one is made and freed so the library is not only mapped but used.
    SwrContext *converter = swr_alloc();
    swr_free(&converter);
    if (!decodeOnePicture("1.avi"))
        std::fprintf(stderr, "floor: no picture decoded from 1.avi\n");
#endif
    QWidget window;
    window.setWindowTitle(QStringLiteral(VELK_FLOOR_TITLE));
    window.resize(352, 217);
    auto *label = new QLabel(QStringLiteral("Schwierigkeit:"), &window);
    label->move(16, 16);
    auto *radio = new QRadioButton(QStringLiteral("Leicht"), &window);
    radio->move(16, 48);
    radio->setChecked(true);
    auto *button = new QPushButton(QStringLiteral("OK"), &window);
    button->move(16, 160);
    window.show();
    return QApplication::exec();
}
