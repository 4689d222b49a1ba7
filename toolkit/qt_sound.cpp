// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_sound.h"

#include <QAudioDevice>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QTimer>
#include <QUrl>
#include <QtEndian>

namespace tk {

QtSound::QtSound() = default;

QtSound::~QtSound()
{
    stop();
}

QString QtSound::playable(const QString &name)
{
    if (name.isEmpty() || QMediaDevices::audioOutputs().isEmpty())
        return {};
    const QFileInfo info(QDir::current().absoluteFilePath(name));
    if (!info.isFile() || !info.isReadable())
        return {};
    return info.absoluteFilePath();
}

qint64 QtSound::wavLengthMs(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return -1;

    quint32 byteRate = 0;
    for (;;) {
        const QByteArray head = file.read(8);
        if (head.size() < 8)
            return -1;
        const QByteArray id = head.left(4);
        const quint32 size = qFromLittleEndian<quint32>(head.constData() + 4);
        if (id == "fmt ") {
            const QByteArray fmt = file.read(qMin<quint32>(size, 16));
            if (fmt.size() < 16)
                return -1;
            byteRate = qFromLittleEndian<quint32>(fmt.constData() + 8);
            if (!file.seek(file.pos() - fmt.size() + size + (size & 1)))
                return -1;
        } else if (id == "data") {
            if (byteRate == 0)
                return -1;
            // Writers that stream may leave a wrong size: trust only the bytes present.
            const qint64 bytes = qMin<qint64>(size, file.size() - file.pos());
            return bytes * 1000 / byteRate;
        } else if (!file.seek(file.pos() + size + (size & 1))) {
            return -1;
        }
    }
}

QSoundEffect &QtSound::start(const QString &path, int loops)
{
    effect_ = std::make_unique<QSoundEffect>();
    effect_->setSource(QUrl::fromLocalFile(path));
    effect_->setLoopCount(loops);
    effect_->play();
    return *effect_;
}

void QtSound::playSync(const QString &name)
{
    stop();
    const QString path = playable(name);
    if (path.isEmpty())
        return;
    const qint64 length = wavLengthMs(path);
    if (length < 0)
        return;
    QSoundEffect &effect = start(path, 1);

    // Wait for the end while the windows take no input. The end is timed from
    // the sound's length once it has loaded: the effect's own report comes
    // only when the sound system's buffer has drained, well after the sound
    // was heard, and on a first sound it may come too early. The effect is
    // left to finish by itself. A sound that fails to load, or a load that
    // never ends, ends the wait too.
    QEventLoop loop;
    bool ended = false;
    QTimer heard;
    heard.setSingleShot(true);
    QObject::connect(&heard, &QTimer::timeout, &loop, &QEventLoop::quit);
    auto settle = [&] {
        if (effect.status() == QSoundEffect::Error) {
            ended = true;
            loop.quit();
        } else if (effect.status() == QSoundEffect::Ready && !heard.isActive()) {
            heard.start(int(qMin<qint64>(length + endAllowanceMs, INT_MAX)));
        }
    };
    QObject::connect(&effect, &QSoundEffect::statusChanged, &loop, settle);
    QTimer::singleShot(int(qMin<qint64>(length + syncMarginMs, INT_MAX)), &loop, &QEventLoop::quit);
    settle();
    if (ended)
        return;
    waiting_ = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A sound started meanwhile (by a timer's handler) has ended this one.
    if (waiting_ == &loop)
        waiting_ = nullptr;
}

void QtSound::playLoop(const QString &name)
{
    stop();
    const QString path = playable(name);
    if (!path.isEmpty())
        start(path, QSoundEffect::Infinite);
}

void QtSound::stop()
{
    effect_.reset();
    if (waiting_) {
        waiting_->quit();
        waiting_ = nullptr;
    }
}

} // namespace tk
