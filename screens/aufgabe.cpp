// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/aufgabe.h"
#include "components/zahlbox.h"
#include "screens/texts.h"
#include "toolkit/convert.h"
#include "toolkit/form.h"
#include "toolkit/services.h"
#include "toolkit/controls.h"

#include <QShortcut>

// Sets arithmetic tasks and checks their answers. The label's tag carries the expected result from
// stelleAufgabe to pruefeAntwort, so text and tag must change together. verbindeAufgabe and
// passwortKnopf prepare a window for the keyboard and screen readers.
void pruefeAntwort(int &key, TZahlbox &box, const tk::Label &los, tk::Dialogs &dialogs,
                   const std::function<void()> &richtig)
{
    if (key != kVkReturn)
        return;
    // Cleared first, so Enter stays consumed even when a conversion below fails and ends the
    // check.
    key = 0;
    // richtig has to empty the box: the second test reads text and tag afresh, and would judge an
    // old answer against a new task.
    if (!box.text().isEmpty() && tk::StrToInt(box.text()) == los.tag())
        richtig();
    // After a right answer the box is empty, so this only acts on a wrong one.
    if (!box.text().isEmpty() && tk::StrToInt(box.text()) != los.tag()) {
        dialogs.message(kFehler);
        box.clear();
    }
}

bool passwortRichtig(tk::Dialogs &dialogs, const QString &passwort)
{
    return dialogs.input(kPasswortTitel, kPasswortFrage, QString()) == passwort;
}

void verbindeAufgabe(tk::Label &los, TZahlbox &antwort)
{
    los.setBuddy(&antwort);
    if (auto *fenster = qobject_cast<tk::Form *>(antwort.window()))
        fenster->setFocusHome(&antwort);
}

void passwortKnopf(QAbstractButton &knopf)
{
    // Only while the button can be pressed: shown and enabled in the
    // active window.
    auto *kuerzel = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_P), &knopf);
    QObject::connect(kuerzel, &QShortcut::activated, &knopf, &QAbstractButton::click);
    knopf.setAccessibleDescription(QStringLiteral("Tastenkürzel: Alt+P"));
    tk::arrowsStay(&knopf);
}

void stelleAufgabe(tk::Label &los, TZahlbox &antwort, const QString &text, int ergebnis)
{
    los.setText(text);
    los.setTag(ergebnis);
    antwort.setAccessibleDescription(text);
}

void dreierAufgabe(tk::Random &random, int rangeA, int rangeB, tk::Label &los, TZahlbox &antwort)
{
    random.randomize();
    int a, b, c;
    // With ranges 30 and 26, c runs from 0 to 14: 3 - 20 + 5 gives -12 and is drawn again, 20 - 7
    // + 4 gives 17 and stays.
    do {
        a = random.draw(rangeA);
        b = random.draw(rangeB);
        c = random.draw(rangeA / 2);
    } while (a - b + c < 0);
    stelleAufgabe(los, antwort, QStringLiteral("%1 - %2 + %3 =").arg(a).arg(b).arg(c), a - b + c);
}
