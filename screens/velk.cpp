// SPDX-License-Identifier: GPL-3.0-or-later
#include "screens/velk.h"
#include "screens/texts.h"
#include "screens/velkh.h"
#include "toolkit/window_frame.h"
#include "toolkit/controls.h"
#include "toolkit/palette.h"
#include "toolkit/pictures.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

const QColor kOcker(124, 85, 3);
// The buttons' captions: olive, a shade darker than the pure (128, 128, 0),
// which reads at under 4:1 on the light button face.
const QColor kOliv(107, 107, 0);
constexpr int kRand = 6; // room between controls that must not touch

QPushButton *glyphButton(QWidget *parent, const QString &caption, const QString &glyph, QRect place)
{
    auto *button = new QPushButton(tk::glyphIcon(glyph, false), caption, parent);
    button->setIconSize(tk::loadPicture(glyph, false).size());
    button->setGeometry(place);
    button->setFont(tk::sansFont());
    tk::setTextColour(button, kOliv);
    button->setAutoDefault(false);
    return button;
}

// Narrows the label's letters, where its text is wider than the width, until
// it fits; a text that fits keeps its font. Every stretch is a font of its
// own, with its own glyphs and shaping tables (some 80 KiB and a
// millisecond each), so the stretch is worked out from the text's width,
// which narrows in proportion, and only that font is made; rounding of the
// glyphs' widths may cost it a step or two.
void narrowToFit(QLabel *label, int width)
{
    constexpr int kNarrowest = 80;
    QFont font = label->font();
    const qreal natural = QFontMetricsF(font).horizontalAdvance(label->text());
    if (natural <= width)
        return;
    int stretch = std::clamp(int(100 * width / natural), kNarrowest, 99);
    for (font.setStretch(stretch);
         stretch > kNarrowest && QFontMetricsF(font).horizontalAdvance(label->text()) > width;)
        font.setStretch(--stretch);
    label->setFont(font);
}

QRadioButton *difficulty(QWidget *parent, const QString &caption, int tag, QRect place)
{
    auto *button = new tk::RadioButton(caption, parent);
    button->setGeometry(place);
    button->setProperty("Tag", tag);
    // Black on the ochre ground reads at about 3:1: the text stands on a
    // white ring, as the window's other texts do.
    button->setHalo(Qt::white);
    return button;
}

} // namespace

TForm1::TForm1(tk::Services &services, Forms &forms) : tk::Form(services), forms_(forms)
{
    setWindowTitle(QStringLiteral("Einstellungen"));
    setFont(tk::sansFont());
    tk::setGround(this, kOcker);
    move(192, 107);
    // The designed outer size leaves the buttons no room below them with
    // this desktop's frame; the client area keeps a margin under them.
    const QSize client = tk::clientOfOuter(360, 248);
    resize(client.width(), std::max(client.height(), 192 + 25 + kRand));

    Image1 = new tk::Picture(this);
    Image1->setGeometry(208, 8, 78, 101);
    Image1->setPicture(QStringLiteral(":/assets/ghost.png"), true, tk::Picture::OwnSize);
    Image1->setAccessibleName(QStringLiteral("Velkgespenst"));
    Image1->onClick = [this] { dispatch([this] { Image1Click(); }); };

    Label1 = new tk::Label(QStringLiteral("Manchmal kommt ein Velkgespenst. Es erschreckt die "
                                          "Aufgaben so, daß sie sich verändern."),
                           this);
    Label1->setGeometry(24, 40, 177, 41);
    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The window text, black, reads on the ochre ground at only about 3:1. A
    // white ring around the glyphs gives every character a light ground of
    // its own, as on the level-1 task; the ochre and the black stay.
    Label1->setHalo(Qt::white);

    Label3 = new tk::Label(QStringLiteral("Schwierigkeitsgrade:"), this);
    Label3->setHalo(Qt::white); // on the ochre, as the notice

    BitBtn1 = glyphButton(this, QStringLiteral("OK"), QStringLiteral(":/assets/ok.xpm"), {56, 192, 81, 25});
    BitBtn1->setDefault(true);
    BitBtn2 = glyphButton(this, QStringLiteral("Abbrechen"), QStringLiteral(":/assets/cancel.xpm"), {200, 192, 83, 25});

    RB1 = difficulty(this, QStringLiteral("Leicht"), kBereichLeicht, kOrtLeicht);
    RB2 = difficulty(this, QStringLiteral("schwer"), kBereichSchwer, {168, 152, 58, 17});
    RB3 = difficulty(this, QStringLiteral("Unmöglich"), kBereichUnmoeglich, {232, 152, 113, 17});
    RB2->setChecked(true);

    // The label keeps the layout's margin from the frame and ends a margin
    // before the first radio button. The window font's text is a few pixels
    // wider than the layout's font made it (102 pixels for a box of 98), so
    // its letters are narrowed just enough; moved left instead, it would
    // touch the frame.
    Label3->setGeometry(8, 152, RB1->x() - kRand - 8, 13);
    narrowToFit(Label3, Label3->width());

    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, RB1);
    setTabOrder(RB1, RB2);
    setTabOrder(RB2, RB3);
    tk::tabToChecked({RB1, RB2, RB3});
    BitBtn1->setFocus();

    onClick(BitBtn1, [this] { BitBtn1Click(); });
    onClick(BitBtn2, [this] { BitBtn2Click(); });
    for (QRadioButton *rb : {RB1, RB2, RB3})
        connect(rb, &QRadioButton::toggled, this, [this, rb](bool checked) {
            if (checked)
                dispatch([this, rb] { RB2Click(rb); });
        });
}

void TForm1::RB2Click(QRadioButton *sender)
{
    TNotiz &notiz = forms_.Form2->Notiz1;
    const int tag = sender->property("Tag").toInt();
    notiz.Integer1 = tag;
    notiz.Integer2 = tag - kBereichBAbstand;
    const bool gespenst = sender == RB2 || sender == RB3;
    Label1->setVisible(gespenst);
    Image1->setVisible(gespenst);
    notiz.Byte1 = gespenst ? kGespenstAn : 0;
}

void TForm1::Image1Click()
{
    services().sound.playSync(kGespenstSound);
}

void TForm1::BitBtn1Click()
{
    forms_.Form2->startGhost();
    forms_.Form2->Show();
    Hide();
}

void TForm1::BitBtn2Click()
{
    Close();
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the focused button, or else the default one; Escape
    // presses the cancel button.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto *focused = qobject_cast<QPushButton *>(focusWidget()))
            focused->click();
        else
            BitBtn1->click();
        return;
    case Qt::Key_Escape:
        BitBtn2->click();
        return;
    default:
        tk::Form::keyPressEvent(event);
    }
}
