// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/widgets.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>

namespace tk {

QFont sansFont(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont monoFont(int pixelSize, bool bold, bool italic)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

void setGround(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QPixmap loadPicture(const QString &resource, bool transparent)
{
    const QString key = resource + (transparent ? u'+' : u'-');
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    // The format comes from the name: detecting it would load every image
    // plugin Qt has.
    QImageReader reader(resource, QFileInfo(resource).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (transparent && !image.isNull()) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = image.pixel(0, image.height() - 1);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (line[x] == key)
                    line[x] = qRgba(0, 0, 0, 0);
        }
    }
    const QPixmap pixmap = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon gameIcon()
{
    return QIcon(loadPicture(QStringLiteral(":/assets/icon.xpm"), false));
}

namespace {

class GlyphEngine : public QIconEngine {
public:
    GlyphEngine(QString resource, bool transparent) : resource_(std::move(resource)), transparent_(transparent) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        QPixmap glyph = loadPicture(resource_, transparent_);
        if (!glyph.isNull() && glyph.size() != size && !size.isEmpty())
            glyph = glyph.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (mode != QIcon::Normal) {
            QStyleOption option;
            glyph = QApplication::style()->generatedIconPixmap(mode, glyph, &option);
        }
        return glyph;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine *clone() const override { return new GlyphEngine(resource_, transparent_); }

private:
    QString resource_;
    bool transparent_;
};

} // namespace

QIcon glyphIcon(const QString &resource, bool transparent)
{
    return QIcon(new GlyphEngine(resource, transparent));
}

Picture::Picture(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_NoSystemBackground);
}

void Picture::setPicture(const QString &resource, bool transparent, Fit fit)
{
    resource_ = resource;
    transparent_ = transparent;
    fit_ = fit;
    pixmap_ = QPixmap();
    update();
}

void Picture::paintEvent(QPaintEvent *)
{
    if (pixmap_.isNull() && !resource_.isEmpty())
        pixmap_ = loadPicture(resource_, transparent_);
    QPainter painter(this);
    if (fit_ == Stretch)
        painter.drawPixmap(rect(), pixmap_);
    else
        painter.drawPixmap(0, 0, pixmap_);
}

void Picture::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
        onClick();
}

Gauge::Gauge(QWidget *parent) : QProgressBar(parent)
{
    setTextVisible(false);
    setMinimum(0);
    // QProgressBar skips repaints for steps its own drawing would not show;
    // this bar shows every step.
    connect(this, &QProgressBar::valueChanged, this, [this] { update(); });
}

void Gauge::setColours(const QColor &fill, const QColor &back)
{
    fill_ = fill;
    back_ = back;
    update();
}

void Gauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), back_);
    const int span = maximum() - minimum();
    if (span > 0) {
        const int filled = static_cast<int>(int64_t{width()} * (value() - minimum()) / span);
        painter.fillRect(0, 0, filled, height(), fill_);
    }
}

SpeedButton::SpeedButton(QWidget *parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

} // namespace tk
