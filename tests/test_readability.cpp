// SPDX-License-Identifier: GPL-3.0-or-later
// Every text of every screen as a child reads it. Each window of the game and
// each kind of box is brought up in turn, and every visible text control in
// it (labels, buttons, radio buttons, text boxes, the boxes' texts) is
// measured against the ground its letters touch: 4.5:1 or more. Its letters,
// and the focus ring of every control that can take the keyboard, keep a
// couple of pixels from every edge of their window: a text or a ring at the
// edge reads as cut off. What is measured is found by walking the windows'
// controls, so a new control, or a new window of the game, is in the walk
// without a new test. CTest runs it again at 1.5 and 2 times the scale. Each
// screen's texts are printed with their ratios, the worst first, and their
// distance from the window's edge.

#include "app/game.h"
#include "components/zahlbox.h"
#include "screens/film.h"
#include "screens/gefangen.h"
#include "screens/velk.h"
#include "screens/velkh.h"
#include "tests/support/fakes.h"
#include "tests/support/fixture.h"
#include "tests/support/pixels.h"
#include "toolkit/controls.h"
#include "toolkit/focus_ring.h"
#include "toolkit/form.h"
#include "toolkit/palette.h"
#include "toolkit/pictures.h"
#include "toolkit/qt_platform.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// The least room, in the window's own pixels, between a text's letters or a
// focus ring and the window's edges.
constexpr double kRand = 2;

// How far something keeps from its window's edges: the nearest one and the
// pixels between (negative where it runs past the edge).
struct Clearance {
    double pixels = 0;
    QString edge;
};

// The clearance of a rectangle of a window, both in the window's pixels.
Clearance clearance(const QRectF &inside, const QSizeF &window)
{
    const std::pair<double, const char *> sides[] = {
        {inside.left(), "left"},
        {inside.top(), "top"},
        {window.width() - inside.right(), "right"},
        {window.height() - inside.bottom(), "bottom"},
    };
    Clearance nearest{sides[0].first, QString::fromLatin1(sides[0].second)};
    for (const auto &[pixels, edge] : sides)
        if (pixels < nearest.pixels)
            nearest = {pixels, QString::fromLatin1(edge)};
    return nearest;
}

// One text as the window shows it.
struct Text {
    QString where; // window or box, then the control's class
    QString text;
    QRgb ink = 0;
    TextReading reading;
    Clearance room; // of its letters
};

// The focus ring around one control, where the control takes the keyboard.
struct Ring {
    QString where; // window, then the control's class and name
    Clearance room;
};

// The text a control shows and the palette role it is drawn in; no text for
// controls that show none.
std::pair<QString, QPalette::ColorRole> shownText(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return {label->text(), QPalette::WindowText};
    if (const auto *button = qobject_cast<const QPushButton *>(w))
        return {button->text(), QPalette::ButtonText};
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return {button->text(), QPalette::WindowText}; // radio buttons and check boxes
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return {edit->echoMode() == QLineEdit::Normal ? edit->text() : QString(), QPalette::Text};
    return {};
}

// A picture of part of a window as the screen shows it, in device pixels.
QImage picture(QWidget *window, const QRect &part)
{
    return window->grab(part).toImage().convertToFormat(QImage::Format_RGB32);
}

// Every visible text control of a window (or box), measured: the window is
// grabbed around the control, then again with the control's text drawn in
// a transparent colour; what differs are its letters.
QList<Text> readWindow(QWidget *window, const QString &name)
{
    QList<Text> texts;
    const qreal ratio = window->devicePixelRatioF();
    for (QWidget *w : window->findChildren<QWidget *>()) {
        const auto [text, role] = shownText(w);
        if (text.trimmed().isEmpty() || !w->isVisible())
            continue;
        QRect part = QRect(w->mapTo(window, QPoint(0, 0)), w->size()).adjusted(-2, -2, 2, 2) & window->rect();
        // From an even place: at 1.5 x an odd one lies between two of the
        // screen's pixels, and the part's pixels would not be the window's.
        part.setTopLeft(QPoint(part.left() & ~1, part.top() & ~1));
        const QImage shown = picture(window, part);
        const QPalette own = w->palette();
        QPalette invisible = own;
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            invisible.setColor(group, role, Qt::transparent);
        w->setPalette(invisible);
        const QImage bare = picture(window, part);
        w->setPalette(own);
        const QRgb ink = own.color(role).rgb();
        const TextReading reading = readText(shown, shown.rect(), ink, &bare);
        const QRectF letters(QPointF(part.topLeft()) + QPointF(reading.bounds.topLeft()) / ratio,
                             QSizeF(reading.bounds.size()) / ratio);
        texts.append({QStringLiteral("%1 %2").arg(name, QString::fromLatin1(w->metaObject()->className())), text, ink,
                      reading, clearance(letters, window->size())});
    }
    return texts;
}

// The focus ring of every control of a game window that can take the
// keyboard (by Tab, the arrow keys or a click): it lies FocusRing::kWidth
// pixels around the control, within the control's parent.
QList<Ring> ringsOf(tk::Form *window)
{
    QList<Ring> rings;
    const int k = tk::FocusRing::kWidth;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisible() || !w->isEnabled() || w == window->focusRing())
            continue;
        // Cut by the parent as it is by the window.
        const QRect ring = w->geometry().adjusted(-k, -k, k, k);
        Clearance room = clearance(QRectF(ring), w->parentWidget()->size());
        const QRect inWindow(w->parentWidget()->mapTo(window, ring.topLeft()), ring.size());
        if (const Clearance outer = clearance(QRectF(inWindow), window->size()); outer.pixels < room.pixels)
            room = outer;
        rings.append({QStringLiteral("%1 %2 \"%3\"")
                          .arg(window->objectName(), QString::fromLatin1(w->metaObject()->className()),
                               w->accessibleName().isEmpty() ? shownText(w).first : w->accessibleName()),
                      room});
    }
    return rings;
}

// The game's boxes, shown for real. Each is walked while it is up, then
// closed: a message box by its close box, a password box cancelled.
class WalkedBoxes : public tk::Dialogs {
public:
    QList<Text> texts;
    int walked = 0;

    void message(const QString &text) override
    {
        walkWhenUp();
        real_.message(text);
    }
    QString input(const QString &caption, const QString &prompt, const QString &defaultText) override
    {
        walkWhenUp();
        return real_.input(caption, prompt, defaultText);
    }
    void error(const QString &text) override
    {
        walkWhenUp();
        real_.error(text);
    }

private:
    // Looks for the box once it is up: the first look comes as soon as
    // the box's own event loop runs.
    void walkWhenUp()
    {
        QTimer::singleShot(0, [this] { walkIfUp(); });
    }
    void walkIfUp()
    {
        QWidget *box = QApplication::activeModalWidget();
        if (!box || !box->isVisible()) {
            QTimer::singleShot(5, [this] { walkIfUp(); });
            return;
        }
        ++walked;
        texts += readWindow(box, QStringLiteral("box \"%1\"").arg(box->windowTitle()));
        box->close();
    }

    tk::QtDialogs real_;
};

// The game on the test doubles, but with real boxes.
struct Walk {
    fake::Kit kit;
    WalkedBoxes boxes;
    tk::Dispatcher dispatcher{boxes};
    tk::Services services{kit.timers,  boxes,      kit.media,   kit.sound, kit.random,
                          kit.process, dispatcher, kit.desktop, kit.paper};
    Game game{services};

    Walk() { game.start(); }

    // The window alone on the screen, with a digit in its answer box.
    void showAlone(tk::Form *window)
    {
        for (tk::Form *other : game.windows())
            if (other != window)
                other->Hide();
        window->Show();
        if (auto *box = qobject_cast<QLineEdit *>(window->focusHome()); box && box->isEnabled())
            QTest::keyClicks(box, QStringLiteral("7"));
    }
};

using Scene = std::function<void(Walk &)>;

} // namespace

Q_DECLARE_METATYPE(Scene)

class TestReadability : public QObject {
    Q_OBJECT
private slots:
    // Each window alone, then the states and boxes that only play brings up.
    void everyTextReadsOnItsGround_data()
    {
        QTest::addColumn<Scene>("scene");
        QTest::addColumn<int>("boxes"); // how many boxes the scene brings up
        const Walk names;
        const auto windows = names.game.windows();
        for (size_t i = 0; i < windows.size(); ++i)
            QTest::newRow(qPrintable(windows[i]->objectName() + u' ' + windows[i]->windowTitle()))
                << Scene([i](Walk &w) { w.showAlone(w.game.windows()[i]); }) << 0;

        QTest::newRow("level 2, the water risen past the task and Passwort") << Scene([](Walk &w) {
            TForm4 *level = formsOf(w.game).Form4;
            w.showAlone(level);
            // The left column fills first (449 rows of 400 ms), then the
            // main area, one row each 800 ms, up to row 150.
            w.kit.timers.advance(449 * 400 + (457 - 150) * 800);
            QCOMPARE(level->Image4->oberste(), 150);
        }) << 0;
        QTest::newRow("level 1 on Unmoeglich, its longest task") << Scene([](Walk &w) {
            TNotiz &notiz = formsOf(w.game).Form2->Notiz1;
            notiz.Integer1 = 200;
            notiz.Integer2 = 196;
            w.kit.random.queued = {199, 195};
            w.showAlone(formsOf(w.game).Form2);
            QCOMPARE(formsOf(w.game).Form2->Los->text(), QStringLiteral("199 - 195 ="));
        }) << 0;
        const auto level1 = [](Walk &w) -> Level {
            w.showAlone(formsOf(w.game).Form2);
            return levelOf(formsOf(w.game), 1);
        };
        QTest::newRow("\"Richtig\"") << Scene([level1](Walk &w) { Fixture::answerRight(level1(w)); }) << 1;
        QTest::newRow("\"Fehler!\"") << Scene([level1](Walk &w) {
            const Level l = level1(w);
            Fixture::answer(l.box, l.task->tag() + 1);
        }) << 1;
        QTest::newRow("password box") << Scene([level1](Walk &w) { level1(w).password->click(); }) << 1;
        QTest::newRow("error box") << Scene([](Walk &w) {
            w.kit.media.failing[QStringLiteral("1.avi")] = QStringLiteral("Datei 1.avi nicht gefunden");
            w.showAlone(formsOf(w.game).Form3);
        }) << 1;
    }
    void everyTextReadsOnItsGround()
    {
        QFETCH(Scene, scene);
        QFETCH(int, boxes);
        Walk w;
        scene(w);
        QCOMPARE(w.boxes.walked, boxes);
        QList<Text> texts = w.boxes.texts;
        QList<Ring> rings;
        // Where a box came up, the box is what the scene shows; else its windows.
        if (w.boxes.walked == 0)
            for (tk::Form *window : w.game.windows())
                if (window->isVisible()) {
                    texts += readWindow(window, window->objectName());
                    rings += ringsOf(window);
                }

        std::sort(texts.begin(), texts.end(),
                  [](const Text &a, const Text &b) { return a.reading.ratio < b.reading.ratio; });
        const auto hex = [](QRgb c) { return QStringLiteral("#%1").arg(c & 0xffffff, 6, 16, QLatin1Char('0')); };
        const auto room = [](const Clearance &c) {
            return QStringLiteral("%1 px from the %2 edge").arg(c.pixels, 0, 'f', 1).arg(c.edge);
        };
        QStringList unreadable;
        QStringList atTheEdge;
        for (const Text &t : texts) {
            const QString line = QStringLiteral("%1:1  \"%2\"  %3 on %4  (%5, %6 pixels inked, %7)")
                                     .arg(t.reading.ratio, 0, 'f', 2)
                                     .arg(t.text, hex(t.ink), hex(t.reading.ground), t.where)
                                     .arg(t.reading.inked)
                                     .arg(room(t.room));
            qInfo().noquote() << line;
            // A text whose letters are not found in its colour is not drawn
            // as the measure assumes: that fails too.
            if (t.reading.ratio < 4.5 || t.reading.inked < 5)
                unreadable << line;
            if (t.reading.inked > 0 && t.room.pixels < kRand)
                atTheEdge << line;
        }
        for (const Ring &r : rings) {
            const QString line = QStringLiteral("focus ring around %1: %2").arg(r.where, room(r.room));
            qInfo().noquote() << line;
            if (r.room.pixels < kRand)
                atTheEdge << line;
        }
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("\n"))));
        QVERIFY2(atTheEdge.isEmpty(),
                 qPrintable(QStringLiteral("closer than %1 px to a window's edge:\n").arg(kRand)
                            + atTheEdge.join(QStringLiteral("\n"))));
    }

    // A ring under a button's caption leaves its letters where the style
    // draws them, beside a glyph too, and is what they stand on.
    void ringLeavesTheLettersInPlace_data()
    {
        QTest::addColumn<bool>("radio");
        QTest::addColumn<bool>("glyph");
        QTest::newRow("push button") << false << false;
        QTest::newRow("push button with a glyph") << false << true;
        QTest::newRow("radio button") << true << false;
    }
    void ringLeavesTheLettersInPlace()
    {
        QFETCH(bool, radio);
        QFETCH(bool, glyph);
        QWidget window;
        tk::setGround(&window, QColor(192, 192, 192));
        window.resize(160, 45);
        QAbstractButton *button = nullptr;
        std::function<void()> ring;
        if (radio) {
            auto *b = new tk::RadioButton(QStringLiteral("Passwort"), &window);
            ring = [b] { b->setHalo(Qt::white); };
            button = b;
        } else {
            auto *b = new tk::Button(QStringLiteral("Passwort"), &window);
            ring = [b] { b->setHalo(Qt::white); };
            button = b;
        }
        button->setFont(tk::sansFont(11, true));
        button->setGeometry(10, 10, 120, 25);
        if (glyph) {
            const QString ok = QStringLiteral(":/assets/ok.xpm");
            button->setIcon(tk::glyphIcon(ok, false));
            button->setIconSize(tk::loadPicture(ok, false).size());
        }
        const QRgb ink = qRgb(0, 0, 160);
        tk::setTextColour(button, QColor(ink));
        window.show();
        const QRect part = button->geometry();
        const QImage plain = picture(&window, part);
        ring();
        const QImage ringed = picture(&window, part);

        int letters = 0;
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                if (plain.pixel(x, y) == ink) {
                    ++letters;
                    QVERIFY2(ringed.pixel(x, y) == ink, qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
                }
        QVERIFY2(letters > 10, qPrintable(QString::number(letters)));
        QCOMPARE(readText(ringed, ringed.rect(), ink).ground, qRgb(255, 255, 255));
        QVERIFY(readText(plain, plain.rect(), ink).ground != qRgb(255, 255, 255));
    }
};

QTEST_MAIN(TestReadability)
#include "test_readability.moc"
