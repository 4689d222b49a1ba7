// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/media.h"
#include "toolkit/services.h"
#include "toolkit/palette.h"
#include "toolkit/clip_module.h"
#include "toolkit/qt_clip_module.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLibrary>
#include <QTimer>
#include <QRandomGenerator>
#include <QWidget>
#include <QtEndian>

#include <map>

namespace {
// Supports tests on the real clip player: it loads clip modules, builds small AVI files in memory
// and checks what a window shows. Modules live in one process-wide map that clipModuleOf fills on
// first request and that is emptied when the application object ends. mjpegAvi nests le16, le32,
// chunk and list from the inside out, because every RIFF size must be known before its content is
// wrapped. playIn starts a player in a window, and shot with anyPixelOtherThanGround then tells
// whether a picture appeared.
std::map<QString, std::unique_ptr<tk::ClipModule>> &clipModules()
{
    static std::map<QString, std::unique_ptr<tk::ClipModule>> modules;
    return modules;
}
} // namespace

tk::ClipModule &clipModuleOf(const QString &path)
{
    auto &module = clipModules()[path];
    if (!module) {
        // The lookup above has already inserted an empty entry, so the size is 1 for the first
        // path and the cleanup is registered then; a second path makes it 2 and adds none.
        if (clipModules().size() == 1)
            qAddPostRoutine([] { clipModules().clear(); });
        module = std::make_unique<tk::ClipModule>(path);
    }
    return *module;
}

clip::watch::Functions clipWatchOf(const QString &path)
{
    QLibrary library(path);
    // The pointers outlive the local QLibrary, whose destructor does not unload the library.
    const auto get = reinterpret_cast<clip::watch::GetFunction>(library.resolve(clip::watch::symbol));
    return get ? get() : clip::watch::Functions{nullptr, nullptr, nullptr};
}

qint64 decodedLengthMs(tk::ClipModule &module, const QString &name)
{
    tk::clip::Module *clips = module.module();
    if (!clips)
        return -1;
    const std::unique_ptr<tk::clip::SoundPlayer> player = clips->createSoundPlayer();
    qint64 length = -2;
    QEventLoop loop;
    // Bounds the wait to 20 seconds; if the callback has not come by then, the loop quits with
    // length still -2.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    player->load(QFile::encodeName(name), [&](qint64 ms) {
        length = ms;
        loop.quit();
    });
    loop.exec();
    return length;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure too.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(seed);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

QByteArray le32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    // The explicit length keeps zero bytes: le32(16) is 10 00 00 00 in hex.
    return QByteArray(b, 4);
}

QByteArray le16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    return QByteArray(b, 2);
}

QByteArray chunk(const QByteArray &id, const QByteArray &data)
{
    // The size field leaves out the pad byte that keeps chunks on even offsets: 5 data bytes give
    // size 5 but 8 + 5 + 1 = 14 bytes in all.
    QByteArray out = id + le32(quint32(data.size())) + data;
    if (data.size() & 1)
        out += '\0';
    return out;
}

QByteArray list(const QByteArray &type, const QByteArray &body)
{
    return chunk("LIST", type + body);
}

QByteArray mjpegAvi(const QList<QImage> &pictures, int fps, QSize claimed)
{
    // The default QSize is empty and falls back to the first picture, so the list must not be
    // empty.
    if (claimed.isEmpty())
        claimed = pictures.first().size();
    const quint32 w = quint32(claimed.width());
    const quint32 h = quint32(claimed.height());
    const quint32 n = quint32(pictures.size());

    QByteArray avih;
    // The first value is microseconds per frame: 25 fps gives 40000. fps must not be zero.
    for (quint32 v : {1000000u / quint32(fps), 0u, 0u, 0x10u /* has index */, n, 0u, 1u, 0u, w, h, 0u, 0u, 0u, 0u})
        avih += le32(v);
    QByteArray strh = QByteArray("vids") + "MJPG" + le32(0) + le16(0) + le16(0);
    for (quint32 v : {0u, 1u, quint32(fps), 0u, n, 0u, 0xFFFFFFFFu, 0u})
        strh += le32(v);
    strh += le16(0) + le16(0) + le16(quint16(w)) + le16(quint16(h));
    // The leading 40 is the byte length of this whole block.
    QByteArray strf = le32(40) + le32(w) + le32(h) + le16(1) + le16(24) + "MJPG" + le32(w * h * 3) + le32(0) + le32(0)
        + le32(0) + le32(0);

    QByteArray frames, index;
    for (const QImage &picture : pictures) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "JPG", 95);
        // Must come before the frame is appended, since the offset is counted from the "movi"
        // type: the first frame is at 4, and after a 101-byte JPEG (110 bytes as a chunk) the next
        // is at 114.
        index += QByteArray("00dc") + le32(0x10 /* key frame */) + le32(quint32(4 + frames.size()))
            + le32(quint32(jpeg.size()));
        frames += chunk("00dc", jpeg);
    }

    const QByteArray body = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)))
        + list("movi", frames) + chunk("idx1", index);
    return chunk("RIFF", "AVI " + body);
}

std::unique_ptr<QWidget> darkWindow(QSize size)
{
    auto window = std::make_unique<QWidget>();
    tk::setGround(window.get(), kGround);
    window->resize(size);
    window->show();
    return window;
}

QImage shot(QWidget &window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

bool anyPixelOtherThanGround(const QImage &image, const QRect &rect)
{
    // QRect's bottom and right are inclusive. A 100 by 100 rectangle takes 625 samples, and a mark
    // thinner than four pixels can slip between them.
    for (int y = rect.top(); y <= rect.bottom(); y += 4)
        for (int x = rect.left(); x <= rect.right(); x += 4)
            if (image.pixel(x, y) != kGround.rgb())
                return true;
    return false;
}

void playIn(tk::MediaPlayer &player, QWidget &window, const QRect &rect)
{
    player.setDisplay(&window);
    player.setDisplayRect(rect);
    player.play();
}
