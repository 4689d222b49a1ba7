// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/focus_ring.h"
#include "toolkit/accessible.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>

namespace tk {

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

void FocusRing::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), edgeColour());
    painter.fillRect(rect().adjusted(1, 1, -1, -1), colour_);
}

} // namespace tk
