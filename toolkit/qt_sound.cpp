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

void QtSound::playSync(const QString &name)
{
    stop();
    const QString path = playable(name);
    if (path.isEmpty())
        return;
    const qint64 length = wavLengthMs(path);
    if (length < 0)
        return;

    effect_.setSource(QUrl::fromLocalFile(path));
    effect_.setLoopCount(1);
    effect_.play();

    // Play to the end while the windows take no input. A sound that fails to
    // load, or one whose end never comes, ends the wait.
    QEventLoop loop;
    auto settle = [&] {
        if (!effect_.isPlaying() || effect_.status() == QSoundEffect::Error)
            loop.quit();
    };
    QObject::connect(&effect_, &QSoundEffect::playingChanged, &loop, settle);
    QObject::connect(&effect_, &QSoundEffect::statusChanged, &loop, settle);
    QTimer::singleShot(int(qMin<qint64>(length + syncMarginMs, INT_MAX)), &loop,
                       &QEventLoop::quit);
    if (effect_.isPlaying() && effect_.status() != QSoundEffect::Error) {
        waiting_ = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        // A sound started meanwhile (a timer's handler) has ended this one.
        if (waiting_ != &loop)
            return;
        waiting_ = nullptr;
    }
    effect_.stop();
}

void QtSound::playLoop(const QString &name)
{
    stop();
    const QString path = playable(name);
    if (path.isEmpty())
        return;
    effect_.setSource(QUrl::fromLocalFile(path));
    effect_.setLoopCount(QSoundEffect::Infinite);
    effect_.play();
}

void QtSound::stop()
{
    effect_.stop();
    if (waiting_) {
        waiting_->quit();
        waiting_ = nullptr;
    }
}

} // namespace tk
