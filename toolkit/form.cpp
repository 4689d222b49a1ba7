// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/form.h"
#include "toolkit/dispatcher.h"
#include "toolkit/focus_ring.h"
#include "toolkit/pictures.h"
#include "toolkit/qt_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

#include <algorithm>

namespace tk {

Form::Form(Services &services) : services_(services), focusRing_(new FocusRing(this))
{
    setAttribute(Qt::WA_QuitOnClose, false);
    // A window without a caption of its own carries the game's title in its
    // title bar and task bar entry, not the program's file name.
    setWindowTitle(kAppTitle);
}

void Form::dispatch(const std::function<void()> &handler) const
{
    services_.dispatcher.run(handler);
}

void Form::onClick(QAbstractButton *button, std::function<void()> handler)
{
    connect(button, &QAbstractButton::clicked, this, [this, handler = std::move(handler)] { dispatch(handler); });
}

void Form::Show()
{
    // While FormShow runs the window already counts as shown: when it fails
    // (a clip that cannot be opened), its error box is modal and the level's
    // Go ticks under it; that tick only raises the window instead of running
    // FormShow again.
    if (showing_)
        return;
    // Whether the game has the focus is asked before the window changes it.
    const bool active = services_.desktop.programActive();
    const bool hidden = !isVisible();
    if (hidden) {
        showing_ = true;
        // A failing show handler is reported and the window shows all the same.
        services_.dispatcher.run([this] { FormShow(); });
        showing_ = false;
        if (services_.dispatcher.halted())
            return;
        show();
    }
    // The front and the focus are the user's. While the game is the active
    // program the window goes above the game's others, a minimised one comes
    // back (the window manager focuses it) and a newly shown one takes the
    // focus. While another program is active the stacking is left as it is:
    // a raise would lift the window over the program the user turned to. A
    // newly shown window then only asks to be looked at; showing one again
    // does nothing.
    // The window that has the focus is in front of the game's others
    // already, and is not raised again: the window system tells the game
    // only a moment later that the user has turned to another program, and
    // a raise in that moment would lift the window over it.
    if (active) {
        services_.desktop.restore(this);
        if (hidden || !isActiveWindow())
            services_.desktop.raise(this);
        if (hidden)
            services_.desktop.activate(this);
    } else if (hidden) {
        services_.desktop.alert(this);
    }
}

void Form::Hide()
{
    const bool shown = testAttribute(Qt::WA_WState_Created);
    hide();
    for (Picture *picture : findChildren<Picture *>())
        picture->release();
    // The native window goes once the event that hid the window (a click on
    // one of its buttons, say) is through with it. Shown again meanwhile, it
    // keeps it; so it does while a box that belongs to it is open (a level's
    // Go hands over under "Richtig"), as the box's own window goes with it.
    if (shown)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!isVisible() && !holdsAnOpenBox())
                    destroy();
            },
            Qt::QueuedConnection);
}

bool Form::holdsAnOpenBox() const
{
    const auto windows = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWidget *w) { return w->isWindow() && w->isVisible(); });
}

void Form::Close()
{
    if (!services_.dispatcher.run([this] { FormClose(); }))
        return;
    if (mainWindow_)
        services_.process.terminate();
    else
        Hide();
}

void Form::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && (escapeButton_ || escapeCloses_)) {
        if (escapeButton_)
            escapeButton_->click();
        else
            Close();
        return;
    }
    // What a window manager does on Alt+F4, where none does it.
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier
        && !services_.desktop.closesWindowsOnAltF4()) {
        Close();
        return;
    }
    // What a child types is meant for the answer box. Tab may have taken the
    // keyboard to a button, which has no use for a digit: the character goes
    // to the box, and the keyboard with it. Keys without text (Enter, Tab,
    // the arrows) and shortcuts keep their meaning where the focus is.
    const QString text = event->text();
    const bool typed = !text.isEmpty() && text.front().isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (typed && focusHome_ && focusWidget() != focusHome_ && focusHome_->isEnabled() && focusHome_->isVisible()) {
        focusHome_->setFocus(Qt::OtherFocusReason);
        QKeyEvent moved(event->type(), event->key(), event->modifiers(), text, event->isAutoRepeat(), event->count());
        QCoreApplication::sendEvent(focusHome_, &moved);
        return;
    }
    QWidget::keyPressEvent(event);
}

void Form::closeEvent(QCloseEvent *event)
{
    // The close box and Alt+F4 take the same path as a close by the program.
    event->ignore();
    Close();
}

BoxScope::BoxScope() : window_(QApplication::activeWindow()) {}

BoxScope::~BoxScope()
{
    // The focus first: a window that is not active yet takes it when the
    // activation arrives.
    for (QWidget *top : QApplication::topLevelWidgets()) {
        const auto *form = qobject_cast<Form *>(top);
        if (form && form->isVisible() && form->focusHome())
            form->focusHome()->setFocus(Qt::OtherFocusReason);
    }
    if (window_ && window_->isVisible())
        window_->activateWindow();
}

} // namespace tk
