// SPDX-License-Identifier: GPL-3.0-or-later
// The clip module: clips played with FFmpeg's libraries, all on the GUI thread.
// Open probes the file, opens the decoders and decodes the first picture, so it
// returns a playable clip or why there is none. Playback is driven by one
// precise timer that wakes when the next frame is due; between frames nothing
// runs. Each frame is converted by libswscale straight into an image of the
// display rectangle's size, which a child widget of the display window paints.
// The sound is decoded ahead into memory and pulled by a QAudioSink; whatever
// goes wrong with it, the clip plays on as picture only.

#include "toolkit/clip_module.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QMediaDevices>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstring>
#include <deque>
#include <memory>

namespace {

using tk::clip::OpenResult;

struct FormatClose {
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
struct CodecFree {
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
struct ScalerFree {
    void operator()(SwsContext *c) const { sws_freeContext(c); }
};
struct ResamplerFree {
    void operator()(SwrContext *c) const { swr_free(&c); }
};
using Format = std::unique_ptr<AVFormatContext, FormatClose>;
using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;
using Scaler = std::unique_ptr<SwsContext, ScalerFree>;
using Resampler = std::unique_ptr<SwrContext, ResamplerFree>;

// How long probing and the first picture may take before open gives up.
constexpr int openLimitMs = 5000;
// Sound is decoded this far ahead of the clock.
constexpr qint64 soundAheadUs = 1'000'000;
// The longest sleep of the timer while a clip plays (refills the sound).
constexpr int longestWaitMs = 250;
// The picture follows the sound's clock when they drift further apart.
constexpr qint64 driftUs = 100'000;
// A sound output whose clock has stood still this long while it should play
// has lost its sound server.
constexpr qint64 stalledSoundMs = 1000;
// A decoder that keeps failing gives up after this many broken packets in a row.
constexpr int brokenPacketsLimit = 100;

// Paints the latest frame, converted to its own size. Before the first frame
// it paints nothing, so the window ground shows.
class ClipView final : public QWidget {
public:
    explicit ClipView(QWidget *window) : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }
    // The image the next frame is converted into, of the view's size. Its
    // lines are aligned and the buffer padded, as libswscale's vector code
    // writes whole blocks past the last pixel.
    QImage &canvas()
    {
        if (image_.size() != size()) {
            image_ = QImage();
            const qsizetype stride = (qsizetype(qMax(1, width())) * 4 + 63) & ~qsizetype(63);
            buffer_.reset(static_cast<uchar *>(av_mallocz(size_t(stride * qMax(1, height()) + 256))));
            if (buffer_)
                image_ = QImage(buffer_.get(), width(), height(), stride, QImage::Format_RGB32);
        }
        return image_;
    }
    bool hasPicture() const { return !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (image_.isNull())
            painter.fillRect(rect(), palette().window());
        else
            painter.drawImage(0, 0, image_);
    }

private:
    struct BufferFree {
        void operator()(uchar *p) const { av_free(p); }
    };
    std::unique_ptr<uchar, BufferFree> buffer_;
    QImage image_; // declared after its buffer, so it goes first
};

// The decoded sound, read by the audio sink as it plays.
class SoundFeed final : public QIODevice {
public:
    SoundFeed() { open(QIODevice::ReadOnly); }
    void append(const char *bytes, qsizetype size)
    {
        if (read_ > 256 * 1024) {
            data_.remove(0, read_);
            read_ = 0;
        }
        data_.append(bytes, size);
        appended_ += size;
        emit readyRead();
    }
    void clear()
    {
        data_.clear();
        read_ = 0;
        appended_ = 0;
    }
    // Every byte appended since the last clear, and those read of them.
    qint64 appended() const { return appended_; }
    qint64 consumed() const { return appended_ - (data_.size() - read_); }
    // Skips up to that many bytes; returns how many.
    qint64 skip(qint64 bytes)
    {
        const qsizetype n = qsizetype(qBound<qint64>(0, bytes, data_.size() - read_));
        read_ += n;
        return n;
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return data_.size() - read_ + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *out, qint64 max) override
    {
        const qint64 n = qMin<qint64>(max, data_.size() - read_);
        std::memcpy(out, data_.constData() + read_, size_t(n));
        read_ += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray data_;
    qsizetype read_ = 0;
    qint64 appended_ = 0;
};

AVSampleFormat sampleFormatOf(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return AV_SAMPLE_FMT_U8;
    case QAudioFormat::Int16:
        return AV_SAMPLE_FMT_S16;
    case QAudioFormat::Int32:
        return AV_SAMPLE_FMT_S32;
    case QAudioFormat::Float:
        return AV_SAMPLE_FMT_FLT;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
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

class Clip final : public tk::clip::Player {
public:
    Clip()
    {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    ~Clip() override { close(); }

    OpenResult open(const QString &path) override;
    void close() override;
    bool isOpen() const override { return bool(format_); }
    void setDisplay(QWidget *window) override
    {
        display_ = window;
        placeView();
    }
    void setDisplayRect(const QRect &rect) override
    {
        rect_ = rect;
        placeView();
    }
    void play() override;
    void stop() override;

private:
    OpenResult openFile(const QString &path);
    Codec openDecoder(int stream);
    bool prepareSound();
    bool readPacket();
    Frame decodePicture();
    void decodeSound(const AVPacket *packet);
    qint64 microseconds(const AVFrame *frame, int stream) const;
    qint64 soundUs(qint64 bytes) const
    {
        return bytes / soundFormat_.bytesPerFrame() * 1'000'000 / soundFormat_.sampleRate();
    }
    qint64 soundBytes(qint64 us) const
    {
        return us * soundFormat_.sampleRate() / 1'000'000 * soundFormat_.bytesPerFrame();
    }
    bool rewind();

    qint64 position() const;
    void tick();
    void present();
    void placeView();
    void startSound();
    void followSound(qint64 position);
    void dropSound();

    static int interrupted(void *clip) { return static_cast<Clip *>(clip)->deadline_.hasExpired(); }

    QString path_;
    Format format_;
    QDeadlineTimer deadline_ = QDeadlineTimer::Forever;
    bool demuxEnded_ = false;

    // Picture: packets waiting for the decoder, the frame on screen and the next.
    int videoStream_ = -1;
    Codec video_;
    std::deque<Packet> videoPackets_;
    bool videoFlushed_ = false;
    Frame shown_, next_;
    qint64 frameUs_ = 0; // one frame's time, for the end of the last one
    Scaler scaler_;
    QPointer<QWidget> display_;
    QRect rect_;
    QPointer<ClipView> view_;

    // Sound: decoded into the feed ahead of the clock, pulled by the sink.
    int audioStream_ = -1;
    Codec audio_;
    Resampler resampler_;
    QAudioDevice device_;
    QAudioFormat soundFormat_;
    SoundFeed feed_;
    qint64 feedStartUs_ = -1; // clip time of the feed's first byte
    qint64 soundEndUs_ = 0;   // clip time at the end of the decoded sound
    std::unique_ptr<QAudioSink> sink_;
    qint64 sinkStartUs_ = 0; // clip time of the first byte the sink took
    qint64 heardUs_ = -1;    // the sound's clock at its last move
    QElapsedTimer heardAt_;

    // Clock: the clip time at the last anchor, and the time since then.
    bool playing_ = false;
    bool ended_ = false;
    qint64 anchorUs_ = 0;
    QElapsedTimer sinceAnchor_;
    qint64 endUs_ = 0;
    QTimer timer_;
};

void Clip::close()
{
    timer_.stop();
    dropSound();
    delete view_;
    scaler_.reset();
    shown_.reset();
    next_.reset();
    videoPackets_.clear();
    video_.reset();
    audio_.reset();
    resampler_.reset();
    feed_.clear();
    format_.reset();
    videoStream_ = audioStream_ = -1;
    playing_ = ended_ = demuxEnded_ = videoFlushed_ = false;
    anchorUs_ = endUs_ = soundEndUs_ = 0;
    feedStartUs_ = -1;
}

OpenResult Clip::open(const QString &path)
{
    close();
    const OpenResult result = openFile(path);
    if (result != OpenResult::Opened)
        close();
    else
        placeView();
    return result;
}

OpenResult Clip::openFile(const QString &path)
{
    // A folder, a pipe or a device is no clip; a pipe would block the read.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return OpenResult::NotReadable;
    path_ = path;

    AVFormatContext *context = avformat_alloc_context();
    if (!context)
        return OpenResult::NotDecodable;
    context->interrupt_callback = {&Clip::interrupted, this};
    deadline_ = QDeadlineTimer(openLimitMs);
    // The name is a file and only a file: no other protocol may open it or
    // anything it refers to.
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avformat_open_input(&context, ("file:" + path).toUtf8().constData(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0)
        return resultOf(opened); // the context is freed
    format_.reset(context);
    if (const int found = avformat_find_stream_info(context, nullptr); found < 0)
        return found == AVERROR_EXIT ? OpenResult::NoAnswer : OpenResult::NotDecodable;

    videoStream_ = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoStream_ >= 0 && !(video_ = openDecoder(videoStream_)))
        videoStream_ = -1;
    audioStream_ = av_find_best_stream(context, AVMEDIA_TYPE_AUDIO, -1, videoStream_, nullptr, 0);
    if (audioStream_ >= 0 && (!(audio_ = openDecoder(audioStream_)) || !prepareSound())) {
        audio_.reset();
        audioStream_ = -1;
    }

    // The first picture, or without a picture the first sound: a clip that
    // has neither cannot play.
    if (video_) {
        next_ = decodePicture();
        if (!next_) {
            video_.reset();
            videoStream_ = -1;
        } else {
            const AVRational rate = av_guess_frame_rate(context, context->streams[videoStream_], nullptr);
            frameUs_ = rate.num > 0 ? av_rescale(1'000'000, rate.den, rate.num) : 0;
            endUs_ = microseconds(next_.get(), videoStream_) + frameUs_;
        }
    }
    if (!video_ && audio_) {
        while (feed_.bytesAvailable() == 0 && readPacket()) {}
        if (feed_.bytesAvailable() == 0) {
            audio_.reset();
            audioStream_ = -1;
        }
    }
    if (const int err = context->pb ? context->pb->error : 0; err == AVERROR_EXIT)
        return OpenResult::NoAnswer;
    if (!video_ && !audio_)
        return OpenResult::NotDecodable;
    deadline_ = QDeadlineTimer::Forever;
    return OpenResult::Opened;
}

Codec Clip::openDecoder(int stream)
{
    const AVCodecParameters *parameters = format_->streams[stream]->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        return {};
    Codec codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), parameters) < 0)
        return {};
    codec->thread_count = 1; // small clips: no decoder threads
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return {};
    return codec;
}

// The sound output's format and the resampler into it. False without a sound
// device, or when the sound cannot be converted for it.
bool Clip::prepareSound()
{
    device_ = QMediaDevices::defaultAudioOutput();
    if (device_.isNull())
        return false;
    QAudioFormat format;
    format.setSampleRate(audio_->sample_rate);
    format.setChannelCount(qBound(1, audio_->ch_layout.nb_channels, 2));
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device_.isFormatSupported(format))
        format = device_.preferredFormat();
    const AVSampleFormat sampleFormat = sampleFormatOf(format.sampleFormat());
    if (sampleFormat == AV_SAMPLE_FMT_NONE || format.channelCount() < 1 || format.sampleRate() < 1)
        return false;

    AVChannelLayout in{}, out{};
    if (audio_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || av_channel_layout_check(&audio_->ch_layout) == 0)
        av_channel_layout_default(&in, audio_->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&in, &audio_->ch_layout);
    av_channel_layout_default(&out, format.channelCount());
    SwrContext *resampler = nullptr;
    const int made = swr_alloc_set_opts2(&resampler, &out, sampleFormat, format.sampleRate(), &in, audio_->sample_fmt,
                                         audio_->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    av_channel_layout_uninit(&out);
    resampler_.reset(resampler);
    if (made < 0 || swr_init(resampler) < 0)
        return false;
    soundFormat_ = format;
    return true;
}

// Reads the next packet: a picture's waits for its decoder, sound is decoded
// at once. False at the end of the file or on a read error.
bool Clip::readPacket()
{
    if (demuxEnded_)
        return false;
    Packet packet(av_packet_alloc());
    if (!packet || av_read_frame(format_.get(), packet.get()) < 0) {
        demuxEnded_ = true;
        if (audio_)
            decodeSound(nullptr);
        return false;
    }
    if (packet->stream_index == videoStream_ && video_)
        videoPackets_.push_back(std::move(packet));
    else if (packet->stream_index == audioStream_ && audio_)
        decodeSound(packet.get());
    return true;
}

// The next picture in order, or null after the last.
Frame Clip::decodePicture()
{
    Frame frame(av_frame_alloc());
    if (!frame)
        return {};
    for (int broken = 0; broken < brokenPacketsLimit;) {
        const int received = avcodec_receive_frame(video_.get(), frame.get());
        if (received >= 0)
            return frame;
        if (received == AVERROR_EOF)
            return {};
        if (received != AVERROR(EAGAIN)) {
            ++broken; // that packet is lost; go on with the next
            continue;
        }
        while (videoPackets_.empty() && readPacket()) {}
        if (videoPackets_.empty()) {
            if (videoFlushed_)
                return {};
            videoFlushed_ = true;
            avcodec_send_packet(video_.get(), nullptr);
            continue;
        }
        Packet packet = std::move(videoPackets_.front());
        videoPackets_.pop_front();
        if (avcodec_send_packet(video_.get(), packet.get()) < 0)
            ++broken;
        else
            broken = 0;
    }
    return {};
}

// Decodes one packet of sound (null: the rest the decoder holds) into the feed.
void Clip::decodeSound(const AVPacket *packet)
{
    if (avcodec_send_packet(audio_.get(), packet) < 0 && packet)
        return;
    Frame frame(av_frame_alloc());
    const int bytesPerFrame = soundFormat_.bytesPerFrame();
    while (frame && avcodec_receive_frame(audio_.get(), frame.get()) >= 0) {
        if (feedStartUs_ < 0)
            feedStartUs_ = qMax<qint64>(0, microseconds(frame.get(), audioStream_));
        const int room = swr_get_out_samples(resampler_.get(), frame->nb_samples);
        if (room <= 0)
            continue;
        QByteArray out(qsizetype(room) * bytesPerFrame, Qt::Uninitialized);
        auto *target = reinterpret_cast<uint8_t *>(out.data());
        const int samples = swr_convert(resampler_.get(), &target, room,
                                        const_cast<const uint8_t **>(frame->extended_data), frame->nb_samples);
        if (samples <= 0)
            continue;
        feed_.append(out.constData(), qsizetype(samples) * bytesPerFrame);
        soundEndUs_ = feedStartUs_ + soundUs(feed_.appended());
    }
}

qint64 Clip::microseconds(const AVFrame *frame, int stream) const
{
    const AVStream *s = format_->streams[stream];
    qint64 ts = frame->best_effort_timestamp;
    if (ts == AV_NOPTS_VALUE)
        ts = frame->pts;
    if (ts == AV_NOPTS_VALUE)
        return 0;
    if (s->start_time != AV_NOPTS_VALUE)
        ts -= s->start_time;
    return av_rescale_q(ts, s->time_base, AVRational{1, 1'000'000});
}

// Back to the start: a seek, or where the file cannot seek, the file anew.
bool Clip::rewind()
{
    dropSound();
    const bool seeked = av_seek_frame(format_.get(), -1, 0, AVSEEK_FLAG_BACKWARD) >= 0;
    if (!seeked) {
        const QPointer<ClipView> view = view_;
        view_ = nullptr; // keeps the last picture until the first new one
        const bool opened = open(path_) == OpenResult::Opened;
        delete view_;
        view_ = view;
        if (opened)
            placeView();
        return opened;
    }
    demuxEnded_ = videoFlushed_ = false;
    videoPackets_.clear();
    if (video_)
        avcodec_flush_buffers(video_.get());
    if (audio_) {
        avcodec_flush_buffers(audio_.get());
        swr_init(resampler_.get());
    }
    feed_.clear();
    feedStartUs_ = -1;
    soundEndUs_ = 0;
    next_.reset();
    if (video_ && !(next_ = decodePicture()))
        return false;
    return true;
}

qint64 Clip::position() const
{
    return playing_ ? anchorUs_ + sinceAnchor_.nsecsElapsed() / 1000 : anchorUs_;
}

void Clip::play()
{
    if (!format_ || playing_)
        return;
    if (ended_) {
        ended_ = false;
        anchorUs_ = 0;
        if (!rewind()) {
            close();
            return;
        }
    }
    playing_ = true;
    sinceAnchor_.start();
    startSound();
    tick();
}

void Clip::stop()
{
    if (!playing_)
        return;
    // Pausing keeps the position and the last frame; play goes on from there.
    anchorUs_ = position();
    playing_ = false;
    timer_.stop();
    if (sink_)
        sink_->suspend();
}

// Shows the frame that is due, decodes sound ahead, notices the end and sleeps
// until the next frame.
void Clip::tick()
{
    if (!playing_)
        return;
    qint64 now = position();
    followSound(now);
    now = position();

    bool changed = false;
    while (next_ && microseconds(next_.get(), videoStream_) <= now) {
        shown_ = std::move(next_);
        next_ = decodePicture();
        if (next_)
            endUs_ = qMax(endUs_, microseconds(next_.get(), videoStream_) + frameUs_);
        changed = true;
    }
    if (changed)
        present();
    while (audio_ && soundEndUs_ < now + soundAheadUs && readPacket()) {}
    endUs_ = qMax(endUs_, soundEndUs_);

    if (!next_ && demuxEnded_ && now >= endUs_) {
        // The end: the last frame stays, the sound has run out by itself.
        ended_ = true;
        playing_ = false;
        anchorUs_ = endUs_;
        dropSound();
        return;
    }
    qint64 waitUs = qMin<qint64>(longestWaitMs * 1000, endUs_ - now);
    if (next_)
        waitUs = qMin(waitUs, microseconds(next_.get(), videoStream_) - now);
    timer_.start(int(qMax<qint64>(0, (waitUs + 999) / 1000)));
}

// Converts the frame on screen into the view's image of the rectangle's size.
void Clip::present()
{
    if (!view_ || !shown_ || rect_.width() < 1 || rect_.height() < 1)
        return;
    const AVFrame *frame = shown_.get();
    auto format = AVPixelFormat(frame->format);
    bool fullRange = frame->color_range == AVCOL_RANGE_JPEG;
    // The JPEG formats are the plain ones at full range.
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        format = AV_PIX_FMT_YUV420P;
        fullRange = true;
        break;
    case AV_PIX_FMT_YUVJ422P:
        format = AV_PIX_FMT_YUV422P;
        fullRange = true;
        break;
    case AV_PIX_FMT_YUVJ444P:
        format = AV_PIX_FMT_YUV444P;
        fullRange = true;
        break;
    default:
        break;
    }
    QImage &image = view_->canvas();
    if (image.isNull())
        return;
    scaler_.reset(sws_getCachedContext(scaler_.release(), frame->width, frame->height, format, image.width(),
                                       image.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scaler_)
        return;
    const int *coefficients = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(scaler_.get(), coefficients, fullRange, coefficients, 1, 0, 1 << 16, 1 << 16);
    uint8_t *const target[] = {image.bits()};
    const int stride[] = {int(image.bytesPerLine())};
    sws_scale(scaler_.get(), frame->data, frame->linesize, 0, frame->height, target, stride);
    view_->update();
}

// Puts the picture of the open clip into the display rectangle. A child widget
// without a layout keeps its place when the window is resized.
void Clip::placeView()
{
    if (!format_ || !video_)
        return;
    if (view_ && view_->parentWidget() != display_)
        delete view_;
    if (!display_)
        return;
    if (!view_)
        view_ = new ClipView(display_);
    const bool resized = view_->size() != rect_.size();
    view_->setGeometry(rect_);
    view_->show();
    if (resized || !view_->hasPicture())
        present();
}

void Clip::startSound()
{
    if (!audio_)
        return;
    if (sink_) {
        sink_->resume();
        return;
    }
    // A new output starts where the clock stands.
    if (feedStartUs_ >= 0) {
        feed_.skip(soundBytes(position() - feedStartUs_) - feed_.consumed());
    }
    sinkStartUs_ = qMax<qint64>(0, feedStartUs_) + soundUs(feed_.consumed());
    sink_ = std::make_unique<QAudioSink>(device_, soundFormat_);
    QObject::connect(sink_.get(), &QAudioSink::stateChanged, &timer_, [this] {
        const QAudio::Error error = sink_ ? sink_->error() : QAudio::NoError;
        if (error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError)
            QTimer::singleShot(0, &timer_, [this] { dropSound(); });
    });
    heardUs_ = -1;
    sink_->start(&feed_);
    const QAudio::Error error = sink_->error();
    if (error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError)
        dropSound();
}

// Keeps picture and sound together while the sound plays: a sound ahead of
// the picture moves the picture on; a sound behind it (an output that started
// late or stalled) skips what is overdue, so the picture never stands still
// for the sound. A sound that no longer moves while it should is given up,
// and the clock goes on alone.
void Clip::followSound(qint64 position)
{
    if (!sink_ || sink_->state() != QAudio::ActiveState)
        return;
    // What the sink has taken, less its buffer: the sound being heard. The
    // buffer's fill level is too unsteady to count, so a full one is assumed,
    // and the clock follows only once the buffer has filled.
    const qint64 taken = sink_->processedUSecs();
    const qint64 bufferUs = soundUs(sink_->bufferSize());
    if (taken < bufferUs)
        return;
    const qint64 heard = sinkStartUs_ + taken - bufferUs;
    if (heard == heardUs_) {
        if (heardAt_.isValid() && heardAt_.elapsed() > stalledSoundMs)
            dropSound();
        return;
    }
    heardUs_ = heard;
    heardAt_.start();
    if (position - heard > driftUs) {
        sinkStartUs_ += soundUs(feed_.skip(soundBytes(position - heard)));
    } else if (heard - position > driftUs) {
        anchorUs_ = heard;
        sinceAnchor_.start();
    }
}

void Clip::dropSound()
{
    if (!sink_)
        return;
    // Never called from the sink's own signal (that goes through the event
    // loop first), so the sink can go at once.
    QObject::disconnect(sink_.get(), nullptr, &timer_, nullptr);
    sink_->stop();
    sink_.reset();
}

} // namespace

extern "C" Q_DECL_EXPORT tk::clip::Player *velkCreateClipPlayer()
{
    av_log_set_level(AV_LOG_QUIET); // the game has no log; failures reach the player as results
    return new Clip;
}
