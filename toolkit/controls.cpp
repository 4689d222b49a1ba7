// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/controls.h"
#include "toolkit/accessible.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextDocument>

#include <cstdint>

namespace tk {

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

// The caption in the ring's colour at each of the eight one-pixel offsets,
// then in its own colour. The icon keeps its place but is not drawn again.
void ringCaption(QWidget *button, QStyleOptionButton option, QStyle::SubElement contents,
                 QStyle::ControlElement caption, QPalette::ColorRole role, const QColor &ring)
{
    option.rect = button->style()->subElementRect(contents, &option, button);
    if (!option.icon.isNull()) {
        // A clear picture of the size and density the style gets of the icon.
        QPixmap blank = option.icon.pixmap(option.iconSize, button->devicePixelRatioF());
        blank.fill(Qt::transparent);
        option.icon = QIcon(blank);
    }
    QStylePainter painter(button);
    QStyleOptionButton ringed = option;
    ringed.palette.setColor(role, ring);
    const QRect place = ringed.rect;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0) {
                ringed.rect = place.translated(dx, dy);
                painter.drawControl(caption, ringed);
            }
    painter.drawControl(caption, option);
}

Gauge::Gauge(QWidget *parent) : QProgressBar(parent), Amount(this)
{
    setTextVisible(false);
    setMinimum(0);
    // QProgressBar skips repaints for steps its own drawing would not show;
    // this bar shows every step.
    connect(this, &QProgressBar::valueChanged, this, [this] {
        update();
        tellAmount();
    });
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

void Gauge::setRing(const QColor &colour)
{
    ring_ = colour;
    update();
}

void Gauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect bar = rect();
    if (ring_.isValid()) {
        painter.fillRect(bar, ring_);
        bar.adjust(1, 1, -1, -1);
    }
    painter.fillRect(bar, back_);
    const int span = maximum() - minimum();
    if (span > 0) {
        const int filled = static_cast<int>(int64_t{bar.width()} * (value() - minimum()) / span);
        painter.fillRect(bar.x(), bar.y(), filled, bar.height(), fill_);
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

class ArrowsStay : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return true;
        default:
            return false;
        }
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

void arrowsStay(QAbstractButton *button)
{
    button->installEventFilter(new ArrowsStay(button));
}

void tabToChecked(const QList<QAbstractButton *> &group)
{
    // Only the checked button is a Tab stop; exclusive buttons move the focus
    // and the check between them with the arrow keys whatever their policy.
    setTabStops(group);
    for (QAbstractButton *button : group)
        QObject::connect(button, &QAbstractButton::toggled, button, [group] { setTabStops(group); });
}

} // namespace tk
