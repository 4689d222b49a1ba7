// SPDX-License-Identifier: GPL-3.0-or-later
// The four clip windows: their layout, the show steps (the level behind is
// stopped before the clip opens), a clip that fails to open, every way of
// closing them, and the first one being raised again by level 1's hand-over.

#include "screens/film.h"
#include "screens/film2.h"
#include "screens/film3.h"
#include "screens/film4.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/texts.h"
#include "screens/velk.h"
#include "screens/velkh.h"
#include "tests/support/fixture.h"
#include "toolkit/timer.h"
#include "toolkit/controls.h"
#include "toolkit/focus_ring.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// One clip window as the tests see it.
struct Szene {
    tk::Form *form;
    tk::SpeedButton *button;
    QString name;
    QString clip;
    QString rect;                   // the video rectangle as the media log writes it
    std::vector<tk::Timer *> stops; // the level timers its show stops
};

Szene szene(Fixture &f, int screen)
{
    const Forms &w = f.forms();
    switch (screen) {
    case 3:
        return {w.Form3, w.Form3->SpeedButton1, "Form3", "1.avi", "rect 10,10,200,200", {&w.Form2->Timer1}};
    case 5:
        return {w.Form5, w.Form5->SpeedButton1, "Form5",
                "3.avi", "rect 10,10,200,200",  {&w.Form4->Go, &w.Form4->Timer1, &w.Form4->Timer2}};
    case 7:
        return {w.Form7, w.Form7->SpeedButton1, "Form7",
                "5.avi", "rect 10,10,330,250",  {&w.Form6->Go, &w.Form6->Timer1}};
    default:
        return {w.Form8, w.Form8->SpeedButton1, "Form8",
                "4.avi", "rect 10,10,320,240",  {&w.Form6->Timer1, &w.Form6->Go}};
    }
}

// Every level timer that a clip window might stop.
std::vector<tk::Timer *> levelTimers(Fixture &f)
{
    const Forms &w = f.forms();
    return {&w.Form2->Timer1, &w.Form4->Go, &w.Form4->Timer1, &w.Form4->Timer2, &w.Form6->Go, &w.Form6->Timer1};
}

void screens()
{
    QTest::addColumn<int>("screen");
    QTest::newRow("first next-level") << 3;
    QTest::newRow("second next-level") << 5;
    QTest::newRow("won") << 7;
    QTest::newRow("lost") << 8;
}

// Runs a function when the watched window is shown.
class OnShow : public QObject {
public:
    OnShow(QWidget *window, std::function<void()> run) : run_(std::move(run)) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            run_();
        return false;
    }

private:
    std::function<void()> run_;
};

// Level 1 from the settings screen, skipped with its password: the first
// next-level window comes up on Go's first tick.
TForm2 *toFirstClip(Fixture &f)
{
    f.forms().Form1->BitBtn1->click();
    f.passLevel(1);
    f.advance(200);
    return f.forms().Form2;
}

// Brings a clip window up the way its hand-over does.
void reach(Fixture &f, int screen)
{
    const Forms &w = f.forms();
    switch (screen) {
    case 3:
        toFirstClip(f);
        break;
    case 5:
        w.Form1->Hide();
        w.Form4->Show();
        w.Form4->Go.setEnabled(true);
        w.Form5->Show();
        w.Form4->Hide();
        break;
    default:
        w.Form1->Hide();
        w.Form6->Show();
        w.Form6->Timer1.setEnabled(true);
        szene(f, screen).form->Show();
        break;
    }
}

// The rest of an Enter whose press closed a box: its repeats, then its
// release, where the keyboard now is.
void restOfAnEnter(QWidget *window)
{
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    for (int i = 0; i < 3; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QCoreApplication::sendEvent(target, &repeat);
    }
    QTest::keyRelease(target, Qt::Key_Return);
}

bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

} // namespace

class TestCutscenes : public QObject {
    Q_OBJECT
private slots:
    void window_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QRect>("button");
        // The layouts give the outer size of a tool window at 96 dpi, with a
        // 4-pixel frame on each side and a 17-pixel caption; the client area
        // keeps that size under an ordinary window's frame.
        QTest::newRow("first next-level")
            << 3 << "Nächste Level." << QSize(265, 260) << QSize(257, 235) << QRect(227, 208, 25, 22);
        QTest::newRow("second next-level")
            << 5 << "Nächster Level" << QSize(265, 260) << QSize(257, 235) << QRect(227, 208, 25, 22);
        QTest::newRow("won") << 7 << "Gewonnen" << QSize(357, 340) << QSize(349, 315) << QRect(5, 288, 339, 22);
        QTest::newRow("lost") << 8 << "Verloren" << QSize(393, 324) << QSize(385, 299) << QRect(6, 272, 371, 22);
    }
    void window()
    {
        QFETCH(int, screen);
        QFETCH(QString, caption);
        QFETCH(QSize, outer);
        QFETCH(QSize, client);
        QFETCH(QRect, button);
        Fixture f;
        const Szene s = szene(f, screen);
        QCOMPARE(s.form->windowTitle(), caption);
        // An ordinary window, which task bars list, with a close box only.
        QCOMPARE(s.form->windowType(), Qt::Window);
        QVERIFY(s.form->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!s.form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QCOMPARE(s.form->size(), client);
        QVERIFY(s.form->minimumSize() != s.form->maximumSize()); // sizable
        QCOMPARE(s.button->geometry(), button);
        QCOMPARE(s.button->text(), QString());
        QCOMPARE(s.button->focusPolicy(), Qt::TabFocus); // Tab reaches it, a click does not focus it
        QVERIFY(!s.button->accessibleName().isEmpty());
        QVERIFY(f.media.log.isEmpty()); // no clip is touched before the window shows

        s.form->Show();
        // Centred on the screen: the designed outer frame around the client.
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint mitte = s.form->pos() + QPoint(outer.width(), outer.height()) / 2;
        QVERIFY2((mitte - area.center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(mitte.x()).arg(mitte.y())));

        // Dark grey ground, the red glyph centred on the button, white see-through.
        const QImage bild = s.form->grab().toImage();
        QCOMPARE(QColor(bild.pixel(s.form->width() - 3, 3)), QColor(45, 45, 45));
        const QImage knopf = s.button->grab().toImage();
        QRect rot;
        for (int y = 0; y < knopf.height(); ++y)
            for (int x = 0; x < knopf.width(); ++x)
                if (isRed(knopf.pixel(x, y)))
                    rot |= QRect(x, y, 1, 1);
        QCOMPARE(rot.size(), QSize(17, 13));
        QVERIFY(qAbs(rot.center().x() - knopf.rect().center().x()) <= 1);
        QVERIFY(qAbs(rot.center().y() - knopf.rect().center().y()) <= 1);
        tk::SpeedButton leer(nullptr);
        leer.resize(s.button->size());
        const QImage flaeche = leer.grab().toImage();
        const QPoint zwischen(rot.center().x(), rot.top() + 9); // the white row between triangle and bar
        QCOMPARE(QColor(knopf.pixel(zwischen)), QColor(flaeche.pixel(zwischen)));

        // Resizing moves neither the controls nor the picture.
        const qsizetype logged = f.media.log.size();
        s.form->resize(600, 500);
        QCOMPARE(s.button->geometry(), button);
        QCOMPARE(f.media.log.size(), logged);
    }

    void passwordLine_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("password");
        QTest::newRow("first next-level") << 3 << "rote Laterne";
        QTest::newRow("second next-level") << 5 << "Kerzen am Fels";
    }
    void passwordLine()
    {
        QFETCH(int, screen);
        QFETCH(QString, password);
        Fixture f;
        TForm3 *w = screen == 3 ? f.forms().Form3 : f.forms().Form5;
        QCOMPARE(w->Label1->text() + w->Label2->text(), "Passwort für nächste Level heißt: " + password);
        // Both lines lie below the clip's picture and inside the window, two
        // pixels in from its left edge; the password has a line of its own
        // under the lead text, clear of the eject button.
        const QRect bildRect(10, 10, 200, 200);
        QCOMPARE(w->Label1->pos(), QPoint(2, bildRect.bottom() + 1));
        QCOMPARE(w->Label2->x(), 2);
        QVERIFY(w->Label2->y() > w->Label1->y());
        QVERIFY(!w->Label2->geometry().intersects(w->SpeedButton1->geometry()));
        QVERIFY(!w->Label1->geometry().intersects(w->SpeedButton1->geometry()));
        for (tk::Label *label : {w->Label1, w->Label2}) {
            QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
            QVERIFY(w->rect().contains(label->geometry()));
            QCOMPARE(label->palette().color(QPalette::WindowText), QColor(255, 255, 0));
        }
        // The whole password is seen as the label draws it, yellow on dark grey.
        w->Show();
        const QImage bild = w->grab().toImage();
        const QImage passwort = w->Label2->grab().toImage();
        const QRect r = w->Label2->geometry();
        int gelb = 0;
        for (int y = 0; y < r.height(); ++y)
            for (int x = 0; x < r.width(); ++x) {
                const QRgb p = passwort.pixel(x, y);
                QCOMPARE(bild.pixel(r.x() + x, r.y() + y), p);
                if (qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) < 60)
                    ++gelb;
                else
                    QVERIFY(qBlue(p) <= 45 && qRed(p) >= 45); // the ground or a blend with it
            }
        QVERIFY(gelb > 0);
    }

    void firstPasswordIsAcceptedByLevel1()
    {
        Fixture f;
        f.forms().Form1->BitBtn1->click();
        f.dialogs.answerInput(f.forms().Form3->Label2->text());
        f.forms().Form2->SpeedButton2->click();
        QVERIFY(f.forms().Form2->Go.enabled());
    }

    void showSteps_data() { screens(); }
    void showSteps()
    {
        QFETCH(int, screen);
        Fixture f;
        const Szene s = szene(f, screen);
        const std::vector<tk::Timer *> alle = levelTimers(f);
        for (tk::Timer *t : alle)
            t->setEnabled(true);
        QStringList beimOeffnen;
        bool sichtbarBeimOeffnen = true;
        f.media.onOpen = [&](const QString &) {
            sichtbarBeimOeffnen = s.form->isVisible();
            for (tk::Timer *t : s.stops)
                beimOeffnen << (t->enabled() ? "on" : "off");
        };
        s.form->Show();

        QCOMPARE(f.media.log, (QStringList{"open " + s.clip, "display " + s.name, s.rect, "play " + s.clip}));
        QCOMPARE(beimOeffnen, QStringList(int(s.stops.size()), "off"));
        QVERIFY(!sichtbarBeimOeffnen);
        QVERIFY(s.form->isVisible());
        QVERIFY(f.dialogs.shown.empty());
        // Exactly the named timers are stopped; this window's own handler ran
        // and no other window's.
        for (tk::Timer *t : alle) {
            const bool named = std::find(s.stops.begin(), s.stops.end(), t) != s.stops.end();
            QCOMPARE(t->enabled(), !named);
        }
    }

    void failedOpen_data() { screens(); }
    void failedOpen()
    {
        QFETCH(int, screen);
        Fixture f;
        const Szene s = szene(f, screen);
        for (tk::Timer *t : s.stops)
            t->setEnabled(true);
        f.media.failing[s.clip] = QStringLiteral("Die Datei fehlt");
        bool sichtbarImKasten = true;
        f.dialogs.whenBox([&](const fake::Box &) {
            sichtbarImKasten = s.form->isVisible();
            return QString();
        });
        s.form->Show();

        QCOMPARE(f.dialogs.shown.size(), size_t(1));
        QCOMPARE(f.dialogs.shown.front().kind, fake::Box::Error);
        QCOMPARE(f.dialogs.shown.front().text, QStringLiteral("Die Datei fehlt."));
        QVERIFY(!sichtbarImKasten);
        QVERIFY(s.form->isVisible());
        QCOMPARE(f.media.log, QStringList{"open " + s.clip}); // no picture, no playback
        for (tk::Timer *t : s.stops)
            QVERIFY(!t->enabled());
        QVERIFY(!f.ended());
    }

    void close_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<bool>("clipOpened");
        for (int screen : {3, 5, 7, 8})
            for (bool byButton : {true, false})
                for (bool opened : {true, false})
                    QTest::addRow("Form%d %s%s", screen, byButton ? "button" : "close box",
                                  opened ? "" : ", clip missing")
                        << screen << byButton << opened;
    }
    void close()
    {
        // A clip that never opened changes nothing here: the game goes on.
        QFETCH(int, screen);
        QFETCH(bool, byButton);
        QFETCH(bool, clipOpened);
        Fixture f;
        const Szene s = szene(f, screen);
        if (!clipOpened)
            f.media.failing[s.clip] = QStringLiteral("Die Datei fehlt");
        reach(f, screen);
        QCOMPARE(f.dialogs.texts().contains("Die Datei fehlt."), !clipOpened);
        const QStringList vorher = f.visible();
        QVERIFY(vorher.contains(s.name));
        const QString stop = (clipOpened ? "stop " : "stop (not open) ") + s.clip;

        // The next level comes up with the clip already stopped and this
        // window still in front of it.
        QStringList beimNaechsten;
        tk::Form *naechstes
            = screen == 3 ? static_cast<tk::Form *>(f.forms().Form4) : static_cast<tk::Form *>(f.forms().Form6);
        OnShow spy(naechstes, [&] {
            beimNaechsten << f.media.log.last() << (s.form->isVisible() ? "visible" : "hidden")
                          << (f.forms().Form2->Go.enabled() ? "Go on" : "Go off");
        });
        const int boxes = int(f.dialogs.shown.size());
        if (byButton)
            s.button->click();
        else
            Fixture::closeBox(s.form);

        QCOMPARE(f.media.log.last(), stop);
        QCOMPARE(int(f.dialogs.shown.size()), boxes);
        switch (screen) {
        case 3:
            QCOMPARE(beimNaechsten, (QStringList{stop, "visible", "Go off"}));
            QCOMPARE(f.visible(), QStringList{"Form4"});
            break;
        case 5:
            QCOMPARE(beimNaechsten, (QStringList{stop, "visible", "Go off"}));
            QCOMPARE(f.visible(), QStringList{"Form6"});
            break;
        case 7:
            QVERIFY(f.process.ended);
            QVERIFY(beimNaechsten.isEmpty());
            QCOMPARE(f.visible(), vorher); // nothing more is shown or hidden
            return;
        case 8:
            QVERIFY(beimNaechsten.isEmpty());
            QCOMPARE(f.visible(), QStringList{"Form6"});
            QVERIFY(!f.forms().Form6->Timer1.enabled());
            QVERIFY(!f.forms().Form6->Go.enabled());
            break;
        }
        QVERIFY(!f.ended());
        // Nothing brings the window back.
        f.advance(1000);
        QVERIFY(!s.form->isVisible());
        QCOMPARE(f.media.log.count("open " + s.clip), 1);
    }

    // While the clip plays Enter and Space do nothing: the password must be
    // read. Once the clip has played to its end, or when it could not be
    // opened (after its error box), the eject button has the keyboard and
    // its ring, and Enter goes on. The rest of an Enter whose press closed a
    // box (its repeats and its release) presses nothing.
    void enterGoesOnOnceTheClipIsOver_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("clipOpens");
        QTest::addColumn<int>("key");
        for (int screen : {3, 5, 7, 8})
            for (bool opens : {true, false})
                QTest::addRow("Form%d, %s", screen, opens ? "played to its end" : "clip missing")
                    << screen << opens << int(opens == (screen % 2 == 1) ? Qt::Key_Return : Qt::Key_Space);
    }
    void enterGoesOnOnceTheClipIsOver()
    {
        QFETCH(int, screen);
        QFETCH(bool, clipOpens);
        QFETCH(int, key);
        Fixture f;
        const Szene s = szene(f, screen);
        if (!clipOpens)
            f.media.failing[s.clip] = QStringLiteral("Die Datei fehlt");
        reach(f, screen);
        QVERIFY(QTest::qWaitForWindowActive(s.form));
        const auto stops = [&f] { return f.media.log.filter(QStringLiteral("stop")).size(); };
        if (clipOpens) {
            QCOMPARE(s.form->focusWidget(), s.form);
            for (int i = 0; i < 3; ++i)
                for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
                    Fixture::press(s.form, k);
            f.advance(1000); // level 1's hand-over shows the first clip again meanwhile
            QVERIFY(s.form->isVisible());
            QCOMPARE(stops(), 0);
            QCOMPARE(s.form->focusWidget(), s.form);
            QVERIFY(!s.form->focusRing()->isVisible());
            QVERIFY(f.media.end(s.clip));
        } else {
            QCOMPARE(f.dialogs.newErrors(), QStringLiteral("Die Velk!: Die Datei fehlt."));
        }
        QCOMPARE(s.form->focusWidget(), s.button);
        QVERIFY(s.form->focusRing()->isVisible());
        const int k = tk::FocusRing::kWidth;
        QCOMPARE(s.form->focusRing()->geometry(), s.button->geometry().adjusted(-k, -k, k, k));
        // The button tells a screen reader which keys close the window.
        const QString keys = QAccessible::queryAccessibleInterface(s.button)->text(QAccessible::Description);
        for (const char *name : {"Escape", "Eingabetaste", "Leertaste"})
            QVERIFY2(keys.contains(QLatin1String(name)), qPrintable(keys));

        restOfAnEnter(s.form);
        QVERIFY(s.form->isVisible());
        QCOMPARE(stops(), 0);
        try {
            Fixture::press(s.form, Qt::Key(key));
        } catch (const tk::Halt &) {}
        QCOMPARE(stops(), 1);
        QCOMPARE(f.process.ended, screen == 7);
        QVERIFY(!s.form->isVisible() || f.process.ended);
    }

    void firstClipIsRaisedNotRestartedByLevel1sHandOver()
    {
        Fixture f;
        TForm2 *level = toFirstClip(f);
        QCOMPARE(f.visible(), QStringList{"Form3"});
        for (int i = 0; i < 5; ++i) {
            f.advance(200);
            QVERIFY(level->Go.enabled());
            QCOMPARE(f.visible(), QStringList{"Form3"});
        }
        QCOMPARE(f.media.log, (QStringList{"open 1.avi", "display Form3", "rect 10,10,200,200", "play 1.avi"}));

        f.forms().Form3->SpeedButton1->click();
        QVERIFY(!level->Go.enabled());
        f.advance(2000);
        QCOMPARE(f.visible(), QStringList{"Form4"});
        QCOMPARE(f.media.log.count("open 1.avi"), 1);
        QCOMPARE(f.dialogs.texts(), QStringList{kPasswortFrage});
    }

    void firstClipNeverTakesTheFocusFromAnotherProgram()
    {
        // Level 1's hand-over shows the clip again every 200 ms. While another
        // program has the focus, the clip is left where it is: not raised over
        // that program, not restored from the task bar (the window manager
        // would focus it), not activated.
        Fixture f;
        toFirstClip(f);
        f.desktop.active = false;
        f.desktop.log.clear();
        f.advance(1000);
        QCOMPARE(f.desktop.log, QStringList());
        // While the game has the focus, each tick keeps the clip above the
        // game's other windows, and a minimised clip comes back at the next
        // tick; it is not activated again.
        f.desktop.active = true;
        f.desktop.log.clear();
        f.advance(200);
        QCOMPARE(f.desktop.log, (QStringList{"restore Form3", "raise Form3"}));
        // Once the clip has the focus it is in front already: not raised
        // again, which in the moment before the game hears of a switch to
        // another program would lift it over that program.
        QVERIFY(QTest::qWaitForWindowActive(f.forms().Form3));
        f.desktop.log.clear();
        f.advance(200);
        QCOMPARE(f.desktop.log, QStringList{"restore Form3"});
        // Level 2, shown anew when the clip closes, takes the focus.
        f.desktop.log.clear();
        f.forms().Form3->SpeedButton1->click();
        QCOMPARE(f.desktop.log, (QStringList{"restore Form4", "raise Form4", "activate Form4"}));
    }

    void processEndStopsThePlayingClips()
    {
        // The lost clip may still play when the player closes level 3.
        Fixture f;
        reach(f, 8);
        f.media.log.clear();
        f.game.release();
        QVERIFY(f.media.log.contains("stop 4.avi"));
        QCOMPARE(f.media.log.filter(QStringLiteral("stop")).size(), 4);
        QCOMPARE(f.sound.log, QStringList{"stop"});
    }
};

QTEST_MAIN(TestCutscenes)
#include "test_cutscenes.moc"
