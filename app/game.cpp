// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/game.h"
#include "screens/film.h"
#include "screens/film2.h"
#include "screens/film3.h"
#include "screens/film4.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/urkunde.h"
#include "screens/velk.h"
#include "screens/velkh.h"
#include "toolkit/form.h"

Game::Game(tk::Services &services) : services_(services)
{
    forms_.Form1 = new TForm1(services, forms_);
    forms_.Form1->setMainWindow(true);
    forms_.Form2 = new TForm2(services, forms_);
    forms_.Form3 = new TForm3(services, forms_);
    forms_.Form4 = new TForm4(services, forms_);
    forms_.Form5 = new TForm5(services, forms_);
    forms_.Form6 = new TForm6(services, forms_);
    forms_.Form7 = new TForm7(services, forms_);
    forms_.Form8 = new TForm8(services, forms_);
    forms_.Form9 = new TForm9(services);

    int number = 0;
    for (tk::Form *form : windows())
        form->setObjectName(QStringLiteral("Form%1").arg(++number));
}

std::array<tk::Form *, 9> Game::windows() const
{
    return {forms_.Form1, forms_.Form2, forms_.Form3, forms_.Form4, forms_.Form5,
            forms_.Form6, forms_.Form7, forms_.Form8, forms_.Form9};
}

Game::~Game()
{
    // Destroyed in the reverse order of creation; each takes its controls,
    // timers and players with it.
    delete forms_.Form9;
    delete forms_.Form8;
    delete forms_.Form7;
    delete forms_.Form6;
    delete forms_.Form5;
    delete forms_.Form4;
    delete forms_.Form3;
    delete forms_.Form2;
    delete forms_.Form1;
}

void Game::start()
{
    forms_.Form1->Show();
}

void Game::release()
{
    // A process end skips the destructors; the clips stop here instead.
    for (tk::MediaPlayer *player : {forms_.Form3->MediaPlayer1.get(), forms_.Form5->MediaPlayer1.get(),
                                    forms_.Form7->MediaPlayer1.get(), forms_.Form8->MediaPlayer1.get()})
        player->stop();
    services_.sound.stop();
}
