// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The certificate: the page the won screen offers, with the child's name,
// to print or to keep as a PDF file. A window of the game's own, beside the
// nine: it is made the first time the won screen asks for it.

#include "screens/forms.h"
#include "screens/urkundenblatt.h"
#include "toolkit/controls.h"
#include "toolkit/form.h"

class QLineEdit;
namespace tk {
class Label;
class PageView;
} // namespace tk

// A window over the won screen, which waits behind it: while it is open the
// won screen takes no input, so a click meant for the certificate never ends
// the game. Closing it (its button, Escape, the close box) goes back there.
// The name is optional; the one typed last is kept for the next win.
class Ehrenurkunde : public tk::Form {
    Q_OBJECT
public:
    Ehrenurkunde(tk::Services &services, Forms &forms, QWidget *ueber);

    tk::PageView *Blatt = nullptr;    // the page as it is printed, drawn from what it says
    tk::Label *NameText = nullptr;    // "Dein Name (wenn du magst):", the name box's label
    QLineEdit *Name = nullptr;        // the child's name
    tk::Button *Drucken = nullptr;    // "Drucken …": the platform's print dialog
    tk::Button *Speichern = nullptr;  // "Als PDF speichern": into the documents folder
    tk::Button *Schliessen = nullptr; // "Schließen": back to the won screen; Escape presses it

    // What the page tells now: the name typed, today, the difficulty played
    // and what the levels counted.
    UrkundenDaten daten() const;

    void DruckenClick();
    void SpeichernClick();
    void SchliessenClick();

    // Where the name is kept between games.
    static inline const QString kNameSchluessel = QStringLiteral("Urkunde/Name");
    // The title of the printed document and the PDF file's name.
    static inline const QString kTitel = QStringLiteral("Urkunde");

protected:
    void FormShow() override;
    void FormClose() override;

private:
    void neuZeichnen();
    void nameBehalten();
    // Tells how a print or a save ended; failed says what did not happen.
    void melde(const tk::PaperResult &ergebnis, const QString &failed);

    Forms &forms_;
    UrkundenBlatt blatt_;
    bool nameGelesen_ = false;
};
