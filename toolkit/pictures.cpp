// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/pictures.h"
#include "toolkit/accessible.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIconEngine>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <memory>

namespace tk {

namespace {

// The name of a picture's drawing at twice the size: "name@2x.png" beside it,
// whatever the picture's own format.
QString twiceTheSize(const QString &resource)
{
    const QFileInfo info(resource);
    return info.path() + u'/' + info.completeBaseName() + QStringLiteral("@2x.png");
}

// The file a picture is read from at a device pixel ratio.
QString pictureFile(const QString &resource, qreal ratio)
{
    if (ratio > 1) {
        QString twice = twiceTheSize(resource);
        if (QFileInfo::exists(twice))
            return twice;
    }
    return resource;
}

QString cacheKey(const QString &file, bool transparent)
{
    return file + (transparent ? u'+' : u'-');
}

// The picture at one byte a pixel with its colours in a table, when it has
// no more than 256 of them (the game's drawings have a dozen at most); a
// null image otherwise. A level's picture so costs a quarter of its 32-bit
// form for as long as its window shows it, and it is drawn pixel for pixel
// the same: the painter looks the colours up as it goes, only where it
// paints.
QImage withColourTable(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    QImage indexed(image.size(), QImage::Format_Indexed8);
    if (image.isNull() || indexed.isNull())
        return {};
    QList<QRgb> table;
    QHash<QRgb, uchar> index;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        uchar *out = indexed.scanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // Drawings come in runs of one colour.
            if (x > 0 && line[x] == line[x - 1]) {
                out[x] = out[x - 1];
                continue;
            }
            auto found = index.constFind(line[x]);
            if (found == index.cend()) {
                if (table.size() == 256)
                    return {};
                found = index.insert(line[x], uchar(table.size()));
                table.push_back(line[x]);
            }
            out[x] = *found;
        }
    }
    indexed.setColorTable(table);
    indexed.setDevicePixelRatio(picture.devicePixelRatio());
    return indexed;
}

// Every pixel of the colour key see-through.
void makeTransparent(QImage &image, QRgb key)
{
    if (image.format() == QImage::Format_Indexed8) {
        QList<QRgb> table = image.colorTable();
        std::replace(table.begin(), table.end(), key, qRgba(0, 0, 0, 0));
        image.setColorTable(table);
        return;
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        std::replace(line, line + image.width(), key, qRgba(0, 0, 0, 0));
    }
}

} // namespace

QPixmap loadPicture(const QString &resource, bool transparent, qreal ratio)
{
    const QString file = pictureFile(resource, ratio);
    const QString key = cacheKey(file, transparent);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    // The format comes from the name: detecting it would load every image
    // plugin Qt has.
    QImageReader reader(file, QFileInfo(file).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (file != resource)
        image.setDevicePixelRatio(2);
    if (image.isNull())
        return {};
    if (image.format() != QImage::Format_Indexed8)
        if (QImage indexed = withColourTable(image); !indexed.isNull())
            image = std::move(indexed);
    if (transparent)
        makeTransparent(image, image.pixel(0, image.height() - 1));
    // A picture with a table is kept as it is: the conversion to the
    // screen's format would undo it.
    const Qt::ImageConversionFlags keep
        = image.format() == QImage::Format_Indexed8 ? Qt::NoFormatConversion : Qt::AutoColor;
    QPixmap pixmap = QPixmap::fromImage(std::move(image), keep);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

namespace {

// A drawing of flat rectangles on a grid, as the icon's SVG is made: each
// rectangle in its own fill or its group's, painted in the order written.
struct Drawing {
    struct Shape {
        QRectF rect;
        QColor colour;
    };
    QSizeF grid;
    QList<Shape> shapes;
};

// The drawing of an SVG made of <rect> elements (in <g> groups that give
// their fill); anything else in it is not drawn. The grid is its viewBox. An empty drawing where
// the file cannot be read.
Drawing readDrawing(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Drawing drawing;
    QXmlStreamReader xml(&file);
    QStringList fills; // of the open elements, innermost last
    const auto number = [](const QXmlStreamAttributes &a, const char *name) {
        return a.value(QLatin1String(name)).toDouble(); // 0 where it is not given
    };
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            fills.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        // A fill is inherited from the group; SVG's own default is black.
        fills.append(a.hasAttribute(QLatin1String("fill"))
                         ? a.value(QLatin1String("fill")).toString()
                         : (fills.isEmpty() ? QStringLiteral("black") : fills.last()));
        if (xml.name() == u"svg") {
            const QStringList box = a.value(QLatin1String("viewBox")).toString().split(u' ', Qt::SkipEmptyParts);
            drawing.grid = box.size() == 4 ? QSizeF(box[2].toDouble(), box[3].toDouble())
                                           : QSizeF(number(a, "width"), number(a, "height"));
        } else if (xml.name() == u"rect" && QColor::isValidColorName(fills.last())) { // not fill="none"
            drawing.shapes.append(Drawing::Shape{
                QRectF(number(a, "x"), number(a, "y"), number(a, "width"), number(a, "height")), QColor(fills.last())});
        }
    }
    if (xml.hasError() || drawing.grid.isEmpty())
        return {};
    return drawing;
}

// The drawing at a size in pixels. A pixel is a shape's where its centre
// lies in the shape, its left and top edge included: every edge falls on a
// pixel's border, so nothing is blended, at any size.
QImage drawn(const Drawing &drawing, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull() || drawing.grid.isEmpty())
        return {};
    image.fill(Qt::transparent);
    const double sx = size.width() / drawing.grid.width();
    const double sy = size.height() / drawing.grid.height();
    // The first pixel whose centre lies at or beyond the edge.
    const auto from = [](double edge) { return static_cast<int>(std::ceil(edge - 0.5)); };
    QPainter painter(&image);
    for (const Drawing::Shape &shape : drawing.shapes) {
        const int left = from(shape.rect.left() * sx);
        const int top = from(shape.rect.top() * sy);
        painter.fillRect(QRect(left, top, from(shape.rect.right() * sx) - left, from(shape.rect.bottom() * sy) - top),
                         shape.colour);
    }
    return image;
}

// An icon drawn from its drawing at each size it is asked for. The drawing
// is read once, when first drawn, and shared by the icon's copies; the
// pictures are not kept, as each costs only a few fills.
class DrawingEngine : public QIconEngine {
public:
    DrawingEngine(QString resource, QList<QSize> sizes)
        : resource_(std::move(resource)), sizes_(std::move(sizes)), drawing_(std::make_shared<Drawing>())
    {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device()->devicePixelRatio();
        painter->drawPixmap(rect, pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        if (drawing_->grid.isEmpty())
            *drawing_ = readDrawing(resource_);
        QPixmap picture = QPixmap::fromImage(drawn(*drawing_, size));
        if (mode != QIcon::Normal && !picture.isNull()) {
            QStyleOption option;
            picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
        }
        return picture;
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return sizes_; }
    QIconEngine *clone() const override { return new DrawingEngine(*this); }

private:
    QString resource_;
    QList<QSize> sizes_;
    std::shared_ptr<Drawing> drawing_;
};

} // namespace

QIcon gameIcon()
{
    // The sizes desktops show a window's icon at: its title bar, task bar
    // and window switcher take the one nearest their own, drawn at the
    // screen's density.
    return QIcon(new DrawingEngine(QStringLiteral(":/assets/icon.svg"),
                                   {QSize(16, 16), QSize(32, 32), QSize(48, 48), QSize(64, 64)}));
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
        // Asked for more pixels than the glyph has (a dense screen): its
        // drawing at twice the size.
        if (!glyph.isNull() && size.width() > glyph.width())
            glyph = loadPicture(resource_, transparent_, 2);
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
    installAccessibleFactory();
    setAttribute(Qt::WA_NoSystemBackground);
    // Nothing to type or press here; a click is the mouse's.
    setFocusPolicy(Qt::NoFocus);
}

void Picture::setPicture(const QString &resource, bool transparent, Fit fit)
{
    resource_ = resource;
    transparent_ = transparent;
    fit_ = fit;
    pixmap_ = QPixmap();
    update();
}

void Picture::release()
{
    if (pixmap_.isNull())
        return;
    QPixmapCache::remove(cacheKey(pictureFile(resource_, ratio_), transparent_));
    pixmap_ = QPixmap();
}

void Picture::paintEvent(QPaintEvent *)
{
    // Chosen again when the window has moved to a screen of another density.
    const qreal ratio = devicePixelRatioF();
    if ((pixmap_.isNull() || ratio != ratio_) && !resource_.isEmpty()) {
        pixmap_ = loadPicture(resource_, transparent_, ratio);
        ratio_ = ratio;
    }
    QPainter painter(this);
    // A picture drawn at another scale than its file's (a stretched one, the
    // drawing at twice the size on a screen at 1.5) is filtered, not stepped.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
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

} // namespace tk
