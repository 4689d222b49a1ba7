// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_sound.h"

#include "toolkit/clip_module.h"
#include "toolkit/qt_media.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

namespace tk {

QtSound::QtSound(QString modulePath) : modulePath_(std::move(modulePath)), owner_(QThread::currentThread()) {}

QtSound::QtSound() : QtSound(defaultClipModule()) {}

QtSound::~QtSound()
{
    stop();
}

bool QtSound::load(const QString &name)
{
    Q_ASSERT(QThread::currentThread() == owner_);
    lastLengthMs_ = -1;
    if (name.isEmpty())
        return false;
    if (!player_)
        player_ = createModuleSoundPlayer(modulePath_);
    if (!player_)
        return false;
    // Relative to the current folder, by the name the file system has.
    lastLengthMs_ = player_->load(QFile::encodeName(name));
    return lastLengthMs_ > 0;
}

void QtSound::playSync(const QString &name)
{
    Q_ASSERT(QThread::currentThread() == owner_);
    stop();
    if (!load(name))
        return;
    player_->play(false);

    // The windows take no input until the sound has been heard: its decoded
    // length and an allowance, however late the sound server starts it. A
    // sound without a device ends the wait as soon as the audio thread knows.
    QEventLoop loop;
    QTimer::singleShot(int(lastLengthMs_ + endAllowanceMs), &loop, &QEventLoop::quit);
    QTimer failure;
    QObject::connect(&failure, &QTimer::timeout, &loop, [&] {
        if (player_->failed())
            loop.quit();
    });
    failure.start(20);
    waiting_ = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A sound started meanwhile (by a timer's handler) has ended this one.
    if (waiting_ == &loop)
        waiting_ = nullptr;
}

void QtSound::playLoop(const QString &name)
{
    Q_ASSERT(QThread::currentThread() == owner_);
    stop();
    if (load(name))
        player_->play(true);
}

void QtSound::stop()
{
    Q_ASSERT(QThread::currentThread() == owner_);
    if (player_)
        player_->stop();
    if (waiting_) {
        waiting_->quit();
        waiting_ = nullptr;
    }
}

} // namespace tk
