// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controls the screens are built from: label with halo, gauge, buttons and their keys.
//
// Each is a standard Qt widget of its kind, so accessibility tools read it as usual.

#include "toolkit/accessible.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QString>

class QAbstractButton;

namespace tk {

// A label with a Tag, as the task label keeps its expected answer there.
// With a halo colour set, its plain text stands on a ring of that colour one
// pixel wide, so it reads over whatever ground lies behind the label; the
// text itself, as screen readers get it, is unchanged.
class Label : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    void setHalo(const QColor &colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int tag_ = 0;
    QColor halo_; // invalid: no halo
};

// Draws a button's caption once more over the button as the style painted
// it, on a ring one pixel wide of the colour ring (see Ringed).
void ringCaption(QWidget *button, QStyleOptionButton option, QStyle::SubElement contents,
                 QStyle::ControlElement caption, QPalette::ColorRole role, const QColor &ring);

// A button whose caption, with a halo colour set, stands on a ring of that
// colour one pixel wide, as a Label's text does: for a caption colour that
// does not read on the button's face or ground.
template <class Base, QStyle::SubElement contents, QStyle::ControlElement caption, QPalette::ColorRole role>
class Ringed : public Base {
public:
    using Base::Base;
    void setHalo(const QColor &colour)
    {
        halo_ = colour;
        this->update();
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Base::paintEvent(event);
        if (!halo_.isValid() || this->text().isEmpty())
            return;
        QStyleOptionButton option;
        this->initStyleOption(&option);
        ringCaption(this, option, contents, caption, role, halo_);
    }

private:
    QColor halo_; // invalid: no halo
};

using Button = Ringed<QPushButton, QStyle::SE_PushButtonContents, QStyle::CE_PushButtonLabel, QPalette::ButtonText>;
using RadioButton
    = Ringed<QRadioButton, QStyle::SE_RadioButtonContents, QStyle::CE_RadioButtonLabel, QPalette::WindowText>;

// A points gauge: a horizontal bar filling from the left, no border, no text.
// With a ring colour set, the bar stands on a ring of that colour one pixel
// wide, as a Label's text does on its halo, so the bar and its filled part
// stay seen on a ground of the fill's colour: the ring runs along the
// control's edge, and the control is placed one pixel wider on every side
// than the bar. Screen readers get its value as a text made from
// spokenFormat, with %1 the value and %2 the maximum, told with each new
// value.
class Gauge : public QProgressBar, public Amount {
    Q_OBJECT
public:
    explicit Gauge(QWidget *parent);
    void setColours(const QColor &fill, const QColor &back);
    void setRing(const QColor &colour);
    void setSpokenFormat(const QString &format) { spokenFormat_ = format; }
    QString spokenText() const;

    int amount() const override { return value(); }
    int amountMinimum() const override { return minimum(); }
    int amountMaximum() const override { return maximum(); }
    QString amountSpoken() const override { return spokenText(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor fill_ = Qt::black;
    QColor back_ = Qt::gray;
    QColor ring_; // invalid: no ring
    QString spokenFormat_ = QStringLiteral("%1 / %2");
};

// A push button that a mouse click leaves the keyboard focus where it was;
// Tab reaches it, and Space or Enter presses it.
class SpeedButton : public QPushButton {
    Q_OBJECT
public:
    explicit SpeedButton(QWidget *parent);
};

// Enter and Return press the button when it has the focus, as Space does. A
// held key's repeats do not: a key held down from a box that just closed
// must not press a button that has just come up.
void pressOnEnter(QAbstractButton *button);

// The arrow keys leave the focus on the button. A plain button passes the
// focus on with them, so an arrow pressed by chance would take the keyboard
// away from where the child put it.
void arrowsStay(QAbstractButton *button);

// In a group of exclusive radio buttons, Tab enters the group at the checked
// one and leaves it with the next Tab; the arrow keys move between them.
void tabToChecked(const QList<QAbstractButton *> &group);

} // namespace tk
