// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Helpers of the tests on the real clip player and sound: files written and
// read, a window on the cut-scenes' dark ground, what shows in it.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class QWidget;
namespace tk {
class MediaPlayer;
}

// The ground of the cut-scene windows.
inline const QColor kGround(45, 45, 45);

// How long a test waits for a clip's first picture on a busy machine.
constexpr int kFrameWaitMs = 10000;

bool writeFile(const QString &path, const QByteArray &bytes);
// The file's bytes; empty when it cannot be read.
QByteArray readFile(const QString &path);
// Bytes of a seeded random draw: no file format would take them.
QByteArray randomBytes(qsizetype size, quint32 seed);

// A shown window on the dark ground of the cut-scene windows.
std::unique_ptr<QWidget> darkWindow(QSize size);
// What the window shows, in 32-bit RGB.
QImage shot(QWidget &window);
// A pixel of every fourth row and column in the rectangle is not the ground.
bool anyPixelOtherThanGround(const QImage &image, const QRect &rect);

// Gives an opened player the window and the rectangle and plays.
void playIn(tk::MediaPlayer &player, QWidget &window, const QRect &rect);
