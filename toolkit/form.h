// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "toolkit/services.h"
#include <QPointer>
#include <QWidget>

class QAbstractButton;

namespace tk {

class FocusRing;

// A game window. Show, hide and close keep the meanings the screens rely on:
// - Show: a hidden window runs FormShow first, then becomes visible. While
//   the game has the keyboard focus the window is raised above the game's
//   others, restored if minimised and, newly shown, activated. While another
//   program has it, the focus and the stacking stay as they are: a newly
//   shown window only asks for attention, a visible one is left alone.
// - Hide: the window goes away; its timers and players live on. What it
//   holds only for drawing is given back: its pictures, and its native
//   window with the backing store (X shared memory under X11), both made
//   again when it is shown. A window the user minimises keeps them.
// - Close (also the close box and Alt+F4): FormClose, then hide; the main
//   window terminates the application instead. A failure in FormClose leaves
//   the window as it was. Closing a hidden window runs FormClose again.
//   Where nothing around the game closes windows on Alt+F4 (X without a
//   window manager), the window closes itself on that key.
// QWidget's show, hide and close skip FormShow and FormClose, so a screen
// cannot call them: they are private here. Code that must reach them (Qt
// itself, a test's bare window) goes through a QWidget pointer.
// A ring shows which control has the keyboard focus.
class Form : public QWidget {
    Q_OBJECT
public:
    explicit Form(Services &services);

    void Show();
    void Hide();
    void Close();

    // Closing the main window ends the game; closing another one hides it.
    void setMainWindow(bool on) { mainWindow_ = on; }

    // Escape presses this button; without one Escape does nothing, unless
    // Escape is to close the window.
    void setEscapeButton(QAbstractButton *button) { escapeButton_ = button; }
    void setEscapeCloses(bool on) { escapeCloses_ = on; }
    // Where the keyboard goes back to when a box closes (see BoxScope).
    void setFocusHome(QWidget *home) { focusHome_ = home; }
    QWidget *focusHome() const { return focusHome_; }
    FocusRing *focusRing() const { return focusRing_; }

protected:
    virtual void FormShow() {}
    virtual void FormClose() {}

    Services &services() const { return services_; }
    // Runs a handler through the dispatcher, as every entry point does.
    void dispatch(const std::function<void()> &handler) const;
    void onClick(QAbstractButton *button, std::function<void()> handler);

    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Whether a box that belongs to this window is on the screen.
    bool holdsAnOpenBox() const;

    using QWidget::close;
    using QWidget::hide;
    using QWidget::show;

    Services &services_;
    FocusRing *focusRing_;
    QAbstractButton *escapeButton_ = nullptr;
    bool escapeCloses_ = false;
    QWidget *focusHome_ = nullptr;
    bool mainWindow_ = false;
    bool showing_ = false;
};

// Lives while a modal box is open; every box runs inside one. The box takes
// the keyboard. When it closes, the window that was active before is active
// again, and every shown game window with a focus home has its focus there:
// whichever control a box was opened from, what the player types next goes
// into the answer box.
class BoxScope {
public:
    BoxScope();
    ~BoxScope();
    BoxScope(const BoxScope &) = delete;
    BoxScope &operator=(const BoxScope &) = delete;

private:
    QPointer<QWidget> window_;
};

} // namespace tk
