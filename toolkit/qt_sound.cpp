// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_sound.h"

#include "toolkit/clip_module.h"
#include "toolkit/qt_clip_module.h"

#include <QEventLoop>
#include <QFile>
#include <QThread>

namespace tk {

QtSound::QtSound(ClipModule &module) : module_(module), owner_(QThread::currentThread())
{
    giveUp_.setSingleShot(true);
    QObject::connect(&giveUp_, &QTimer::timeout, &told_, [this] {
        if (player_)
            player_->stop(); // abandons the decode
        loaded(-1);
    });
    end_.setSingleShot(true);
    // The wait ends; the sound plays out to its last sample by itself, and
    // its stream goes once the server has played it.
    QObject::connect(&end_, &QTimer::timeout, &told_, [this] { endWait(); });
}

QtSound::~QtSound()
{
    stop();
}

bool QtSound::start(const QString &name, bool loop)
{
    Q_ASSERT(QThread::currentThread() == owner_);
    stop();
    lastLengthMs_ = -1;
    if (name.isEmpty())
        return false;
    loop_ = loop;
    loading_ = true;
    const quint64 sound = ++started_;
    giveUp_.start(longestLoadMs);
    // Relative to the current folder, by the name the file system has.
    module_.whenLoaded(&told_, [this, sound, path = QFile::encodeName(name)](clip::Module *module) {
        if (loading_ && sound == started_)
            decode(module, path);
    });
    return true;
}

void QtSound::decode(clip::Module *module, const QByteArray &path)
{
    if (!module)
        return loaded(-1);
    if (!player_) {
        player_ = module->createSoundPlayer();
        // A sound without a device ends the wait as soon as the audio thread
        // knows.
        player_->setOnFailed([this] {
            if (waiting_)
                stop();
        });
    }
    player_->load(path, [this](qint64 lengthMs) { loaded(lengthMs); });
}

void QtSound::loaded(qint64 lengthMs)
{
    loading_ = false;
    giveUp_.stop();
    lastLengthMs_ = lengthMs > 0 ? lengthMs : -1;
    if (lastLengthMs_ < 0) {
        if (waiting_) // nothing to hear: the wait ends
            stop();
        return;
    }
    player_->play(loop_);
    // The windows take no input until the sound has been heard: its decoded
    // length and an allowance, however late the sound server starts it.
    if (waiting_)
        end_.start(int(lastLengthMs_ + endAllowanceMs));
}

void QtSound::playSync(const QString &name)
{
    Q_ASSERT(QThread::currentThread() == owner_);
    if (!start(name, false))
        return;
    // Waits, without user input, for the module, the decode and then the
    // sound; each tells its end.
    QEventLoop loop;
    waiting_ = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A sound started meanwhile (by a timer's handler) has ended this one.
    if (waiting_ == &loop)
        waiting_ = nullptr;
}

void QtSound::endWait()
{
    if (waiting_) {
        waiting_->quit();
        waiting_ = nullptr;
    }
}

void QtSound::playLoop(const QString &name)
{
    start(name, true);
}

void QtSound::stop()
{
    Q_ASSERT(QThread::currentThread() == owner_);
    loading_ = false;
    giveUp_.stop();
    end_.stop();
    if (player_)
        player_->stop();
    endWait();
}

} // namespace tk
