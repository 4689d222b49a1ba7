// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/ehrenurkunde.h"
#include "screens/velkh.h"
#include "toolkit/page_view.h"
#include "toolkit/palette.h"

#include <QLineEdit>

namespace {

// The won screen's dark grey, with white letters at 13.8:1.
const QColor kDunkelgrau(45, 45, 45);

// The longest name the box takes: a pasted novel stays a name.
constexpr int kNameLaenge = 80;

} // namespace

Ehrenurkunde::Ehrenurkunde(tk::Services &services, Forms &forms, QWidget *ueber)
    : tk::Form(services), forms_(forms), blatt_(UrkundenDaten{})
{
    // A window of its own above the won screen, which takes no input while
    // this one is open.
    setParent(ueber, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(kTitel);
    setObjectName(QStringLiteral("Urkunde"));
    setFont(tk::sansFont(13));
    tk::setGround(this, kDunkelgrau);
    setFixedSize(600, 516);

    Blatt = new tk::PageView(this);
    Blatt->setGeometry(20, 16, 560, 396);
    Blatt->setAccessibleName(kTitel);
    Blatt->setDrawing([this](QPainter &painter, const QRectF &page) { blatt_.zeichne(painter, page); });

    NameText = new tk::Label(QStringLiteral("Dein Name (wenn du magst):"), this);
    NameText->setTextFormat(Qt::PlainText);
    tk::setTextColour(NameText, Qt::white);
    NameText->setGeometry(20, 426, 200, 26);

    Name = new QLineEdit(this);
    Name->setGeometry(225, 426, 355, 26);
    Name->setMaxLength(kNameLaenge);
    Name->setAccessibleName(QStringLiteral("Dein Name"));
    Name->setAccessibleDescription(QStringLiteral("Er steht auf der Urkunde; du kannst ihn auch leer lassen"));
    NameText->setBuddy(Name);
    connect(Name, &QLineEdit::textChanged, this, [this] { neuZeichnen(); });

    const auto knopf = [this](const QString &text, int x, const QString &beschreibung) {
        auto *button = new tk::Button(text, this);
        button->setGeometry(x, 468, 180, 30);
        button->setAutoDefault(false);
        button->setAccessibleDescription(beschreibung);
        tk::pressOnEnter(button);
        tk::arrowsStay(button);
        return button;
    };
    Drucken = knopf(QStringLiteral("Drucken …"), 20, QStringLiteral("Öffnet das Fenster zum Drucken"));
    Speichern = knopf(QStringLiteral("Als PDF speichern"), 210,
                      QStringLiteral("Speichert die Urkunde als PDF-Datei im Ordner für Dokumente"));
    Schliessen = knopf(QStringLiteral("Schließen"), 400,
                       QStringLiteral("Zurück zum Bild vom Gewinnen; auch mit der Escape-Taste"));
    onClick(Drucken, [this] { DruckenClick(); });
    onClick(Speichern, [this] { SpeichernClick(); });
    onClick(Schliessen, [this] { SchliessenClick(); });
    setEscapeButton(Schliessen);

    // Centred over the won screen.
    move(ueber->geometry().center() - rect().center());
}

UrkundenDaten Ehrenurkunde::daten() const
{
    const TForm2 &level1 = *forms_.Form2;
    return {Name->text(), services().paper.today(), level1.Notiz1.Integer1, level1.Leistung1.Gewonnen,
            level1.Leistung1.Richtige};
}

void Ehrenurkunde::FormShow()
{
    // The name of the last certificate, once; after that the box keeps what
    // was typed.
    if (!nameGelesen_) {
        nameGelesen_ = true;
        Name->setText(services().paper.kept(kNameSchluessel));
    }
    neuZeichnen();
    Name->setFocus(Qt::OtherFocusReason);
}

void Ehrenurkunde::neuZeichnen()
{
    blatt_ = UrkundenBlatt(daten());
    Blatt->setAccessibleDescription(blatt_.vorgelesen());
    Blatt->update();
}

void Ehrenurkunde::nameBehalten()
{
    services().paper.keep(kNameSchluessel, nameText(Name->text()));
}

void Ehrenurkunde::melde(const tk::PaperResult &ergebnis, const QString &failed)
{
    switch (ergebnis.outcome) {
    case tk::PaperResult::Done:
        services().dialogs.message(
            ergebnis.file ? QStringLiteral("Die Urkunde ist gespeichert:\n%1").arg(ergebnis.place)
                          : QStringLiteral("Die Urkunde ist zum Drucker „%1“ geschickt.").arg(ergebnis.place));
        break;
    case tk::PaperResult::Cancelled:
        // The child closed the print dialog: that needs no box.
        break;
    case tk::PaperResult::Failed:
        services().dialogs.error(QStringLiteral("Die Urkunde wurde nicht %1.\n%2").arg(failed, ergebnis.why));
        break;
    }
}

void Ehrenurkunde::DruckenClick()
{
    nameBehalten();
    neuZeichnen();
    const UrkundenBlatt blatt = blatt_;
    melde(services().paper.print(
              kTitel, [&blatt](QPainter &painter, const QRectF &page) { blatt.zeichne(painter, page); }, this),
          QStringLiteral("gedruckt"));
}

void Ehrenurkunde::SpeichernClick()
{
    nameBehalten();
    neuZeichnen();
    const UrkundenBlatt blatt = blatt_;
    melde(services().paper.savePdf(kTitel,
                                   [&blatt](QPainter &painter, const QRectF &page) { blatt.zeichne(painter, page); }),
          QStringLiteral("gespeichert"));
}

void Ehrenurkunde::SchliessenClick()
{
    Close();
}

void Ehrenurkunde::FormClose()
{
    nameBehalten();
    // The keyboard goes back to the won screen once this window is gone, as
    // the child goes back there; while another program is active, the
    // focus stays where the user put it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isVisible() && parentWidget() && services().desktop.programActive())
                services().desktop.activate(parentWidget());
        },
        Qt::QueuedConnection);
}
