// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_sound.h"

#include "toolkit/clip_module.h"
#include "toolkit/qt_media.h"

#include <QEventLoop>
#include <QFile>
#include <QThread>

namespace tk {

namespace {
// How often the GUI thread looks at a load in progress or a device that may
// have failed: cheap, and only while there is something to look at.
constexpr int pollMs = 10;
} // namespace

QtSound::QtSound(QString modulePath) : modulePath_(std::move(modulePath)), owner_(QThread::currentThread())
{
    poll_.setInterval(pollMs);
    QObject::connect(&poll_, &QTimer::timeout, [this] {
        advance();
        if (waiting_ && stage_ == Stage::Idle && (!player_ || player_->failed()))
            stop();
        if (!waiting_ && stage_ == Stage::Idle)
            poll_.stop();
    });
    end_.setSingleShot(true);
    QObject::connect(&end_, &QTimer::timeout, [this] { stop(); });
}

QtSound::QtSound() : QtSound(defaultClipModule()) {}

QtSound::~QtSound()
{
    stop();
}

bool QtSound::playing() const
{
    Q_ASSERT(QThread::currentThread() == owner_);
    return player_ && player_->playing();
}

bool QtSound::start(const QString &name, bool loop)
{
    Q_ASSERT(QThread::currentThread() == owner_);
    stop();
    lastLengthMs_ = -1;
    if (name.isEmpty())
        return false;
    name_ = name;
    loop_ = loop;
    stage_ = Stage::Module;
    giveUp_.setRemainingTime(longestLoadMs);
    prepareClipModule(modulePath_);
    advance();
    if (stage_ != Stage::Idle)
        poll_.start();
    return stage_ != Stage::Idle || lastLengthMs_ > 0;
}

void QtSound::advance()
{
    Q_ASSERT(QThread::currentThread() == owner_);
    if (stage_ == Stage::Module) {
        if (!clipModuleReady(modulePath_)) {
            if (giveUp_.hasExpired())
                loaded(-1);
            return;
        }
        if (!player_)
            player_ = createModuleSoundPlayer(modulePath_); // loaded: no wait
        if (!player_) {
            loaded(-1);
            return;
        }
        // Relative to the current folder, by the name the file system has.
        player_->load(QFile::encodeName(name_));
        stage_ = Stage::Decode;
    }
    if (stage_ == Stage::Decode) {
        const qint64 length = player_->lengthMs();
        if (length != clip::SoundPlayer::decoding)
            loaded(length);
        else if (giveUp_.hasExpired())
            loaded(-1); // abandons the decode
    }
}

void QtSound::loaded(qint64 lengthMs)
{
    stage_ = Stage::Idle;
    lastLengthMs_ = lengthMs > 0 ? lengthMs : -1;
    if (lastLengthMs_ < 0) {
        if (player_)
            player_->stop();
        if (waiting_) // nothing to hear: the wait ends
            stop();
        return;
    }
    player_->play(loop_);
    // The windows take no input until the sound has been heard: its decoded
    // length and an allowance, however late the sound server starts it. A
    // sound without a device ends the wait as soon as the audio thread knows.
    if (waiting_)
        end_.start(int(lastLengthMs_ + endAllowanceMs));
}

void QtSound::playSync(const QString &name)
{
    Q_ASSERT(QThread::currentThread() == owner_);
    if (!start(name, false))
        return;
    // Waits, without user input, for the decode and then for the sound; the
    // poll watches both and a failed device.
    QEventLoop loop;
    waiting_ = &loop;
    poll_.start();
    if (stage_ == Stage::Idle) // decoded already
        end_.start(int(lastLengthMs_ + endAllowanceMs));
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A sound started meanwhile (by a timer's handler) has ended this one.
    if (waiting_ == &loop)
        waiting_ = nullptr;
}

void QtSound::playLoop(const QString &name)
{
    start(name, true);
}

void QtSound::stop()
{
    Q_ASSERT(QThread::currentThread() == owner_);
    stage_ = Stage::Idle;
    poll_.stop();
    end_.stop();
    if (player_)
        player_->stop();
    if (waiting_) {
        waiting_->quit();
        waiting_ = nullptr;
    }
}

} // namespace tk
