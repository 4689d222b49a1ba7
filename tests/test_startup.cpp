// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the nine windows, the main window, the settings record and the
// end of the game from the settings window.

#include "screens/velk.h"
#include "screens/velkh.h"
#include "tests/support/fixture.h"
#include "toolkit/window_frame.h"
#include "toolkit/palette.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <functional>

namespace {

// Tells of every window the window system puts on the screen.
class ExposeSpy final : public QObject {
public:
    explicit ExposeSpy(std::function<void()> onExpose) : onExpose_(std::move(onExpose))
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~ExposeSpy() override { QApplication::instance()->removeEventFilter(this); }
    ExposeSpy(const ExposeSpy &) = delete;
    ExposeSpy &operator=(const ExposeSpy &) = delete;

protected:
    bool eventFilter(QObject *target, QEvent *event) override
    {
        if (const auto *window = qobject_cast<QWindow *>(target);
            window && event->type() == QEvent::Expose && window->isExposed())
            onExpose_();
        return false;
    }

private:
    std::function<void()> onExpose_;
};

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void nineWindowsOnlySettingsVisible()
    {
        const qsizetype before = QApplication::topLevelWidgets().size();
        Fixture f;
        QCOMPARE(QApplication::topLevelWidgets().size() - before, 9);
        QCOMPARE(f.visible(), QStringList{"Form1"});
        const auto order = f.game.windows();
        // The level windows have no caption of their own: they carry the game's title.
        const QStringList captions = {"Einstellungen", "Die Velk!", "Nächste Level.", "Die Velk!", "Nächster Level",
                                      "Die Velk!",     "Gewonnen",  "Verloren",       "Form9"};
        for (size_t i = 0; i < order.size(); ++i) {
            QCOMPARE(order[i]->objectName(), QStringLiteral("Form%1").arg(i + 1));
            QCOMPARE(order[i]->windowTitle(), captions[int(i)]);
        }
        QCOMPARE(f.timers.running(), 0);
        // The settings window is the main one: closing it ends the game.
        Fixture::closeBox(f.forms().Form1);
        QVERIFY(f.process.terminated);
    }

    void settingsWindowIsOnTheScreenBeforeTheOthersAreMade()
    {
        // The player sees the first window without waiting for the eight
        // hidden ones; they are all made before start() returns, so nothing
        // the player does can reach a window that does not exist yet.
        const qsizetype before = QApplication::topLevelWidgets().size();
        fake::Kit kit;
        Game game(kit.services);
        qsizetype madeWhenExposed = -1;
        const ExposeSpy spy([&] {
            if (madeWhenExposed < 0)
                madeWhenExposed = QApplication::topLevelWidgets().size() - before;
        });
        game.start();
        QCOMPARE(QApplication::topLevelWidgets().size() - before, 9);
        QCOMPARE(madeWhenExposed, qsizetype(1));
        QVERIFY(formsOf(game).Form1->windowHandle()->isExposed());
        QCOMPARE(visibleWindows(game), QStringList{"Form1"});
    }

    void emptyFormTakesItsLayout()
    {
        // Never shown, but laid out as the others: position, outer size,
        // the button face and the window font.
        Fixture f;
        const QWidget *form9 = f.game.windows()[8];
        QCOMPARE(form9->pos(), QPoint(82, 93));
        QCOMPARE(form9->size(), tk::clientOfOuter(435, 300));
        QCOMPARE(form9->palette().color(QPalette::Window), form9->palette().color(QPalette::Button));
        QVERIFY(form9->autoFillBackground());
        QCOMPARE(form9->font(), tk::sansFont());
        QVERIFY(!form9->isVisible());
    }

    void settingsRecordStartsAtSchwer()
    {
        Fixture f;
        const TNotiz &n = f.forms().Form2->Notiz1;
        QCOMPARE(n.Color1, 0xC0C0C0);
        QVERIFY(n.String1.isEmpty() && n.String2.isEmpty() && n.String3.isEmpty());
        QCOMPARE(n.Integer1, 100);
        QCOMPARE(n.Integer2, 96);
        QCOMPARE(n.Cardinal1, 0u);
        QCOMPARE(n.Cardinal2, 0u);
        QCOMPARE(n.Cardinal3, 0u);
        QCOMPARE(n.Byte1, 30);
        QCOMPARE(n.Byte2, 0);
    }

    void closingSettingsEndsTheGame()
    {
        Fixture f;
        Fixture::closeBox(f.forms().Form1);
        QVERIFY(f.process.terminated);
        QVERIFY(!f.process.ended);
        QVERIFY(f.dialogs.shown.empty());
        QCOMPARE(f.visible(), QStringList{"Form1"}); // until the loop ends
    }
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
