// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ring that shows which control of a window has the keyboard focus.

#include <QColor>
#include <QFocusFrame>
#include <QPointer>
#include <QWidget>

namespace tk {

// The focus frame of one window: a ring around whatever has the keyboard
// focus in it, in a colour chosen to stand out from the window's ground, with
// a thin edge in black or white (whichever is further from that colour) so
// it shows on any picture behind. It takes no input and is left out of what
// screen readers see.
class FocusRing : public QFocusFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 3; // pixels outside the focused control

    explicit FocusRing(QWidget *window);
    void setColour(const QColor &colour);
    QColor colour() const { return colour_; }
    QColor edgeColour() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow(QWidget *widget);
    void place();

    QWidget *window_;
    QPointer<QWidget> target_;
    QColor colour_ = Qt::yellow;
};

} // namespace tk
