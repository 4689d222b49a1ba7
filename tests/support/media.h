// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the tests on the real clip player and sound: files written and
// read, a window on the cut-scenes' dark ground, what shows in it.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include "clip/watch.h"

#include <memory>

class QWidget;
namespace tk {
class ClipModule;
class MediaPlayer;
} // namespace tk

// The clip module at that path, one for the whole test process, as the game
// has one for its whole run: Qt Multimedia's sound backend belongs to the
// thread that first asked it for the devices, the module's audio thread, and
// would stop answering once a module ended midway took that thread along. It
// ends with the application object.
tk::ClipModule &clipModuleOf(const QString &path);

// The clip module's export for its tests, from the module at that path;
// null functions when it cannot be loaded.
clip::watch::Functions clipWatchOf(const QString &path);

// The length in ms of the named sound as the module's sound player decodes
// it, which it tells as it loads (-1: it cannot play, or there is no
// module); -2 without an answer in time.
qint64 decodedLengthMs(tk::ClipModule &module, const QString &name);

// The ground of the cut-scene windows.
inline const QColor kGround(45, 45, 45);

// How long a test waits for a clip's first picture on a busy machine.
constexpr int kFrameWaitMs = 10000;

bool writeFile(const QString &path, const QByteArray &bytes);
// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);
// Bytes of a seeded random draw: no file format would take them.
QByteArray randomBytes(qsizetype size, quint32 seed);

// Little-endian numbers, RIFF chunks and lists.
QByteArray le32(quint32 v);
QByteArray le16(quint16 v);
QByteArray chunk(const QByteArray &id, const QByteArray &data);
QByteArray list(const QByteArray &type, const QByteArray &body);
// A Motion JPEG AVI without sound, one JPEG per picture, so a test knows
// every frame it will see. Its headers claim the pictures' size, or claimed.
QByteArray mjpegAvi(const QList<QImage> &pictures, int fps, QSize claimed = {});

// A shown window on the dark ground of the cut-scene windows.
std::unique_ptr<QWidget> darkWindow(QSize size);
// What the window shows, in 32-bit RGB.
QImage shot(QWidget &window);
// A pixel of every fourth row and column in the rectangle is not the ground.
bool anyPixelOtherThanGround(const QImage &image, const QRect &rect);

// Gives an opened player the window and the rectangle and plays.
void playIn(tk::MediaPlayer &player, QWidget &window, const QRect &rect);
