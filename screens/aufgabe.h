// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the three levels share about tasks and answers.

#include <QString>
#include <functional>

class QAbstractButton;
class TZahlbox;
namespace tk {
class Dialogs;
class Label;
class Random;
}

// The answer check on a key release in the answer box. On Enter (key 13) the
// key is consumed; then the right-answer test runs (a non-empty text that
// converts to the task's expected answer calls richtig), then the wrong-answer
// test (a non-empty text that converts to anything else shows "Fehler!" and
// empties the box). A text that does not convert fails with the conversion's
// message and ends the check.
void pruefeAntwort(int &key, TZahlbox &box, const tk::Label &los, tk::Dialogs &dialogs,
                   const std::function<void()> &richtig);

// The password box of levels 1 and 2: true when the player gives exactly
// this password (same case, no blanks added); a cancelled box gives "".
bool passwortRichtig(tk::Dialogs &dialogs, const QString &passwort);

// Makes the task label the answer box's label for screen readers: the box is
// "labelled by" it. The answer box is its window's focus home: the keyboard
// goes back to it whenever a box closes.
void verbindeAufgabe(tk::Label &los, TZahlbox &antwort);

// The "Passwort" button of levels 1 and 2: Alt+P presses it from anywhere in
// its window, so a player on the keyboard need not leave the answer box. The
// caption stays as it is; screen readers read the key in its description.
// The arrow keys leave the keyboard on it.
void passwortKnopf(QAbstractButton &knopf);

// Sets a task: its text into the task label and into the answer box's
// accessible description, so that moving into the box reads the task, and
// the expected answer into the label's Tag.
void stelleAufgabe(tk::Label &los, TZahlbox &antwort, const QString &text, int ergebnis);

// A task a - b + c = with a from 0..rangeA-1, b from 0..rangeB-1 and c from
// 0..rangeA/2-1, drawn again until the answer is not negative. Reseeds first.
// Sets it with stelleAufgabe.
void dreierAufgabe(tk::Random &random, int rangeA, int rangeB, tk::Label &los, TZahlbox &antwort);
