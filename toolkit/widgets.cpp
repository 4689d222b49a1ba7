// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/widgets.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QFileInfo>
#include <QIcon>
#include <QIconEngine>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>

namespace tk {

namespace {

// What screen readers get of a picture: a graphic, not an empty panel.
class PictureAccessible : public QAccessibleWidget {
public:
    explicit PictureAccessible(QWidget *picture) : QAccessibleWidget(picture, QAccessible::Graphic) {}
};

// What screen readers get of a gauge: a progress bar whose value reads as its
// spoken text, also as its description for readers that show no values.
class GaugeAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit GaugeAccessible(Gauge *gauge) : QAccessibleWidget(gauge, QAccessible::ProgressBar) {}

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value || t == QAccessible::Description)
            return gauge()->spokenText();
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return gauge()->value(); }
    void setCurrentValue(const QVariant &) override {}
    QVariant maximumValue() const override { return gauge()->maximum(); }
    QVariant minimumValue() const override { return gauge()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }

private:
    Gauge *gauge() const { return static_cast<Gauge *>(widget()); }
};

QAccessibleInterface *accessibleFactory(const QString &key, QObject *object)
{
    if (key == QLatin1String("tk::Picture"))
        return new PictureAccessible(static_cast<QWidget *>(object));
    if (key == QLatin1String("tk::Gauge"))
        return new GaugeAccessible(static_cast<Gauge *>(object));
    // A game window reads as a window with its caption, not as a panel.
    if (key == QLatin1String("tk::Form"))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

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

namespace {

// The name of a picture's drawing at twice the size: "name@2x.png" beside it,
// whatever the picture's own format.
QString twiceTheSize(const QString &resource)
{
    const QFileInfo info(resource);
    return info.path() + u'/' + info.completeBaseName() + QStringLiteral("@2x.png");
}

} // namespace

QPixmap loadPicture(const QString &resource, bool transparent, qreal ratio)
{
    QString file = resource;
    if (ratio > 1) {
        const QString twice = twiceTheSize(resource);
        if (QFileInfo::exists(twice))
            file = twice;
    }
    const QString key = file + (transparent ? u'+' : u'-');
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
    QIcon icon(loadPicture(QStringLiteral(":/assets/icon.xpm"), false));
    // The desktop shows the icon in several sizes; on a dense screen the
    // larger ones come from its drawing at twice the size.
    if (qApp && qApp->devicePixelRatio() > 1)
        icon.addPixmap(loadPicture(QStringLiteral(":/assets/icon.xpm"), false, qApp->devicePixelRatio()));
    return icon;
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
    // Chosen again when the window has moved to a screen of another density.
    const qreal ratio = devicePixelRatioF();
    if ((pixmap_.isNull() || ratio != ratio_) && !resource_.isEmpty()) {
        pixmap_ = loadPicture(resource_, transparent_, ratio);
        ratio_ = ratio;
    }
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
    installAccessibleFactory();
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

QString Gauge::spokenText() const
{
    return spokenFormat_.arg(value()).arg(maximum());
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
    setFocusPolicy(Qt::TabFocus);
    pressOnEnter(this);
}

namespace {

class EnterPresses : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (!key->isAutoRepeat())
            static_cast<QAbstractButton *>(watched)->click();
        return true;
    }
};

void setTabStops(const QList<QAbstractButton *> &group)
{
    bool anyChecked = false;
    for (const QAbstractButton *button : group)
        anyChecked = anyChecked || button->isChecked();
    for (QAbstractButton *button : group)
        button->setFocusPolicy(button->isChecked() || !anyChecked ? Qt::StrongFocus : Qt::ClickFocus);
}

} // namespace

void pressOnEnter(QAbstractButton *button)
{
    button->installEventFilter(new EnterPresses(button));
}

void tabToChecked(const QList<QAbstractButton *> &group)
{
    // Only the checked button is a Tab stop; exclusive buttons move the focus
    // and the check between them with the arrow keys whatever their policy.
    setTabStops(group);
    for (QAbstractButton *button : group)
        QObject::connect(button, &QAbstractButton::toggled, button, [group] { setTabStops(group); });
}

FocusRing::FocusRing(QWidget *window) : QFocusFrame(window), window_(window)
{
    installAccessibleFactory(); // for the window too
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now && now->window() == window_)
            follow(now);
    });
    window_->installEventFilter(this);
}

void FocusRing::setColour(const QColor &colour)
{
    colour_ = colour;
    update();
}

QColor FocusRing::edgeColour() const
{
    return colour_.lightness() >= 128 ? QColor(Qt::black) : QColor(Qt::white);
}

void FocusRing::follow(QWidget *widget)
{
    if (widget == target_)
        return;
    if (target_)
        target_->removeEventFilter(this);
    target_ = widget;
    if (target_)
        target_->installEventFilter(this);
    place();
}

bool FocusRing::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window_) {
        // A control given the focus while the window was hidden or inactive
        // is the one to surround once the window shows.
        if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)
            follow(window_->focusWidget());
        return false;
    }
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::EnabledChange:
    case QEvent::ParentChange:
        place();
        break;
    default:
        break;
    }
    return false;
}

void FocusRing::place()
{
    if (!target_ || target_ == window_ || !target_->isVisibleTo(window_) || !target_->isEnabled()
        || !target_->parentWidget()) {
        hide();
        return;
    }
    if (parentWidget() != target_->parentWidget())
        setParent(target_->parentWidget());
    const QRect inner = target_->geometry();
    const QRect outer = inner.adjusted(-kWidth, -kWidth, kWidth, kWidth);
    setGeometry(outer);
    setMask(QRegion(rect()).subtracted(QRegion(inner.translated(-outer.topLeft()))));
    // Above what lies under the control, below what lies over it, and below
    // every label it crosses, so that their texts stay readable over it.
    QWidget *under = target_;
    for (QObject *child : target_->parentWidget()->children()) {
        if (child == target_)
            break;
        auto *label = qobject_cast<QLabel *>(child);
        if (label && label->isVisibleTo(window_) && label->geometry().intersects(outer)) {
            under = label;
            break;
        }
    }
    stackUnder(under);
    show();
    update();
}

void Label::setHalo(const QColor &colour)
{
    halo_ = colour;
    update();
}

void Label::paintEvent(QPaintEvent *event)
{
    const bool plain = textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    if (halo_.isValid() && plain && !text().isEmpty()) {
        // The text's own box as QLabel lays it out (margin, indent, alignment),
        // so the ring lines up with the glyphs QLabel draws over it: the text
        // once in the halo's colour at each of the eight one-pixel offsets.
        QRect box = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        int inset = indent();
        if (inset < 0 && frameWidth() > 0)
            inset = fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin();
        const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
        if (inset > 0) {
            if (align & Qt::AlignLeft)
                box.setLeft(box.left() + inset);
            if (align & Qt::AlignRight)
                box.setRight(box.right() - inset);
            if (align & Qt::AlignTop)
                box.setTop(box.top() + inset);
            if (align & Qt::AlignBottom)
                box.setBottom(box.bottom() - inset);
        }
        const int flags = int(align) | (wordWrap() ? int(Qt::TextWordWrap) : 0);
        QPainter painter(this);
        painter.setPen(halo_);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0)
                    painter.drawText(box.translated(dx, dy), flags, text());
    }
    QLabel::paintEvent(event);
}

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), edgeColour());
    painter.fillRect(rect().adjusted(1, 1, -1, -1), colour_);
}

} // namespace tk
