// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader gets of each window (names, descriptions, relations,
// values, and what it is told as the game goes on), and playing with the
// keyboard alone: Tab stops, Enter and Space on the password buttons, Escape
// on the clip windows, where the keyboard goes after a box and when a clip
// shows, the focus ring.

#include "components/zahlbox.h"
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
#include "tests/support/media.h"
#include "tests/support/paths.h"
#include "tests/support/pixels.h"
#include "toolkit/controls.h"
#include "toolkit/focus_ring.h"
#include "toolkit/pictures.h"
#include "toolkit/qt_media.h"

#include <QAccessible>
#include <QAccessibleBridge>
#include <QAccessibleBridgePlugin>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QtPlugin>

#include <memory>
#include <vector>

namespace {

// What a screen reader is told as the game goes on, as the platform's
// accessibility bridge gets it (on X11, the AT-SPI bridge): each event with
// the object it is about (for comparison only: it may be gone by now), the
// value a value change carries, and what the object of a focus or a
// description change says at that moment.
struct Heard {
    QAccessible::Event type;
    const QObject *object;
    QVariant value;
    QString name;
    QString description;
};

std::vector<Heard> &heard()
{
    static std::vector<Heard> told;
    return told;
}

class Ear : public QAccessibleBridge {
public:
    void setRootObject(QAccessibleInterface *) override {}
    void notifyAccessibilityUpdate(QAccessibleEvent *event) override
    {
        Heard h{event->type(), event->object(), {}, {}, {}};
        if (event->type() == QAccessible::ValueChanged)
            h.value = static_cast<QAccessibleValueChangeEvent *>(event)->value();
        if (event->type() == QAccessible::Focus || event->type() == QAccessible::DescriptionChanged)
            if (QAccessibleInterface *told = event->accessibleInterface()) {
                h.name = told->text(QAccessible::Name);
                h.description = told->text(QAccessible::Description);
            }
        heard().push_back(h);
    }
};

// Qt hands every accessibility event to the bridges its plugins make, also on
// the offscreen platform; this one is linked into the test.
class EarPlugin : public QAccessibleBridgePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QAccessibleBridgeFactoryInterface" FILE "accessibility_bridge.json")
public:
    // The platform never deletes its bridges: the plugin keeps its own.
    QAccessibleBridge *create(const QString &) override
    {
        ear_ = std::make_unique<Ear>();
        return ear_.get();
    }

private:
    std::unique_ptr<Ear> ear_;
};

// The last focus event heard, or null.
const Heard *lastFocus()
{
    for (auto it = heard().rbegin(); it != heard().rend(); ++it)
        if (it->type == QAccessible::Focus)
            return &*it;
    return nullptr;
}

// The last description told of the object, or a null string.
QString descriptionTold(const QObject *object)
{
    for (auto it = heard().rbegin(); it != heard().rend(); ++it)
        if (it->type == QAccessible::DescriptionChanged && it->object == object)
            return it->description;
    return {};
}

// The values told of the object, in order.
QList<int> valuesTold(const QObject *object)
{
    QList<int> values;
    for (const Heard &h : heard())
        if (h.type == QAccessible::ValueChanged && h.object == object)
            values << h.value.toInt();
    return values;
}

QAccessibleInterface *iface(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

// Every item a screen reader finds shown below the interface (itself
// included) whose name is empty, as "role class", one line each.
void nameless(QAccessibleInterface *item, QStringList &found)
{
    if (!item || item->state().invisible)
        return;
    if (item->text(QAccessible::Name).trimmed().isEmpty())
        found << QStringLiteral("role %1 %2")
                     .arg(int(item->role()))
                     .arg(QString::fromLatin1(item->object() ? item->object()->metaObject()->className() : "-"));
    for (int i = 0; i < item->childCount(); ++i)
        nameless(item->child(i), found);
}

// The same from the application down, through every window shown.
QStringList namelessShown()
{
    QStringList found;
    QAccessibleInterface *app = iface(qApp);
    for (int i = 0; i < app->childCount(); ++i)
        nameless(app->child(i), found);
    return found;
}

QString name(QObject *object)
{
    return iface(object)->text(QAccessible::Name);
}

// Level n on show, on "Leicht" without the ghost.
Level level(Fixture &f, int n)
{
    const Forms &w = f.forms();
    TNotiz &notiz = w.Form2->Notiz1;
    notiz.Integer1 = 30;
    notiz.Integer2 = 26;
    notiz.Byte1 = 0;
    const Level l = levelOf(w, n);
    l.form->Show();
    return l;
}

// A clip window and its eject button: 3, 5, 7 or 8 for Form3 to Form8.
std::pair<tk::Form *, QAbstractButton *> clipWindow(const Forms &w, int screen)
{
    switch (screen) {
    case 3:
        return {w.Form3, w.Form3->SpeedButton1};
    case 5:
        return {w.Form5, w.Form5->SpeedButton1};
    case 7:
        return {w.Form7, w.Form7->SpeedButton1};
    default:
        return {w.Form8, w.Form8->SpeedButton1};
    }
}

// Enter held down where the keyboard is: the key's repeats, then its release.
void holdEnter(QWidget *window)
{
    QWidget *target = window->focusWidget() ? window->focusWidget() : window;
    for (int i = 0; i < 3; ++i)
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent repeat(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
            QCoreApplication::sendEvent(target, &repeat);
        }
    QTest::keyRelease(target, Qt::Key_Return);
}

// The real clip player on the game's own clips, for what a screen reader
// finds in a window that plays one.
class RealClips final : public tk::MediaFactory {
public:
    RealClips() : real_(clipModuleOf(clipModulePath())) {}
    std::unique_ptr<tk::MediaPlayer> create() override { return real_.create(); }

private:
    tk::QtMediaFactory real_;
};

// What a level shows of a standing, and of how much it is the whole way.
struct Standing {
    QWidget *item;
    int done;
    int whole;
};

// The standings: 0 and 1 the water of level 2 (left, in the shaft), 2 the
// prisoner's climb, 3 and 4 the bars of the race (the player's, the
// rival's).
Standing standingOf(const Forms &w, int which)
{
    const auto water = [](Wasser *area) {
        return Standing{area, area->height() - std::min(area->oberste(), area->height()), area->height()};
    };
    switch (which) {
    case 0:
        return water(w.Form4->Image3);
    case 1:
        return water(w.Form4->Image4);
    case 2: // from the top at 424 up to one above row 10
        return {w.Form4->Label1, std::min(424 - w.Form4->Label1->y(), 415), 415};
    case 3: // it wins once longer than 360
        return {w.Form6->Button1, std::min(w.Form6->Button1->height(), 361), 361};
    default: // it wins at 362
        return {w.Form6->Button2, std::min(w.Form6->Button2->height(), 362), 362};
    }
}

} // namespace

Q_IMPORT_PLUGIN(EarPlugin)

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void init() { heard().clear(); }

    // The application's description is what a screen reader lists beside
    // its name: Qt gives the program's path there.
    void applicationSaysWhatItIs()
    {
        Fixture f;
        QAccessibleInterface *app = iface(qApp);
        QCOMPARE(app->role(), QAccessible::Application);
        const QString description = app->text(QAccessible::Description);
        QVERIFY2(description != QCoreApplication::applicationFilePath(), qPrintable(description));
        QVERIFY2(!description.contains(QLatin1Char('/')), qPrintable(description));
        // A sentence in the game's language that says what it is.
        QVERIFY2(description.startsWith(QStringLiteral("Ein Rechenspiel für Kinder")), qPrintable(description));
        QVERIFY2(description.endsWith(QLatin1Char('.')), qPrintable(description));
    }

    // A next-level clip comes up with the keyboard on the window: what a
    // screen reader says then is the window's name and description, and the
    // description holds the lead text with the password. Tab to the eject
    // button, or the clip's end bringing the keyboard there, says it again
    // before the keys.
    void clipWindowSaysThePassword_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("clip");
        QTest::newRow("after level 1") << 1 << "1.avi";
        QTest::newRow("after level 2") << 2 << "3.avi";
    }
    void clipWindowSaysThePassword()
    {
        QFETCH(int, n);
        QFETCH(QString, clip);
        Fixture f;
        const Level l = level(f, n);
        auto *film = static_cast<TForm3 *>(n == 1 ? f.forms().Form3 : f.forms().Form5);
        const QString said = QStringLiteral("Passwort für nächste Level heißt: ") + passwordAfter(n);
        QCOMPARE(film->Label1->text() + film->Label2->text(), said); // what the window shows
        QVERIFY(QTest::qWaitForWindowActive(l.form));
        f.dialogs.answerInput(passwordAfter(n));
        heard().clear();
        Fixture::press(l.form, Qt::Key_P, Qt::AltModifier);
        f.advance(200);
        QVERIFY(QTest::qWaitForWindowActive(film));
        QCOMPARE(QApplication::focusWidget(), film);

        const Heard *focus = lastFocus();
        QVERIFY(focus);
        QCOMPARE(focus->object, film);
        QCOMPARE(focus->name, film->windowTitle());
        QCOMPARE(focus->description, said);

        Fixture::press(film, Qt::Key_Tab);
        focus = lastFocus();
        QVERIFY(focus);
        QCOMPARE(focus->object, film->SpeedButton1);
        QVERIFY2(focus->description.startsWith(said + QStringLiteral(". ")), qPrintable(focus->description));
        QVERIFY2(focus->description.contains(QStringLiteral("Escape")), qPrintable(focus->description));

        // Back on the window, until the clip ends and the button takes the keyboard.
        Fixture::press(film, Qt::Key_Tab);
        film->setFocus();
        heard().clear();
        QVERIFY(f.media.end(clip));
        focus = lastFocus();
        QVERIFY(focus);
        QCOMPARE(focus->object, film->SpeedButton1);
        QVERIFY2(focus->description.startsWith(said + QStringLiteral(". ")), qPrintable(focus->description));
    }

    // The standings of levels 2 and 3 are values a screen reader reads and is
    // told of: the water's height, the prisoner's climb and the race's two
    // bars, each a progress bar from 0 to 100 % of its way, with a spoken
    // text, told with every change of its value as the game goes on.
    void standingsAreToldAsTheyChange_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<int>("waitMs");    // game time that passes
        QTest::addColumn<int>("answers");   // then right answers given
        QTest::addColumn<QString>("until"); // or right answers until this box
        const QString voll = QStringLiteral("zu %1 % voll");
        const QString oben = QStringLiteral("%1 % des Wegs nach oben");
        const QString schatz = QStringLiteral("%1 % des Wegs zum Schatz");
        QTest::newRow("level 2, left water, a minute") << 2 << 0 << "Wasser links" << voll << 60000 << 0 << "";
        QTest::newRow("level 2, left water, full") << 2 << 0 << "Wasser links" << voll << 179600 << 0 << "";
        QTest::newRow("level 2, the shaft's water rises next")
            << 2 << 1 << "Wasser im Schacht" << voll << 179600 + 100 * 800 << 0 << "";
        QTest::newRow("level 2, climb, three answers") << 2 << 2 << "Höhe des Gefangenen" << oben << 0 << 3 << "";
        QTest::newRow("level 2, climb to the top")
            << 2 << 2 << "Höhe des Gefangenen" << oben << 0 << 0 << QString(kNaechsteLevel);
        QTest::newRow("level 3, your bar, three answers") << 3 << 3 << "Dein Balken" << schatz << 0 << 3 << "";
        QTest::newRow("level 3, your bar at the treasure")
            << 3 << 3 << "Dein Balken" << schatz << 0 << 0 << QString(kGewonnen);
        QTest::newRow("level 3, the rival's bar, a minute")
            << 3 << 4 << "Balken des Gegners" << schatz << 60000 << 0 << "";
        QTest::newRow("level 3, the rival's bar at the treasure")
            << 3 << 4 << "Balken des Gegners" << schatz << 150000 << 0 << "";
    }
    void standingsAreToldAsTheyChange()
    {
        QFETCH(int, n);
        QFETCH(int, which);
        QFETCH(QString, name);
        QFETCH(QString, spoken);
        QFETCH(int, waitMs);
        QFETCH(int, answers);
        QFETCH(QString, until);
        Fixture f;
        const Level l = level(f, n);
        const Standing before = standingOf(f.forms(), which);
        QCOMPARE(before.done, 0);
        QAccessibleInterface *item = iface(before.item);
        QCOMPARE(item->role(), QAccessible::ProgressBar);
        QCOMPARE(item->text(QAccessible::Name), name);
        QVERIFY(!item->state().invisible);
        QAccessibleValueInterface *value = item->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 100);
        QCOMPARE(value->currentValue().toInt(), 0);
        QCOMPARE(item->text(QAccessible::Value), spoken.arg(0));

        heard().clear();
        f.advance(waitMs);
        Fixture::answerRight(l, answers);
        if (!until.isEmpty())
            QVERIFY(f.answerRightUntil(n, until) < 500);

        const Standing now = standingOf(f.forms(), which);
        QVERIFY(now.done > 0);
        const int percent = now.done * 100 / now.whole;
        QCOMPARE(value->currentValue().toInt(), percent);
        QCOMPARE(item->text(QAccessible::Value), spoken.arg(percent));
        QCOMPARE(item->text(QAccessible::Description), spoken.arg(percent));
        if (now.done == now.whole)
            QCOMPARE(percent, 100);
        // Told at every change, each value once, the last one what it reads now.
        const QList<int> told = valuesTold(before.item);
        QVERIFY(!told.isEmpty());
        QCOMPARE(told.last(), percent);
        for (qsizetype i = 1; i < told.size(); ++i)
            QVERIFY2(told[i] > told[i - 1],
                     qPrintable(QStringLiteral("told %1 after %2").arg(told[i]).arg(told[i - 1])));
        // The spoken text too, which screen readers keep as the description.
        QCOMPARE(descriptionTold(before.item), spoken.arg(percent));
    }

    // Whatever a window shows, a screen reader finds every item of it with
    // a name: no empty label, no nameless area.
    void everythingShownHasAName_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("waitMs"); // game time on the screen
        QTest::newRow("settings") << 1 << 0;
        QTest::newRow("level 1") << 2 << 0;
        QTest::newRow("first next-level clip") << 3 << 0;
        QTest::newRow("level 2") << 4 << 0;
        QTest::newRow("level 2, the water risen") << 4 << 200000;
        QTest::newRow("second next-level clip") << 5 << 0;
        QTest::newRow("level 3") << 6 << 0;
        QTest::newRow("level 3, the rival's bar grown") << 6 << 30000;
        QTest::newRow("won") << 7 << 0;
        QTest::newRow("lost") << 8 << 0;
    }
    void everythingShownHasAName()
    {
        QFETCH(int, screen);
        QFETCH(int, waitMs);
        Fixture f;
        tk::Form *form = f.game.windows()[screen - 1];
        if (screen != 1) {
            f.forms().Form1->Hide();
            if (screen == 2 || screen == 4 || screen == 6)
                level(f, screen / 2);
            else
                form->Show();
        }
        f.advance(waitMs);
        QVERIFY(form->isVisible());
        QCOMPARE(f.visible().size(), 1);
        const QStringList found = namelessShown();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
    }

    // The same for the picture of a clip that really plays.
    void aPlayingClipIsNamed_data()
    {
        QTest::addColumn<int>("screen");
        QTest::newRow("first next-level clip") << 3;
        QTest::newRow("won") << 7;
    }
    void aPlayingClipIsNamed()
    {
        QFETCH(int, screen);
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(mediaDir()));
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        GameFixture<RealClips> f;
        f.forms().Form1->Hide();
        tk::Form *form = f.game.windows()[screen - 1];
        form->Show();
        QVERIFY(f.dialogs.shown.empty()); // the clip opened
        // The picture is a widget of the window, beside the controls.
        QWidget *picture = nullptr;
        for (QWidget *child : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->geometry().contains(QPoint(20, 20)))
                picture = child;
        QVERIFY(picture);
        QCOMPARE(iface(picture)->text(QAccessible::Name), QStringLiteral("Film"));
        const QStringList found = namelessShown();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; "))));
        form->Close();
    }

    void settingsWindowReads()
    {
        Fixture f;
        TForm1 *s = f.forms().Form1;
        QCOMPARE(iface(s)->role(), QAccessible::Window);
        QCOMPARE(name(s), QStringLiteral("Einstellungen"));
        for (tk::Label *label : {s->Label1, s->Label3}) {
            QCOMPARE(iface(label)->role(), QAccessible::StaticText);
            QCOMPARE(name(label), label->text());
        }
        QCOMPARE(iface(s->Image1)->role(), QAccessible::Graphic);
        QCOMPARE(name(s->Image1), QStringLiteral("Velkgespenst"));
        QCOMPARE(name(s->BitBtn1), QStringLiteral("OK"));
        QCOMPARE(name(s->BitBtn2), QStringLiteral("Abbrechen"));
        QCOMPARE(name(s->RB1), QStringLiteral("Leicht"));
        QCOMPARE(name(s->RB2), QStringLiteral("schwer"));
        QCOMPARE(name(s->RB3), QStringLiteral("Unmöglich"));
        QVERIFY(iface(s->RB2)->state().checked);
        QVERIFY(!iface(s->RB1)->state().checked);
        // The focus ring is no part of the window for a screen reader.
        for (int i = 0; i < iface(s)->childCount(); ++i)
            QVERIFY(iface(s)->child(i)->object() != s->focusRing());
    }

    void tabEntersTheDifficultiesAtTheCheckedOne()
    {
        Fixture f;
        TForm1 *s = f.forms().Form1;
        QVERIFY(QTest::qWaitForWindowActive(s)); // the arrow keys act in the active window
        QCOMPARE(s->focusWidget(), s->BitBtn1);
        Fixture::press(s, Qt::Key_Tab);
        QCOMPARE(s->focusWidget(), s->BitBtn2);
        Fixture::press(s, Qt::Key_Tab);
        QCOMPARE(s->focusWidget(), s->RB2); // "schwer" is checked
        Fixture::press(s, Qt::Key_Tab);
        QCOMPARE(s->focusWidget(), s->BitBtn1); // out of the group
        Fixture::press(s, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(s->focusWidget(), s->RB2);

        // The arrow keys choose within the group; Tab then enters at the new choice.
        Fixture::press(s, Qt::Key_Left);
        QCOMPARE(s->focusWidget(), s->RB1);
        QVERIFY(s->RB1->isChecked());
        QCOMPARE(f.forms().Form2->Notiz1.Integer1, 30);
        Fixture::press(s, Qt::Key_Tab);
        Fixture::press(s, Qt::Key_Tab);
        Fixture::press(s, Qt::Key_Tab);
        QCOMPARE(s->focusWidget(), s->RB1);
        Fixture::press(s, Qt::Key_Right);
        Fixture::press(s, Qt::Key_Right);
        QVERIFY(s->RB3->isChecked());
        Fixture::press(s, Qt::Key_Tab, Qt::ShiftModifier);
        Fixture::press(s, Qt::Key_Tab);
        QCOMPARE(s->focusWidget(), s->RB3);
        QCOMPARE(f.forms().Form2->Notiz1.Integer1, 200);
    }

    void answerBoxIsLabelledByItsTask_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("draws");
        QTest::addColumn<QString>("next");
        QTest::newRow("level 1") << 1 << QList<int>{17, 5} << "17 - 5 =";
        QTest::newRow("level 2") << 2 << QList<int>{21, 9, 3} << "21 - 9 + 3 =";
        QTest::newRow("level 3") << 3 << QList<int>{8, 12, 6} << "8 - 12 + 6 =";
    }
    void answerBoxIsLabelledByItsTask()
    {
        QFETCH(int, n);
        QFETCH(QList<int>, draws);
        QFETCH(QString, next);
        Fixture f;
        const Level l = level(f, n);
        QAccessibleInterface *box = iface(l.box);
        QAccessibleInterface *los = iface(l.task);

        // The task label reads its task; the box reads "Antwort" with the task.
        QVERIFY(!l.task->text().isEmpty());
        QCOMPARE(los->role(), QAccessible::StaticText);
        QCOMPARE(los->text(QAccessible::Name), l.task->text());
        QCOMPARE(box->role(), QAccessible::EditableText);
        QCOMPARE(box->text(QAccessible::Name), QStringLiteral("Antwort"));
        QCOMPARE(box->text(QAccessible::Description), l.task->text());

        // The box is labelled by the task label, and the label labels the box.
        const auto labels = box->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->object(), l.task);
        const auto labelled = los->relations(QAccessible::Labelled);
        QCOMPARE(labelled.size(), 1);
        QCOMPARE(labelled.first().first->object(), l.box);

        // A right answer brings a new task, and the box reads that one.
        for (int d : draws)
            f.random.queued.push_back(d);
        Fixture::answerRight(l);
        QCOMPARE(f.dialogs.texts().first(), QStringLiteral("Richtig"));
        QCOMPARE(l.task->text(), next);
        QCOMPARE(los->text(QAccessible::Name), next);
        QCOMPARE(box->text(QAccessible::Description), next);
        QCOMPARE(box->text(QAccessible::Value), QString());
    }

    // The task is what the child answers: its letters read at 4.5:1 or more
    // against what they stand on, as the window shows them. The text is
    // smoothed, so a pixel counts as inked where it is within 1.5:1 of the
    // text's colour, and the ground is the colour most pixels touching the
    // inked ones have: on level 1 the brown castle wall, where black reads at
    // under 3:1, unless the letters carry a light ring of their own.
    void everyTaskReadsOnItsGround_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("level 1, black on the castle wall") << 1;
        QTest::newRow("level 2, yellow in the shaft") << 2;
        QTest::newRow("level 3, black on the button face") << 3;
    }
    void everyTaskReadsOnItsGround()
    {
        QFETCH(int, n);
        Fixture f;
        const Level l = level(f, n);
        const QImage shown = l.form->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb ink = l.task->palette().color(QPalette::WindowText).rgb();
        const TextReading task = readText(shown, l.task->geometry(), ink);
        QVERIFY2(task.inked > 20, qPrintable(QString::number(task.inked)));
        QVERIFY2(task.ratio >= 4.5,
                 qPrintable(QStringLiteral("%1:1 on %2").arg(task.ratio).arg(task.ground, 6, 16, QLatin1Char('0'))));
    }

    void ghostsTaskReachesTheBox()
    {
        // The ghost changes the task from its timer, with no answer given.
        Fixture f;
        f.forms().Form1->BitBtn1->click(); // "schwer": the ghost may come
        TForm2 *l = f.forms().Form2;
        f.random.queued = {0, 40, 40}; // roll: the ghost comes; new task 40 - 40
        f.advance(10000);
        QVERIFY(l->Image2->isVisible());
        QCOMPARE(l->Los->text(), QStringLiteral("40 - 40 ="));
        QCOMPARE(iface(l->Los2)->text(QAccessible::Description), QStringLiteral("40 - 40 ="));
    }

    void picturesAndGaugeRead()
    {
        Fixture f;
        const Forms &w = f.forms();
        const std::pair<tk::Picture *, const char *> pictures[] = {
            {w.Form2->Image2, "Velkgespenst"},
            {w.Form4->Image2, "Gefangener"},
            {w.Form6->Image1, "Rennen zum Schatz"},
        };
        for (const auto &[picture, expected] : pictures) {
            QCOMPARE(iface(picture)->role(), QAccessible::Graphic);
            QCOMPARE(name(picture), QString::fromUtf8(expected));
        }

        const Level l = level(f, 1); // "Leicht": 15 points to win
        QAccessibleInterface *pun = iface(w.Form2->Pun);
        QCOMPARE(pun->role(), QAccessible::ProgressBar);
        QCOMPARE(pun->text(QAccessible::Name), QStringLiteral("Punkte"));
        QCOMPARE(pun->text(QAccessible::Value), QStringLiteral("0 von 15 Punkten"));
        Fixture::answerRight(l, 2);
        QCOMPARE(pun->text(QAccessible::Value), QStringLiteral("2 von 15 Punkten"));
        QCOMPARE(pun->text(QAccessible::Description), QStringLiteral("2 von 15 Punkten"));
        // Told as it changes: the value, and the description readers keep.
        QCOMPARE(valuesTold(w.Form2->Pun).last(), 2);
        QCOMPARE(descriptionTold(w.Form2->Pun), QStringLiteral("2 von 15 Punkten"));
        QAccessibleValueInterface *value = pun->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->currentValue().toInt(), 2);
        QCOMPARE(value->maximumValue().toInt(), 15);
        QCOMPARE(name(w.Form2->Label1), QStringLiteral("Punkte:"));
    }

    void passwordButtonByKeyboard_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("key");
        QTest::newRow("level 1, Space") << 1 << int(Qt::Key_Space);
        QTest::newRow("level 1, Enter") << 1 << int(Qt::Key_Return);
        QTest::newRow("level 2, Space") << 2 << int(Qt::Key_Space);
        QTest::newRow("level 2, Enter") << 2 << int(Qt::Key_Enter);
    }
    void passwordButtonByKeyboard()
    {
        QFETCH(int, n);
        QFETCH(int, key);
        Fixture f;
        const Level l = level(f, n);
        QCOMPARE(l.form->focusWidget(), l.box);
        Fixture::press(l.form, Qt::Key_Tab);
        QCOMPARE(l.form->focusWidget(), l.password);
        QCOMPARE(name(l.password), QStringLiteral("Passwort"));
        Fixture::press(l.form, Qt::Key_Tab);
        QCOMPARE(l.form->focusWidget(), l.box); // round again

        Fixture::press(l.form, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(l.form->focusWidget(), l.password);
        f.dialogs.answerInput(passwordAfter(n));
        Fixture::press(l.form, Qt::Key(key));
        QCOMPARE(f.dialogs.shown.size(), size_t(1));
        QCOMPARE(f.dialogs.shown.front().caption, QStringLiteral("Passwort"));
        f.advance(200);
        QVERIFY(!l.form->isVisible()); // handed over

        // A held key's repeats press nothing.
        Fixture g;
        const Level m = level(g, n);
        m.password->setFocus();
        QTest::keyPress(m.password, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QCoreApplication::sendEvent(m.password, &repeat);
        QCOMPARE(g.dialogs.shown.size(), size_t(1));
    }

    void escapeClosesAClipWindowAsItsButton_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<bool>("ended");
        for (bool escape : {false, true}) {
            const char *how = escape ? "Escape" : "button";
            QTest::newRow(qPrintable(QStringLiteral("first next-level, %1").arg(how)))
                << 3 << escape << QStringList{"Form4"} << false;
            QTest::newRow(qPrintable(QStringLiteral("second next-level, %1").arg(how)))
                << 5 << escape << QStringList{"Form6"} << false;
            QTest::newRow(qPrintable(QStringLiteral("won, %1").arg(how)))
                << 7 << escape << QStringList{"Form7"} << true;
            QTest::newRow(qPrintable(QStringLiteral("lost, %1").arg(how))) << 8 << escape << QStringList{} << false;
        }
    }
    void escapeClosesAClipWindowAsItsButton()
    {
        QFETCH(int, screen);
        QFETCH(bool, escape);
        QFETCH(QStringList, after);
        QFETCH(bool, ended);
        Fixture f;
        const Forms &w = f.forms();
        w.Form1->Hide();
        const auto [form, eject] = clipWindow(w, screen);
        form->Show();
        QVERIFY(form->isVisible());
        try {
            if (escape)
                Fixture::press(form, Qt::Key_Escape);
            else
                eject->click();
        } catch (const tk::Halt &) {}
        QCOMPARE(f.visible(), after);
        QCOMPARE(f.process.ended, ended);
        QCOMPARE(f.media.log.filter("stop").size(), 1);
    }

    // Alt+F4 closes a window as its close box does where nothing around the
    // game does it (X without a window manager). Where something does, the
    // key is that desktop's and the game leaves it alone.
    void altF4ClosesAsTheCloseBoxWhereNothingElseDoes_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<bool>("windowManager");
        for (int screen = 1; screen <= 8; ++screen)
            for (bool windowManager : {false, true})
                QTest::newRow(
                    qPrintable(QStringLiteral("Form%1, %2")
                                   .arg(screen)
                                   .arg(windowManager ? QStringLiteral("window manager") : QStringLiteral("none"))))
                    << screen << windowManager;
    }
    void altF4ClosesAsTheCloseBoxWhereNothingElseDoes()
    {
        QFETCH(int, screen);
        QFETCH(bool, windowManager);
        // The same window in two games: closed by its close box in one, given
        // Alt+F4 in the other. What is shown and whether the game ended tell.
        const auto after = [screen, windowManager](bool altF4, QStringList *before) {
            Fixture f;
            f.desktop.windowManager = windowManager;
            const Forms &w = f.forms();
            tk::Form *form = f.game.windows()[screen - 1];
            if (screen % 2 == 0) {
                level(f, screen / 2);
            } else if (screen > 1) {
                w.Form1->Hide();
                form->Show();
            }
            *before = f.visible();
            try {
                if (altF4)
                    Fixture::press(form, Qt::Key_F4, Qt::AltModifier);
                else
                    Fixture::closeBox(form);
            } catch (const tk::Halt &) {}
            return f.visible()
                << QStringLiteral("terminated %1, ended %2").arg(f.process.terminated).arg(f.process.ended);
        };
        QStringList shown;
        const QStringList closed = after(false, &shown);
        QVERIFY(closed != shown);
        const QStringList pressed = after(true, &shown);
        if (windowManager)
            QCOMPARE(pressed, shown << QStringLiteral("terminated 0, ended 0"));
        else
            QCOMPARE(pressed, closed);
    }

    // Escape is the clip windows' key; elsewhere it does nothing, whichever
    // control has the keyboard.
    void escapeWithoutAnEjectButtonDoesNothing_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("tabs");
        QTest::newRow("level 1, Passwort focused") << 2 << 1;
        QTest::newRow("level 2, Passwort focused") << 4 << 1;
        QTest::newRow("level 3, Tab stays in the answer box") << 6 << 1;
        QTest::newRow("settings (Escape is its Abbrechen)") << 1 << 0;
    }
    void escapeWithoutAnEjectButtonDoesNothing()
    {
        QFETCH(int, screen);
        QFETCH(int, tabs);
        Fixture f;
        tk::Form *form = f.game.windows()[screen - 1];
        if (screen != 1)
            level(f, screen / 2);
        const QStringList before = f.visible();
        for (int i = 0; i < tabs; ++i)
            Fixture::press(form, Qt::Key_Tab);
        QVERIFY(form->focusWidget() != nullptr);
        Fixture::press(form, Qt::Key_Escape);
        QCOMPARE(f.visible(), before);
        QVERIFY(f.dialogs.shown.empty());
        QCOMPARE(f.process.terminated, screen == 1);
        QVERIFY(!f.process.ended);
    }

    // A clip window shows with the keyboard on the window itself: Enter and
    // Space, pressed out of habit, do nothing; Tab reaches the eject button,
    // and then they press it.
    void clipWindowShowsWithNothingFocused_data()
    {
        QTest::addColumn<int>("screen");
        QTest::addColumn<int>("key"); // presses the eject button once Tab reached it
        QTest::newRow("first next-level") << 3 << int(Qt::Key_Return);
        QTest::newRow("second next-level") << 5 << int(Qt::Key_Space);
        QTest::newRow("won") << 7 << int(Qt::Key_Enter);
        QTest::newRow("lost") << 8 << int(Qt::Key_Space);
    }
    void clipWindowShowsWithNothingFocused()
    {
        QFETCH(int, screen);
        QFETCH(int, key);
        Fixture f;
        f.forms().Form1->Hide();
        const auto [form, eject] = clipWindow(f.forms(), screen);
        form->Show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QCOMPARE(form->focusWidget(), form);
        QVERIFY(!form->focusRing()->isVisible());
        for (int i = 0; i < 3; ++i)
            for (Qt::Key k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
                Fixture::press(form, k);
        QVERIFY(form->isVisible());
        QVERIFY(f.media.log.filter("stop").isEmpty());

        Fixture::press(form, Qt::Key_Tab);
        QCOMPARE(form->focusWidget(), eject);
        Fixture::press(form, Qt::Key(key));
        QCOMPARE(f.media.log.filter("stop").size(), 1);
        QCOMPARE(f.process.ended, screen == 7);
        QVERIFY(!form->isVisible() || f.process.ended);
    }

    // The Enter that gave the password (its press closed the box) is still
    // held, and released, when the clip comes up; then the child presses
    // Enter and Space again: the clip stays until Escape.
    void enterThatGaveThePasswordLeavesTheClipOpen_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("level 1") << 1;
        QTest::newRow("level 2") << 2;
    }
    void enterThatGaveThePasswordLeavesTheClipOpen()
    {
        QFETCH(int, n);
        Fixture f;
        const Level l = level(f, n);
        tk::Form *film = n == 1 ? static_cast<tk::Form *>(f.forms().Form3) : f.forms().Form5;
        QVERIFY(QTest::qWaitForWindowActive(l.form));
        f.dialogs.answerInput(passwordAfter(n));
        Fixture::press(l.form, Qt::Key_Tab);
        QTest::keyPress(l.password, Qt::Key_Return);
        f.advance(200);
        QVERIFY(film->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(film));
        holdEnter(film);
        for (int i = 0; i < 3; ++i) {
            Fixture::press(film, Qt::Key_Return);
            Fixture::press(film, Qt::Key_Space);
        }
        tk::Form *next = levelOf(f.forms(), n + 1).form;
        QVERIFY(film->isVisible());
        QVERIFY(!next->isVisible());
        QVERIFY(f.media.log.filter("stop").isEmpty());
        Fixture::press(film, Qt::Key_Escape);
        QVERIFY(!film->isVisible());
        QVERIFY(next->isVisible());
    }

    // The answer box is the home of the keyboard: after the password box,
    // however it was opened and closed, typing goes on there. An Enter held
    // over the closing box repeats into the answer box and is released there:
    // that is no answer, so the half-typed one is not checked.
    void answerBoxIsTheHomeOfTheFocus_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("given");
        QTest::newRow("level 1, Tab Space, cancelled") << 1 << "Tab Space"
                                                       << "";
        QTest::newRow("level 1, Tab Enter, wrong") << 1 << "Tab Enter"
                                                   << "rote laterne";
        QTest::newRow("level 1, Alt+P, cancelled") << 1 << "Alt+P"
                                                   << "";
        QTest::newRow("level 2, Tab Enter, cancelled") << 2 << "Tab Enter"
                                                       << "";
        QTest::newRow("level 2, Alt+P, wrong") << 2 << "Alt+P"
                                               << "Kerzen";
    }
    void answerBoxIsTheHomeOfTheFocus()
    {
        QFETCH(int, n);
        QFETCH(QString, how);
        QFETCH(QString, given);
        Fixture f;
        const Level l = level(f, n);
        QVERIFY(QTest::qWaitForWindowActive(l.form));
        QCOMPARE(l.password->text(), QStringLiteral("Passwort"));
        QCOMPARE(iface(l.password)->text(QAccessible::Description), QStringLiteral("Tastenkürzel: Alt+P"));
        const QString halb = QString::number(l.task->tag() + 1);
        QTest::keyClicks(l.form->focusWidget(), halb);
        f.dialogs.answerInput(given);
        if (how == "Alt+P") {
            Fixture::press(l.form, Qt::Key_P, Qt::AltModifier);
        } else {
            Fixture::press(l.form, Qt::Key_Tab);
            QCOMPARE(l.form->focusWidget(), l.password);
            Fixture::press(l.form, how == "Tab Space" ? Qt::Key_Space : Qt::Key_Return);
        }
        QCOMPARE(f.dialogs.texts(), QStringList{kPasswortFrage});
        QCOMPARE(l.form->focusWidget(), l.box);
        holdEnter(l.form);
        QCOMPARE(f.dialogs.shown.size(), size_t(1));
        QCOMPARE(l.box->text(), halb);

        Fixture::press(l.form, Qt::Key_Backspace);
        QTest::keyClicks(l.form->focusWidget(), QString::number(l.task->tag()));
        Fixture::press(l.form, Qt::Key_Return);
        QCOMPARE(f.dialogs.texts(), (QStringList{kPasswortFrage, QStringLiteral("Richtig")}));
        QCOMPARE(l.form->focusWidget(), l.box);
    }

    // Tab may take the keyboard to "Passwort", but what a child types is
    // meant for the answer box: a digit typed on the button goes into the
    // box, the keyboard with it, and the answer is checked as usual.
    // Keys that type nothing keep their place on "Passwort": the focus stays
    // on the button and the child's digits stay in the answer box.
    void keysWithoutTextStayOnPasswort_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("key");
        const std::pair<const char *, Qt::Key> keys[] = {
            {"Backspace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete}, {"Escape", Qt::Key_Escape},
            {"Left", Qt::Key_Left},           {"Right", Qt::Key_Right},   {"Up", Qt::Key_Up},
            {"Down", Qt::Key_Down},           {"Home", Qt::Key_Home},     {"End", Qt::Key_End},
        };
        for (int n : {1, 2})
            for (const auto &[name, key] : keys)
                QTest::addRow("level %d, %s", n, name) << n << int(key);
    }
    void keysWithoutTextStayOnPasswort()
    {
        QFETCH(int, n);
        QFETCH(int, key);
        Fixture f;
        const Level l = level(f, n);
        QVERIFY(QTest::qWaitForWindowActive(l.form));
        QTest::keyClicks(l.box, QStringLiteral("7"));
        QCOMPARE(l.box->text(), QStringLiteral("7"));
        Fixture::press(l.form, Qt::Key_Tab);
        QCOMPARE(l.form->focusWidget(), l.password);
        Fixture::press(l.form, Qt::Key(key));
        QCOMPARE(l.form->focusWidget(), l.password);
        QCOMPARE(l.box->text(), QStringLiteral("7"));
        QVERIFY(f.dialogs.shown.empty());
        QVERIFY(l.form->isVisible());
    }

    void typingAfterTabGoesToTheAnswerBox_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("level 1") << 1;
        QTest::newRow("level 2") << 2;
    }
    void typingAfterTabGoesToTheAnswerBox()
    {
        QFETCH(int, n);
        Fixture f;
        const Level l = level(f, n);
        QVERIFY(QTest::qWaitForWindowActive(l.form));
        Fixture::press(l.form, Qt::Key_Tab);
        QCOMPARE(l.form->focusWidget(), l.password);
        const QString answer = QString::number(l.task->tag());
        QTest::keyClick(l.password, answer.front().toLatin1());
        QCOMPARE(l.form->focusWidget(), l.box);
        QTest::keyClicks(l.box, answer.mid(1));
        QCOMPARE(l.box->text(), answer);
        Fixture::press(l.form, Qt::Key_Return);
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Richtig")});
    }

    // Tab and Shift+Tab go round what a child can see and use: the answer
    // box and the "Passwort" button; on level 3 the answer box alone, also
    // once the bars have grown (buttons without text or use). The ring is
    // always there to be seen.
    void tabGoesRoundWhatAChildCanSee_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("stops");
        QTest::newRow("level 1") << 1 << 2;
        QTest::newRow("level 2") << 2 << 2;
        QTest::newRow("level 3") << 3 << 1;
    }
    void tabGoesRoundWhatAChildCanSee()
    {
        QFETCH(int, n);
        QFETCH(int, stops);
        Fixture f;
        f.forms().Form1->Hide();
        const Level l = level(f, n);
        QVERIFY(QTest::qWaitForWindowActive(l.form));
        Fixture::answerRight(l, 3);
        f.advance(9000); // the rival's bar grows too
        QVERIFY(f.dialogs.open == 0);
        if (n == 3)
            QVERIFY(f.forms().Form6->Button1->height() > 0 && f.forms().Form6->Button2->height() > 0);
        QSet<QWidget *> visited;
        for (Qt::KeyboardModifiers how : {Qt::NoModifier, Qt::ShiftModifier})
            for (int i = 0; i < 5; ++i) {
                Fixture::press(l.form, Qt::Key_Tab, how);
                QWidget *focused = l.form->focusWidget();
                QVERIFY(focused == l.box || (l.password && focused == l.password));
                QVERIFY(l.form->focusRing()->isVisible());
                visited.insert(focused);
            }
        QCOMPARE(visited.size(), stops);
    }

    void focusRingStandsOut_data()
    {
        QTest::addColumn<int>("screen");
        for (int screen : {1, 2, 3, 4, 5, 6, 7, 8})
            QTest::newRow(qPrintable(QStringLiteral("Form%1").arg(screen))) << screen;
    }
    void focusRingStandsOut()
    {
        QFETCH(int, screen);
        Fixture f;
        tk::Form *form = f.game.windows()[screen - 1];
        if (screen != 1)
            f.forms().Form1->Hide();
        form->Show();
        QVERIFY(QTest::qWaitForWindowActive(form));
        tk::FocusRing *ring = form->focusRing();
        // A clip window holds the keyboard itself, without a ring, until Tab.
        if (form->focusWidget() == form) {
            QVERIFY(!ring->isVisible());
            Fixture::press(form, Qt::Key_Tab);
        }
        QWidget *focused = form->focusWidget();
        QVERIFY(focused && focused != form);
        // Around the focused control: beside it, kWidth pixels wider on every side.
        const int k = tk::FocusRing::kWidth;
        QCOMPARE(ring->parentWidget(), focused->parentWidget());
        QCOMPARE(ring->geometry(), focused->geometry().adjusted(-k, -k, k, k));
        QVERIFY(ring->isVisible());

        // Below the control (above it where the window ends below): the
        // colour next to it, the edge outside; the colour stands out from
        // the ground just beyond.
        const QImage picture = form->grab().toImage();
        const QRect box = focused->geometry();
        const int x = box.center().x();
        const bool below = box.bottom() + k + 1 < form->height();
        const int step = below ? 1 : -1;
        const int side = below ? box.bottom() : box.top();
        QCOMPARE(QColor(picture.pixel(x, side + step)), ring->colour());
        QCOMPARE(QColor(picture.pixel(x, side + k * step)), ring->edgeColour());
        const QColor ground(picture.pixel(x, side + (k + 1) * step));
        QVERIFY2(contrast(ring->colour().rgb(), ground.rgb()) >= 3.0,
                 qPrintable(QStringLiteral("ring %1 on ground %2").arg(ring->colour().name(), ground.name())));
        QVERIFY(contrast(ring->colour().rgb(), ring->edgeColour().rgb()) >= 4.5);

        // It follows the focus.
        Fixture::press(form, Qt::Key_Tab);
        if (form->focusWidget() != focused) {
            QCOMPARE(ring->parentWidget(), form->focusWidget()->parentWidget());
            QCOMPARE(ring->geometry(), form->focusWidget()->geometry().adjusted(-k, -k, k, k));
        }
    }
};

QTEST_MAIN(TestAccessibility)
#include "test_accessibility.moc"
