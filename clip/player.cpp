// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/player.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace clip {

namespace {

// How long probing, the decoders and the first picture may take together
// before open gives up.
constexpr int openLimitMs = 5000;

} // namespace

Player::Player(AudioThread &audio) : thread_(QThread::currentThread()), audio_(audio)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
}

Player::~Player()
{
    assertThread();
    close();
    // Each joins its thread: at most the end of the step under way.
    ending_.clear();
}

void Player::assertThread() const
{
    Q_ASSERT(QThread::currentThread() == thread_);
}

void Player::load(qint64 positionUs, QDeadlineTimer deadline)
{
    std::vector<std::shared_future<void>> ended;
    for (const std::unique_ptr<DecodeThread> &thread : ending_)
        ended.push_back(thread->done());
    decoder_
        = std::make_unique<DecodeThread>(fileName_, positionUs, deadline, pixels_, ratio_, std::move(ended), audio_);
    DecodeThread *thread = decoder_.get();
    // A thread the player has ended still tells, until its events are
    // handled: only the loaded clip's thread is listened to.
    const auto ifLoaded = [this, thread](void (Player::*call)()) {
        return [this, thread, call] {
            if (decoder_.get() == thread)
                (this->*call)();
        };
    };
    QObject::connect(thread, &DecodeThread::opened, &timer_, [this, thread] { opened(thread); });
    QObject::connect(thread, &DecodeThread::pictureReady, &timer_, ifLoaded(&Player::tick));
    QObject::connect(thread, &DecodeThread::decodedToEnd, &timer_, ifLoaded(&Player::tick));
    QObject::connect(thread, &DecodeThread::clockMoved, &timer_, ifLoaded(&Player::tick));
    QObject::connect(thread, &QThread::finished, &timer_, [this, thread] { reap(thread); });
}

void Player::unload()
{
    timer_.stop();
    if (decoder_) {
        // A thread that has let go of the clip (its open failed) is joined
        // at once. Any other is not waited for: a picture it is decoding may
        // take a while, and it finishes right after it.
        if (decoder_->done().wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            decoder_.reset();
        } else {
            decoder_->end();
            ending_.push_back(std::move(decoder_));
        }
    }
    if (view_)
        view_->release();
}

void Player::reap(DecodeThread *thread)
{
    for (auto it = ending_.begin(); it != ending_.end(); ++it)
        if (it->get() == thread) {
            ending_.erase(it); // joins a thread that has finished
            return;
        }
}

void Player::abandonOpening()
{
    if (!opening_)
        return;
    opening_->abandoned = true;
    opening_->loop->quit();
    opening_ = nullptr;
}

void Player::close()
{
    assertThread();
    abandonOpening();
    unload();
    open_ = hasPicture_ = playing_ = ended_ = false;
    stoodUs_ = 0;
    shown_ = QImage();
    delete view_;
    pixels_ = QSize();
    ratio_ = 1;
}

OpenResult Player::open(const QByteArray &fileName)
{
    assertThread();
    close();
    fileName_ = fileName;
    const QDeadlineTimer deadline(openLimitMs);
    load(0, deadline);
    DecodeThread *thread = decoder_.get();
    std::optional<OpenResult> result = thread->result();
    if (!result) {
        // Windows are painted and the window manager is answered meanwhile;
        // the user's input waits. Whatever runs meanwhile may close, open
        // anew or delete this player: then this open is over and touches
        // nothing of it.
        QEventLoop loop;
        Opening opening{&loop};
        opening_ = &opening;
        QTimer limit;
        limit.setSingleShot(true);
        limit.setTimerType(Qt::PreciseTimer); // not up to 5 % before the limit
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        limit.start(int(qMax<qint64>(0, deadline.remainingTime())));
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (opening.abandoned)
            return OpenResult::NoAnswer;
        opening_ = nullptr;
        result = thread->result();
    }
    if (result != OpenResult::Opened) {
        close();
        return result.value_or(OpenResult::NoAnswer);
    }
    open_ = true;
    hasPicture_ = thread->hasPicture();
    placeView();
    return OpenResult::Opened;
}

// The decoding thread has opened the clip, or could not: open's loop ends;
// a clip that no longer opens for play is closed.
void Player::opened(DecodeThread *thread)
{
    if (decoder_.get() != thread)
        return;
    if (opening_) {
        opening_->loop->quit();
        return;
    }
    if (thread->result() != OpenResult::Opened)
        close();
}

void Player::play()
{
    assertThread();
    if (!open_ || playing_)
        return;
    if (ended_) {
        ended_ = false;
        stoodUs_ = 0;
    }
    if (!decoder_)
        load(stoodUs_, QDeadlineTimer(openLimitMs));
    playing_ = true;
    decoder_->play(stoodUs_);
    tick();
}

void Player::stop()
{
    assertThread();
    if (!open_)
        return;
    // Stopping keeps the position and the last picture; play goes on from there.
    stoodUs_ = position();
    playing_ = false;
    unload();
}

qint64 Player::position() const
{
    return playing_ && decoder_ ? decoder_->position() : stoodUs_;
}

// Shows the picture that is due, notices the end and sleeps until the next
// picture; without one, the decoding thread tells when there is more.
void Player::tick()
{
    assertThread();
    if (!playing_ || !decoder_)
        return;
    const DecodeThread::Due due = decoder_->takeDue();
    // A picture made without a view (none yet) leaves the one shown.
    if (due.picture && !due.picture->isNull()) {
        shown_ = *due.picture;
        present();
    }
    if (due.endUs && due.nowUs >= *due.endUs) {
        end(*due.endUs);
        return;
    }
    const std::optional<qint64> wakeUs = due.nextUs ? due.nextUs : due.endUs;
    if (wakeUs)
        timer_.start(int(qMax<qint64>(0, (*wakeUs - due.nowUs + 999) / 1000)));
    else
        timer_.stop();
}

// The end: the last picture stays, the sound has run out by itself.
void Player::end(qint64 endUs)
{
    ended_ = true;
    playing_ = false;
    stoodUs_ = endUs;
    unload();
    // Told from the event loop: the end may come within play itself, and the
    // handler may close or open clips.
    if (onEnd_)
        QMetaObject::invokeMethod(
            &timer_,
            [this] {
                if (ended_ && onEnd_)
                    onEnd_();
            },
            Qt::QueuedConnection);
}

void Player::present()
{
    if (!view_ || shown_.isNull() || rect_.width() < 1 || rect_.height() < 1)
        return;
    // The view moved to a screen of another scale since: the next pictures
    // are made for it.
    if (view_->pixels() != pixels_ || view_->devicePixelRatioF() != ratio_)
        handTarget();
    view_->show(shown_);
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

void Player::setDisplayName(const QString &name)
{
    assertThread();
    displayName_ = name;
    if (view_)
        view_->setAccessibleName(name);
}

// Puts the picture of the open clip into the display rectangle. A child widget
// without a layout keeps its place when the window is resized.
void Player::placeView()
{
    if (!open_ || !hasPicture_)
        return;
    if (view_ && view_->parentWidget() != display_)
        delete view_;
    if (display_ && !view_) {
        view_ = new View(display_);
        view_->setAccessibleName(displayName_);
        // A hidden window's clip shows the ground until its next picture:
        // the last one is not kept for it.
        view_->setOnLetGo([this] { shown_ = QImage(); });
    }
    if (view_) {
        view_->setGeometry(rect_);
        view_->QWidget::show();
    }
    handTarget();
    if (view_ && !view_->hasPicture())
        present();
}

// Hands the view's size in the screen's pixels to the decoding thread, which
// makes the next pictures at it; a picture made before is painted scaled.
void Player::handTarget()
{
    const bool shown = view_ && rect_.width() >= 1 && rect_.height() >= 1;
    pixels_ = shown ? view_->pixels() : QSize();
    ratio_ = shown ? view_->devicePixelRatioF() : 1;
    if (decoder_)
        decoder_->setTarget(pixels_, ratio_);
}

} // namespace clip
