// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/player.h"

#include "clip/free_memory.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <sys/stat.h>

namespace clip {

namespace {

// How long probing, the decoders and the first picture may take together
// before open gives up.
constexpr int openLimitMs = 5000;
// Sound is decoded this far ahead of the clock.
constexpr qint64 soundAheadUs = 1'000'000;
// The longest sleep of the timer while a clip plays (refills the sound).
constexpr int longestWaitMs = 250;
// The picture follows the sound's clock when they drift further apart.
constexpr qint64 driftUs = 100'000;
// The reads of one wake of the timer: far more than a frame and its sound
// need, far less than a file.
constexpr int readsPerTick = 64;

} // namespace

Player::Player(AudioThread &audio) : thread_(QThread::currentThread()), output_(&timer_, audio)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    soundSink_ = [this](const char *bytes, qsizetype size, qint64 startUs) { appendSound(bytes, size, startUs); };
}

Player::~Player()
{
    close();
}

void Player::assertThread() const
{
    Q_ASSERT(QThread::currentThread() == thread_);
}

void Player::unload()
{
    const bool loaded = demuxer_.isOpen();
    timer_.stop();
    output_.clear();
    shown_.reset();
    next_.reset();
    picture_.close();
    sound_.close();
    demuxer_.close();
    if (view_)
        view_->release();
    if (loaded)
        returnFreeMemory();
}

void Player::close()
{
    assertThread();
    unload();
    clock_ = Clock();
    open_ = hasPicture_ = ended_ = false;
    endUs_ = frameUs_ = 0;
    delete view_;
}

OpenResult Player::open(const QByteArray &fileName)
{
    assertThread();
    close();
    fileName_ = fileName;
    mostHeldBytes_ = mostSoundBytes_ = longestTickUs_ = 0;
    const OpenResult result = openClip();
    if (result != OpenResult::Opened) {
        close();
    } else {
        open_ = true;
        hasPicture_ = picture_.isOpen();
        placeView();
    }
    return result;
}

OpenResult Player::openClip()
{
    unload();
    endUs_ = frameUs_ = 0;
    // A folder, a pipe or a device is no clip; a pipe would block the read.
    struct stat info {};
    if (::stat(fileName_.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        return OpenResult::NotReadable;

    const QDeadlineTimer deadline(openLimitMs);
    if (const OpenResult opened = demuxer_.open(fileName_, deadline); opened != OpenResult::Opened)
        return opened;
    if (const AVStream *stream = demuxer_.stream(Demuxer::Picture); stream && !picture_.open(*stream))
        demuxer_.dropStream(Demuxer::Picture);
    const bool soundDevice = openSound();

    // The first picture, or without a picture the first sound: a clip that
    // has neither cannot play.
    if (picture_.isOpen()) {
        next_ = picture_.next(demuxer_);
        if (!next_) {
            picture_.close();
            demuxer_.dropStream(Demuxer::Picture);
        } else {
            const AVRational rate = demuxer_.frameRate();
            frameUs_ = rate.num > 0 ? av_rescale(1'000'000, rate.den, rate.num) : 0;
            endUs_ = demuxer_.microseconds(*next_, Demuxer::Picture) + frameUs_;
        }
    }
    if (!picture_.isOpen() && sound_.isOpen()) {
        while (!output_.fed() && !demuxer_.timedOut() && sound_.decodeNext(demuxer_, soundSink_)) {}
        if (!output_.fed()) {
            sound_.close();
            demuxer_.dropStream(Demuxer::Sound);
        }
    }
    if (demuxer_.timedOut())
        return OpenResult::NoAnswer;
    if (!picture_.isOpen() && !sound_.isOpen())
        return soundDevice ? OpenResult::NotDecodable : OpenResult::NoSoundDevice;
    demuxer_.setDeadline(QDeadlineTimer::Forever);
    return OpenResult::Opened;
}

// The sound decoder and the output's format. Without a sound device, or when
// the sound cannot be converted for it, the clip has no sound.
bool Player::openSound()
{
    const AVStream *stream = demuxer_.stream(Demuxer::Sound);
    if (!stream)
        return true;
    bool ready = sound_.open(*stream);
    bool device = true;
    if (ready) {
        const SoundOutput::Choice choice = output_.choose(sound_.sampleRate(), sound_.channels());
        device = choice != SoundOutput::Choice::NoDevice;
        ready = choice == SoundOutput::Choice::Ready;
    }
    if (ready) {
        const QAudioFormat &format = output_.format();
        ready = sound_.setOutput(sampleFormatOf(format.sampleFormat()), format.sampleRate(), format.channelCount());
    }
    if (!ready) {
        sound_.close();
        demuxer_.dropStream(Demuxer::Sound);
    }
    return device;
}

void Player::appendSound(const char *bytes, qsizetype size, qint64 startUs)
{
    output_.append(bytes, size, startUs);
}

// Where the file can seek, from the key frame before that clip time (the
// ticks decode on from there and skip what is overdue); otherwise from the
// start. The view keeps the last picture until the first new one.
bool Player::reload(qint64 positionUs)
{
    if (openClip() != OpenResult::Opened)
        return false;
    if (positionUs > 0 && demuxer_.seek(positionUs)) {
        output_.clear();
        picture_.restart();
        sound_.restart();
        next_.reset();
    }
    return true;
}

void Player::play()
{
    assertThread();
    if (!open_ || clock_.running())
        return;
    if (ended_) {
        ended_ = false;
        clock_.setTo(0);
    }
    if (!demuxer_.isOpen() && !reload(clock_.position())) {
        close();
        return;
    }
    clock_.start();
    if (sound_.isOpen())
        output_.start(clock_.position());
    tick();
}

void Player::stop()
{
    assertThread();
    if (!open_)
        return;
    // Stopping keeps the position and the last frame; play goes on from there.
    clock_.pause();
    unload();
}

// Shows the frame that is due, decodes sound ahead, notices the end and sleeps
// until the next frame.
void Player::tick()
{
    assertThread();
    if (!clock_.running())
        return;
    QElapsedTimer work;
    work.start();
    tickOnce();
    mostHeldBytes_ = qMax(mostHeldBytes_, demuxer_.queuedBytes() + output_.unreadBytes());
    mostSoundBytes_ = qMax(mostSoundBytes_, output_.heldBytes());
    longestTickUs_ = qMax(longestTickUs_, work.nsecsElapsed() / 1000);
}

void Player::tickOnce()
{
    followSound(clock_.position());
    const qint64 now = clock_.position();
    demuxer_.allowReads(readsPerTick);

    if (!next_ && picture_.isOpen())
        next_ = picture_.next(demuxer_);
    bool changed = false;
    while (next_ && demuxer_.microseconds(*next_, Demuxer::Picture) <= now) {
        shown_ = std::move(next_);
        next_ = picture_.next(demuxer_);
        if (next_)
            endUs_ = qMax(endUs_, demuxer_.microseconds(*next_, Demuxer::Picture) + frameUs_);
        changed = true;
    }
    if (changed)
        present();
    while (sound_.isOpen() && output_.endUs() < now + soundAheadUs && sound_.decodeNext(demuxer_, soundSink_)) {}
    endUs_ = qMax(endUs_, output_.endUs());
    output_.passed(now);

    const bool pictureDone = !picture_.isOpen() || (!next_ && picture_.ended());
    const bool soundDone = !sound_.isOpen() || sound_.ended();
    if (pictureDone && soundDone && now >= endUs_) {
        // The end: the last frame stays, the sound has run out by itself.
        ended_ = true;
        clock_.pause();
        clock_.setTo(endUs_);
        unload();
        // Told from the event loop: the end may come within play itself,
        // and the handler may close or open clips.
        if (onEnd_)
            QMetaObject::invokeMethod(
                &timer_,
                [this] {
                    if (ended_ && onEnd_)
                        onEnd_();
                },
                Qt::QueuedConnection);
        return;
    }
    qint64 waitUs = qMin<qint64>(longestWaitMs * 1000, endUs_ - now);
    if (next_)
        waitUs = qMin(waitUs, demuxer_.microseconds(*next_, Demuxer::Picture) - now);
    timer_.start(int(qMax<qint64>(0, (waitUs + 999) / 1000)));
}

tk::clip::Status Player::status() const
{
    assertThread();
    tk::clip::Status status;
    status.playing = clock_.running();
    status.ended = ended_;
    status.positionUs = clock_.position();
    status.soundPlayedUs = output_.playedUs();
    status.soundRunning = output_.running();
    status.mostHeldBytes = mostHeldBytes_;
    status.mostSoundBytes = mostSoundBytes_;
    status.loaded = demuxer_.isOpen();
    status.longestTickUs = longestTickUs_;
    return status;
}

void Player::present()
{
    if (view_ && shown_ && rect_.width() >= 1 && rect_.height() >= 1)
        view_->show(*shown_);
}

void Player::setDisplay(QWidget *window)
{
    assertThread();
    display_ = window;
    placeView();
}

void Player::setDisplayRect(const QRect &rect)
{
    assertThread();
    rect_ = rect;
    placeView();
}

// Puts the picture of the open clip into the display rectangle. A child widget
// without a layout keeps its place when the window is resized.
void Player::placeView()
{
    if (!open_ || !hasPicture_)
        return;
    if (view_ && view_->parentWidget() != display_)
        delete view_;
    if (!display_)
        return;
    if (!view_)
        view_ = new View(display_);
    const bool resized = view_->size() != rect_.size();
    view_->setGeometry(rect_);
    view_->QWidget::show();
    if (resized || !view_->hasPicture())
        present();
}

// Keeps picture and sound together while the sound plays: a sound ahead of
// the picture moves the picture on; a sound behind it (an output that started
// late or stalled) skips what is overdue, so the picture never stands still
// for the sound. A sound that no longer moves while it should is given up,
// and the clock goes on alone.
void Player::followSound(qint64 position)
{
    const std::optional<qint64> heard = output_.heard();
    if (!heard)
        return;
    if (position - *heard > driftUs)
        output_.skipTo(position, *heard);
    else if (*heard - position > driftUs)
        clock_.setTo(*heard);
}

} // namespace clip
