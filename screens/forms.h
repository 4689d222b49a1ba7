// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The nine windows reach each other through these instances. The game object
// (app/game.h) owns the windows and hands this table to each of them.

class TForm1;
class TForm2;
class TForm3;
class TForm4;
class TForm5;
class TForm6;
class TForm7;
class TForm8;
class TForm9;

struct Forms {
    TForm1 *Form1 = nullptr; // settings, the main window
    TForm2 *Form2 = nullptr; // level 1, owns Notiz1
    TForm3 *Form3 = nullptr; // first next-level clip
    TForm4 *Form4 = nullptr; // level 2
    TForm5 *Form5 = nullptr; // second next-level clip
    TForm6 *Form6 = nullptr; // level 3
    TForm7 *Form7 = nullptr; // won
    TForm8 *Form8 = nullptr; // lost
    TForm9 *Form9 = nullptr; // empty, never shown
};
