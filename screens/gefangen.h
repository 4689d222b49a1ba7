// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Level 2: the prisoner climbs out of the shaft while the water rises.

#include "screens/forms.h"
#include "toolkit/accessible.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"
#include "toolkit/timer.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <climits>

class QPushButton;
class TZahlbox;
namespace tk {
class Picture;
}

// One water area of the shaft. The water rises one pixel row per tick from
// the bottom up; everything from the highest row drawn so far down to the
// area's bottom is water and is painted again whenever the window repaints.
// Rows are rowWidth pixels wide from the area's left edge. The area takes no
// mouse input and has no background of its own. Screen readers hear how
// full it is, in per cent of its rows, each time that changes.
class Wasser : public QWidget, public tk::Amount {
public:
    Wasser(QWidget *parent, int rowWidth);

    // Draws row r (area coordinates); rows outside the area show nothing.
    void steigen(int r);
    // Leaves the ground under a sibling dry, wherever the sibling stands
    // (while it is shown), so the picture beneath shows through it.
    void trockenUnter(QWidget *sibling) { trocken_.append(sibling); }
    // The highest row drawn so far; INT_MAX while the area is dry.
    int oberste() const { return oberste_; }
    int rowWidth() const { return rowWidth_; }

    int amount() const override;
    int amountMaximum() const override { return 100; }
    QString amountSpoken() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int rowWidth_;
    int oberste_ = INT_MAX;
    QList<QPointer<QWidget>> trocken_;
};

// The prisoner's foothold: a light block under his feet, without text, that
// climbs with him; its top is the progress. Screen readers hear the climb,
// in per cent of the way from where it starts to the goal (its top above
// ziel), each time it moves.
class Tritt : public tk::Label, public tk::Amount {
    Q_OBJECT
public:
    Tritt(QWidget *parent, const QRect &ort, int ziel);

    int amount() const override;
    int amountMaximum() const override { return 100; }
    QString amountSpoken() const override;

protected:
    void moveEvent(QMoveEvent *event) override;

private:
    int start_; // the top where the climb starts
    int ziel_;  // a top above this has won
};

class TForm4 : public tk::Form {
    Q_OBJECT
public:
    TForm4(tk::Services &services, Forms &forms);

    // In drawing order from the bottom.
    tk::Picture *Image1 = nullptr;                         // the shaft
    Wasser *Image3 = nullptr;                              // the left water column
    Wasser *Image4 = nullptr;                              // the main water area
    tk::Label *Los = nullptr;                              // the task; its Tag is the expected answer
    tk::Picture *Image2 = nullptr;                         // the prisoner
    Tritt *Label1 = nullptr;                               // his foothold; its top is the progress
    TZahlbox *Los2 = nullptr;                              // the answer box
    QPushButton *BitBtn1 = nullptr;                        // the password button
    static constexpr QRect kOrtPasswort{408, 224, 65, 17}; // its place in the client area
    // The second next-level screen stops these three (stopGo, stopWater).
    tk::Timer Timer1; // raises the left water column; its Tag counts the rows to come
    tk::Timer Timer2; // then the main water area; its last row loses the level
    tk::Timer Go;     // hands over to the second clip

    void Rechnen();
    void Los2KeyUp(int &key);
    void Timer1Timer();
    void Timer2Timer();
    void BitBtn1Click();
    void GoTimer();

    // The hand-over steps the second next-level screen asks of this level.
    void stopGo() { Go.setEnabled(false); } // the second clip is not raised again
    void stopWater()                        // the water stops rising for good
    {
        Timer1.setEnabled(false);
        Timer2.setEnabled(false);
    }

protected:
    void FormShow() override;
    void FormClose() override;

private:
    Forms &forms_;
    int bereichA_ = 0;        // range A, copied from Notiz1 when shown
    int bereichB_ = 0;        // range B, the same value
    int schritt_ = 0;         // climb step in pixels
    bool uebergeben_ = false; // the second next-level screen has been shown

    // Enables Go for the hand-over, unless it has happened already.
    void weiter();
};
