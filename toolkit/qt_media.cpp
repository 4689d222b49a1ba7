// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_media.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QPainter>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtEndian>

namespace tk {

namespace {

// Paints the latest frame scaled into its own geometry. Before the first frame
// it paints nothing, so the window ground shows; after a stop or the clip's
// end it keeps the last frame.
class VideoView final : public QWidget {
public:
    explicit VideoView(QWidget *window) : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void setFrame(const QVideoFrame &frame)
    {
        if (!frame.isValid())
            return;
        pending_ = frame;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Frames are converted only when they are painted: a hidden window
        // costs no conversions, and skipped repaints skip frames.
        if (pending_.isValid()) {
            QImage image = pending_.toImage();
            pending_ = QVideoFrame();
            if (!image.isNull())
                image_ = std::move(image);
        }
        if (image_.isNull())
            return;
        QPainter painter(this);
        painter.drawImage(rect(), image_);
    }

private:
    QVideoFrame pending_;
    QImage image_;
};

QString messageFor(QMediaPlayer::Error error)
{
    switch (error) {
    case QMediaPlayer::ResourceError: // the file was readable, so its content is at fault
    case QMediaPlayer::FormatError:
        return mediatext::notDecodable;
    case QMediaPlayer::AccessDeniedError:
        return mediatext::notReadable;
    default:
        return mediatext::unknown;
    }
}

bool loaded(QMediaPlayer::MediaStatus status)
{
    return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferingMedia
        || status == QMediaPlayer::BufferedMedia;
}

// An AVI file that ends before its first frame: in its headers, or before or
// right at the start of its frame list. GStreamer's decoder at times loses its
// error for such a file and then never answers, so it is caught here.
bool aviCutBeforeFrames(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "AVI ")
        return false;
    for (;;) {
        const QByteArray head = file.read(12); // id, size, and a list's type
        if (head.size() < 12)
            return true;
        if (head.startsWith("LIST") && head.mid(8, 4) == "movi")
            return file.atEnd();
        const quint32 size = qFromLittleEndian<quint32>(head.constData() + 4);
        if (!file.seek(file.pos() - 4 + qint64(size) + (size & 1)))
            return true;
    }
}

} // namespace

struct QtMediaPlayer::Clip {
    QMediaPlayer player;
    QVideoSink sink;
    std::unique_ptr<QAudioOutput> audio;
    QPointer<VideoView> view;

    ~Clip()
    {
        player.stop();
        player.setSource(QUrl());
        delete view; // QPointer: already gone when the display window was destroyed
    }
};

QtMediaPlayer::QtMediaPlayer() = default;

QtMediaPlayer::~QtMediaPlayer()
{
    close();
}

void QtMediaPlayer::close()
{
    clip_.reset();
}

void QtMediaPlayer::open()
{
    close();

    // The common failures are found here at once, without starting the back end.
    const QFileInfo info(QDir::current().absoluteFilePath(fileName_));
    if (fileName_.isEmpty() || !info.exists())
        throw Failure(mediatext::notFound);
    if (!info.isFile() || !QFile(info.absoluteFilePath()).open(QIODevice::ReadOnly))
        throw Failure(mediatext::notReadable);
    // So are clips that cannot play for sure: any clip without a decoder (Qt
    // 6.4's GStreamer back end even crashes building a player when its plugins
    // are missing), and an AVI file cut before its frames.
    if (QMediaFormat().supportedFileFormats(QMediaFormat::Decode).isEmpty()
        || aviCutBeforeFrames(info.absoluteFilePath()))
        throw Failure(mediatext::notDecodable);

    auto clip = std::make_unique<Clip>();
    clip->player.setVideoOutput(&clip->sink);
    // Without a sound device the clip plays as a picture only.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
        clip->audio = std::make_unique<QAudioOutput>();
        clip->player.setAudioOutput(clip->audio.get());
    }

    // Qt loads asynchronously; the screens expect open to return a loaded clip
    // or to fail. Wait here without taking user input.
    QEventLoop loop;
    QMediaPlayer::Error error = QMediaPlayer::NoError;
    bool done = false;
    auto settle = [&](QMediaPlayer::MediaStatus status) {
        if (loaded(status) || status == QMediaPlayer::InvalidMedia) {
            done = true;
            loop.quit();
        }
    };
    QObject::connect(&clip->player, &QMediaPlayer::mediaStatusChanged, &loop, settle);
    QObject::connect(&clip->player, &QMediaPlayer::errorOccurred, &loop,
                     [&](QMediaPlayer::Error e) {
                         if (error == QMediaPlayer::NoError)
                             error = e;
                         done = true;
                         loop.quit();
                     });
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);

    clip->player.setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
    settle(clip->player.mediaStatus());
    if (!done) {
        timeout.start(openTimeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    QObject::disconnect(&clip->player, nullptr, &loop, nullptr);

    if (error != QMediaPlayer::NoError)
        throw Failure(messageFor(error));
    if (!done)
        throw Failure(mediatext::noAnswer);
    if (!loaded(clip->player.mediaStatus()))
        throw Failure(mediatext::unknown);
    // Nothing to show and no sound to play here: a clip with sound only and
    // no sound device, or one without any stream. The back end reports the
    // first only at times, so both fail here every time.
    if (!clip->player.hasVideo() && !(clip->audio && clip->player.hasAudio()))
        throw Failure(mediatext::notDecodable);

    clip_ = std::move(clip);
    placeView();
}

void QtMediaPlayer::setDisplay(QWidget *window)
{
    display_ = window;
    placeView();
}

void QtMediaPlayer::setDisplayRect(const QRect &rect)
{
    rect_ = rect;
    placeView();
}

// Puts the picture of the open clip into the display rectangle. A child widget
// without a layout keeps its place when the window is resized.
void QtMediaPlayer::placeView()
{
    if (!clip_ || !clip_->player.hasVideo())
        return;
    if (clip_->view && clip_->view->parentWidget() != display_)
        delete clip_->view;
    if (!display_)
        return;
    if (!clip_->view) {
        auto *view = new VideoView(display_);
        QObject::connect(&clip_->sink, &QVideoSink::videoFrameChanged, view,
                         &VideoView::setFrame);
        clip_->view = view;
    }
    clip_->view->setGeometry(rect_);
    clip_->view->show();
}

void QtMediaPlayer::play()
{
    if (!clip_)
        return;
    if (clip_->player.mediaStatus() == QMediaPlayer::EndOfMedia)
        clip_->player.setPosition(0);
    clip_->player.play();
}

void QtMediaPlayer::stop()
{
    if (!clip_)
        return;
    // Pausing keeps the position and the last frame; the next play goes on
    // from there, as a stopped clip does.
    if (clip_->player.playbackState() == QMediaPlayer::PlayingState)
        clip_->player.pause();
}

std::unique_ptr<MediaPlayer> QtMediaFactory::create()
{
    return std::make_unique<QtMediaPlayer>();
}

} // namespace tk
