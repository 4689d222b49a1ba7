// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/game.h"
#include "screens/film.h"
#include "screens/film2.h"
#include "screens/film3.h"
#include "screens/film4.h"
#include "screens/filmfenster.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/urkunde.h"
#include "screens/velk.h"
#include "screens/velkh.h"
#include "toolkit/form.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>

namespace {

// Makes a window and enters it in the table of windows.
template <class Window, class... Args>
std::unique_ptr<Window> make(Window *&entry, Args &...args)
{
    auto window = std::make_unique<Window>(args...);
    entry = window.get();
    return window;
}

// Ends a loop once its window has been put on the screen; the window paints
// itself as that event is handled, before the loop returns.
class ExposeWatch final : public QObject {
public:
    ExposeWatch(QWindow *window, QEventLoop &loop) : window_(window), loop_(loop) { window_->installEventFilter(this); }
    ~ExposeWatch() override { window_->removeEventFilter(this); }
    ExposeWatch(const ExposeWatch &) = delete;
    ExposeWatch &operator=(const ExposeWatch &) = delete;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && window_->isExposed())
            loop_.quit();
        return false;
    }

private:
    QWindow *window_;
    QEventLoop &loop_;
};

// Lets the window system put the window on the screen and the window paint
// itself, taking no input meanwhile (it waits until the loop it comes to),
// for at most waitMs.
void waitUntilOnScreen(QWidget *window, int waitMs)
{
    QWindow *handle = window->windowHandle();
    if (!handle || handle->isExposed())
        return;
    QEventLoop loop;
    const ExposeWatch watch(handle, loop);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(waitMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

Game::Game(tk::Services &services) : services_(services), form1_(make(forms_.Form1, services, forms_))
{
    forms_.Form1->setMainWindow(true);
    forms_.Form1->setObjectName(QStringLiteral("Form1"));
}

Game::~Game() = default;

void Game::makeTheOthers() const
{
    if (form2_)
        return;
    form2_ = make(forms_.Form2, services_, forms_);
    form3_ = make(forms_.Form3, services_, forms_);
    form4_ = make(forms_.Form4, services_, forms_);
    form5_ = make(forms_.Form5, services_, forms_);
    form6_ = make(forms_.Form6, services_, forms_);
    form7_ = make(forms_.Form7, services_, forms_);
    form8_ = make(forms_.Form8, services_, forms_);
    form9_ = make(forms_.Form9, services_);
    int number = 1;
    for (tk::Form *form : made())
        if (form != forms_.Form1)
            form->setObjectName(QStringLiteral("Form%1").arg(++number));
}

std::array<tk::Form *, 9> Game::made() const
{
    return {forms_.Form1, forms_.Form2, forms_.Form3, forms_.Form4, forms_.Form5,
            forms_.Form6, forms_.Form7, forms_.Form8, forms_.Form9};
}

std::array<tk::Form *, 9> Game::windows() const
{
    makeTheOthers();
    return made();
}

void Game::start()
{
    forms_.Form1->Show();
    // Started by the player, the game's first window is what the keys are
    // meant for, even where nobody hands a new window the keyboard.
    services_.desktop.firstWindowShown(forms_.Form1);
    waitUntilOnScreen(forms_.Form1, firstWindowWaitMs);
    makeTheOthers();
}

void Game::release()
{
    // A process end skips the destructors; the clips stop here instead.
    for (tk::Form *window : made())
        if (auto *film = qobject_cast<FilmFenster *>(window))
            film->MediaPlayer1->stop();
    services_.sound.stop();
}
