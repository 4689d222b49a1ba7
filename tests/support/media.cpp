// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/media.h"
#include "toolkit/services.h"
#include "toolkit/palette.h"

#include <QFile>
#include <QRandomGenerator>
#include <QWidget>

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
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
