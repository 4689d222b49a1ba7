// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/filmfenster.h"
#include "toolkit/window_frame.h"
#include "toolkit/controls.h"
#include "toolkit/palette.h"
#include "toolkit/pictures.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

const QColor kDunkelgrau(45, 45, 45);
// What the eject button's description says of its keys.
const QString kTasten
    = QStringLiteral("Escape schließt das Fenster, nach dem Film auch die Eingabetaste oder die Leertaste");

} // namespace

FilmFenster::FilmFenster(tk::Services &services, Forms &forms, const QString &caption, QSize outer)
    : tk::Form(services), MediaPlayer1(services.media.create()), forms_(forms)
{
    setWindowTitle(caption);
    // A caption with only a close box; the frame stays sizable. An ordinary
    // window, not a tool window, so that task bars list it and a child can
    // get it back after minimising it.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFont(tk::sansFont());
    tk::setGround(this, kDunkelgrau);
    // While the clip plays the window itself holds the keyboard, not its
    // eject button: a child who has just typed the password presses Enter
    // or Space once more out of habit, and that must not close the clip
    // before the next password has been read. Tab reaches the button;
    // Escape is a deliberate key. At the clip's end the button takes the
    // keyboard (filmZuEnde).
    setFocusPolicy(Qt::ClickFocus);
    setFocus();
    MediaPlayer1->setOnEnd([this] { dispatch([this] { filmZuEnde(); }); });
    MediaPlayer1->setDisplayName(QStringLiteral("Film"));
    resize(tk::clientOfOuter(outer.width(), outer.height(), true));
    // move() places the outer frame, so centre the designed outer size.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    }
}

void FilmFenster::auswurfKnopf(const QRect &place, const QString &name)
{
    SpeedButton1 = new tk::SpeedButton(this);
    const QString glyph = QStringLiteral(":/assets/eject.xpm");
    SpeedButton1->setIcon(tk::glyphIcon(glyph, true));
    SpeedButton1->setIconSize(tk::loadPicture(glyph, true).size());
    SpeedButton1->setGeometry(place);
    SpeedButton1->setAccessibleName(name);
    SpeedButton1->setAccessibleDescription(kTasten);
    onClick(SpeedButton1, [this] { SpeedButton1Click(); });
    // Escape closes the window as the button does.
    setEscapeButton(SpeedButton1);
}

void FilmFenster::ansage(const QString &text)
{
    // The window holds the keyboard while the clip plays: a screen reader
    // reads its caption and its description as it gets the focus. The
    // button repeats the text, for a child who tabs there or whom the
    // clip's end brings there.
    setAccessibleDescription(text);
    if (SpeedButton1)
        SpeedButton1->setAccessibleDescription(text + QStringLiteral(". ") + kTasten);
}

void FilmFenster::spieleFilm(const QString &file, const QRect &rect)
{
    // A window shown again plays its clip again: the keyboard is back on
    // the window until the clip's end.
    setFocus(Qt::OtherFocusReason);
    MediaPlayer1->setFileName(file);
    try {
        MediaPlayer1->open();
    } catch (const tk::Failure &) {
        // Nothing to watch: once the error box is closed the button goes on.
        // The Enter that closes the box is pressed there, so only its
        // release reaches the button, and that presses nothing.
        filmZuEnde();
        throw;
    }
    MediaPlayer1->setDisplay(this);
    MediaPlayer1->setDisplayRect(rect);
    MediaPlayer1->play();
}

void FilmFenster::SpeedButton1Click()
{
    Close();
}

void FilmFenster::filmZuEnde()
{
    if (SpeedButton1)
        SpeedButton1->setFocus(Qt::OtherFocusReason);
}
