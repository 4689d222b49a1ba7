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

namespace {

// Makes a window and enters it in the table of windows.
template <class Window, class... Args>
std::unique_ptr<Window> make(Window *&entry, Args &...args)
{
    auto window = std::make_unique<Window>(args...);
    entry = window.get();
    return window;
}

} // namespace

Game::Game(tk::Services &services)
    : services_(services)
    , form1_(make(forms_.Form1, services, forms_))
    , form2_(make(forms_.Form2, services, forms_))
    , form3_(make(forms_.Form3, services, forms_))
    , form4_(make(forms_.Form4, services, forms_))
    , form5_(make(forms_.Form5, services, forms_))
    , form6_(make(forms_.Form6, services, forms_))
    , form7_(make(forms_.Form7, services, forms_))
    , form8_(make(forms_.Form8, services, forms_))
    , form9_(make(forms_.Form9, services))
{
    forms_.Form1->setMainWindow(true);
    int number = 0;
    for (tk::Form *form : windows())
        form->setObjectName(QStringLiteral("Form%1").arg(++number));
}

Game::~Game() = default;

std::array<tk::Form *, 9> Game::windows() const
{
    return {forms_.Form1, forms_.Form2, forms_.Form3, forms_.Form4, forms_.Form5,
            forms_.Form6, forms_.Form7, forms_.Form8, forms_.Form9};
}

void Game::start()
{
    forms_.Form1->Show();
}

void Game::release()
{
    // A process end skips the destructors; the clips stop here instead.
    for (tk::Form *window : windows())
        if (auto *film = qobject_cast<FilmFenster *>(window))
            film->MediaPlayer1->stop();
    services_.sound.stop();
}
