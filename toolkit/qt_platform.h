// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop services on Qt: timers, modal boxes, the clock and the process.

#include "toolkit/services.h"
#include "toolkit/x11_keyboard.h"

#include <QIcon>
#include <QStyle>

#include <memory>

class QWidget;

namespace tk {

class QtTimerEngine : public TimerEngine {
public:
    std::unique_ptr<TimerSlot> create(std::function<void()> onTick) override;
};

class QtDialogs : public Dialogs {
public:
    void message(const QString &text) override;
    QString input(const QString &caption, const QString &prompt, const QString &defaultText) override;
    void error(const QString &text) override;

private:
    // The style's icon of that kind, made once for every box of the game:
    // the style makes a new icon for each box, and the pixmaps drawn from
    // each are cached under keys of their own, so a long game's "Richtig"
    // and "Fehler!" would pile them up.
    const QIcon &icon(QStyle::StandardPixmap kind);
    // Gives the box's standard buttons the shared icons, where the style
    // gives them one at all.
    void shareButtonIcons(QWidget *box);

    QIcon ok_;
    QIcon cancel_;
    QIcon error_;
};

class QtDesktop : public Desktop {
public:
    QtDesktop();
    ~QtDesktop() override;
    QtDesktop(const QtDesktop &) = delete;
    QtDesktop &operator=(const QtDesktop &) = delete;

    bool programActive() const override;
    void restore(QWidget *window) override;
    void raise(QWidget *window) override;
    void activate(QWidget *window) override;
    void alert(QWidget *window) override;
    void firstWindowShown(QWidget *window) override;
    bool closesWindowsOnAltF4() const override;
    int outerHeight(const QWidget *window) const override;

private:
    // On X11: what a window manager does for the keyboard, where none runs.
    std::unique_ptr<X11Keyboard> keyboard_;
};

class SystemClock : public Clock {
public:
    int msecsOfDay() const override;
};

class QtProcess : public Process {
public:
    // Runs at an immediate end, before the process exits: releases what the
    // windows hold open (clips, sound).
    std::function<void()> shutdown;

    void terminate() override;
    [[noreturn]] void endNow() override;
};

// How wide a window must be to show its whole caption in the title bar.
int captionWidth(const QString &caption);

// The application title, on every box and on every window without a caption.
inline const QString kAppTitle = QStringLiteral("Die Velk!");
// What the game is, in a sentence: the application's description for screen
// readers, as the desktop entry's comment says it.
inline const QString kAppDescription
    = QStringLiteral("Ein Rechenspiel für Kinder: rechne dich aus der Geisterburg, aus dem Schacht und zum Schatz.");
// The name the desktop knows the game by: the desktop entry's file name, the
// windows' class (WM_CLASS) and the entry's StartupWMClass, so that a task bar
// groups the windows under the entry's icon and name.
inline const QString kDesktopName = QStringLiteral("de.velk.Velk");

} // namespace tk
