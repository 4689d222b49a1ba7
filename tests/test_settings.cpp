// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window: the difficulties, the ghost notice and its sound,
// starting with Enter and ending with Escape.

#include "components/zahlbox.h"
#include "screens/velk.h"
#include "screens/velkh.h"
#include "tests/support/fixture.h"
#include "toolkit/controls.h"
#include "toolkit/pictures.h"

#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QtMath>

class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void enterRightAfterStartPlaysSchwerWithTheGhost()
    {
        Fixture f;
        TForm1 *settings = f.forms().Form1;
        QCOMPARE(settings->focusWidget(), settings->BitBtn1);
        Fixture::press(settings, Qt::Key_Return);
        const TNotiz &n = f.forms().Form2->Notiz1;
        QCOMPARE(n.Integer1, 100);
        QCOMPARE(n.Integer2, 96);
        QCOMPARE(n.Byte1, 30);
        QCOMPARE(f.visible(), QStringList{"Form2"});
        QVERIFY(f.forms().Form2->Timer1.enabled());
        QCOMPARE(f.forms().Form2->Pun->maximum(), 50);
        QVERIFY(!f.ended());
    }

    void escapeEndsTheGame()
    {
        Fixture f;
        Fixture::press(f.forms().Form1, Qt::Key_Escape);
        QVERIFY(f.process.terminated);
        QCOMPARE(f.visible(), QStringList{"Form1"});
    }

    void enterOnTheFocusedCancelButtonCancels()
    {
        Fixture f;
        f.forms().Form1->BitBtn2->setFocus();
        Fixture::press(f.forms().Form1, Qt::Key_Return);
        QVERIFY(f.process.terminated);
    }

    void choices_data()
    {
        // Buttons chosen in turn (1 Leicht, 2 schwer, 3 Unmöglich) and what the
        // record and the notice show afterwards.
        QTest::addColumn<QList<int>>("choices");
        QTest::addColumn<int>("integer1");
        QTest::addColumn<int>("integer2");
        QTest::addColumn<int>("ghost");
        QTest::newRow("Leicht") << QList<int>{1} << 30 << 26 << 0;
        QTest::newRow("Unmöglich") << QList<int>{3} << 200 << 196 << 30;
        QTest::newRow("Leicht, then schwer") << QList<int>{1, 2} << 100 << 96 << 30;
        QTest::newRow("Unmöglich, then Leicht") << QList<int>{3, 1} << 30 << 26 << 0;
        QTest::newRow("schwer, Leicht, Unmöglich") << QList<int>{2, 1, 3} << 200 << 196 << 30;
    }
    void choices()
    {
        QFETCH(QList<int>, choices);
        QFETCH(int, integer1);
        QFETCH(int, integer2);
        QFETCH(int, ghost);
        Fixture f;
        TForm1 *s = f.forms().Form1;
        for (int c : choices)
            Fixture::chooseDifficulty(f.forms(), c);
        const TNotiz &n = f.forms().Form2->Notiz1;
        QCOMPARE(n.Integer1, integer1);
        QCOMPARE(n.Integer2, integer2);
        QCOMPARE(int(n.Byte1), ghost);
        QCOMPARE(s->Label1->isVisible(), ghost == 30);
        QCOMPARE(s->Image1->isVisible(), ghost == 30);
        // The slots no window uses keep their values.
        QCOMPARE(n.Color1, 0xC0C0C0);
        QCOMPARE(n.Byte2, 0);
        QCOMPARE(n.Cardinal1, 0u);
        // The choice holds for the game: level 1 takes it when shown.
        s->BitBtn1->click();
        QCOMPARE(f.forms().Form2->Pun->maximum(), integer1 / 2);
    }

    void clickingTheSelectedButtonChangesNothing()
    {
        Fixture f;
        TForm2 *level = f.forms().Form2;
        level->Notiz1.Integer1 = 77; // would be overwritten if the choice ran again
        Fixture::chooseDifficulty(f.forms(), 2);
        QCOMPARE(level->Notiz1.Integer1, 77);
    }

    void arrowKeysChooseToo()
    {
        Fixture f;
        QApplication::setActiveWindow(f.forms().Form1);
        f.forms().Form1->RB2->setFocus();
        QTest::keyClick(f.forms().Form1->RB2, Qt::Key_Right);
        QVERIFY(f.forms().Form1->RB3->isChecked());
        QCOMPARE(f.forms().Form2->Notiz1.Integer1, 200);
    }

    void ghostPicturePlaysItsSoundOnlyWhileShown()
    {
        Fixture f;
        TForm1 *s = f.forms().Form1;
        QTest::mouseClick(s->Image1, Qt::LeftButton);
        QCOMPARE(f.sound.log, QStringList{"sync 2.wav"});
        QTest::mouseClick(s->RB1, Qt::LeftButton);
        // Hidden on "Leicht": a click at its place reaches the window, not the picture.
        QTest::mouseClick(s, Qt::LeftButton, {}, s->Image1->geometry().center());
        QCOMPARE(f.sound.log, QStringList{"sync 2.wav"});
    }

    void okStartsTheGhostTimerAndNothingBringsSettingsBack()
    {
        Fixture f;
        f.forms().Form1->BitBtn1->click();
        QVERIFY(f.forms().Form2->Timer1.enabled());
        QVERIFY(!f.forms().Form1->isVisible());
        f.advance(20 * 60 * 1000);
        QVERIFY(!f.forms().Form1->isVisible());
    }

    void nothingTouchesOrIsCut()
    {
        // CTest runs this at the scale factors 1, 1.5 and 2, where hinted
        // text is a few pixels wider or narrower.
        Fixture f;
        TForm1 *s = f.forms().Form1;
        const QRect label = s->Label3->geometry();
        QVERIFY(label.left() >= 0);
        QVERIFY2(label.right() + 4 < s->RB1->x(), qPrintable(QString::number(label.right())));
        QVERIFY(label.width() >= s->Label3->fontMetrics().horizontalAdvance(s->Label3->text()));
        for (QRadioButton *rb : {s->RB1, s->RB2, s->RB3}) {
            // The indicator, the spacing and the whole text fit.
            const QStyle *style = rb->style();
            const int needed = style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, rb)
                + style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, rb)
                + rb->fontMetrics().horizontalAdvance(rb->text());
            QVERIFY2(needed <= rb->width(), qPrintable(rb->text()));
            QVERIFY(rb->geometry().right() < s->width());
        }
        for (QPushButton *button : {s->BitBtn1, s->BitBtn2}) {
            // The glyph, the spacing after it, the whole text and the frame fit.
            const int needed
                = button->iconSize().width() + 4 + button->fontMetrics().horizontalAdvance(button->text()) + 8;
            QVERIFY2(needed <= button->width(), qPrintable(button->text()));
            QVERIFY(button->geometry().bottom() + 4 < s->height());
        }
    }

    void ghostIsDrawnAtTheScreensDensity()
    {
        // At the scale factor CTest runs with, the ghost on the window is its
        // drawing for the screen's density: at 1 the picture itself, above 1
        // its drawing at twice the size, which differs from the picture's
        // pixels scaled up. At 1.5 that drawing is scaled down smoothly, not
        // by dropping every fourth pixel.
        Fixture f;
        TForm1 *s = f.forms().Form1;
        const qreal ratio = s->devicePixelRatioF();
        const QString ghost = QStringLiteral(":/assets/ghost.png");
        const QImage shown = s->grab(s->Image1->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
        // A picture as the window draws it there: on the window's ground,
        // filtered or stepped where it is scaled.
        const auto drawn = [&](const QPixmap &picture, bool smooth) {
            QImage image(shown.size(), QImage::Format_RGB32);
            image.setDevicePixelRatio(ratio);
            image.fill(s->palette().color(QPalette::Window));
            QPainter painter(&image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            painter.drawPixmap(0, 0, picture);
            return image;
        };
        const QImage fromOne = drawn(tk::loadPicture(ghost, true), true);
        if (ratio == 1) {
            QCOMPARE(shown, fromOne);
        } else {
            const QPixmap twice = tk::loadPicture(ghost, true, 2);
            QCOMPARE(shown, drawn(twice, true));
            QVERIFY(shown != fromOne);
            QCOMPARE(shown == drawn(twice, false), ratio == 2);
        }
    }

    void difficultyLabelKeepsItsMargin()
    {
        // The label's drawn text, read from the window's pixels at the scale
        // factor CTest runs with (1, 1.5, 2): its left edge keeps the layout's
        // margin of 8 from the frame, and its right edge stays clear of the
        // first radio button's drawing.
        Fixture f;
        TForm1 *s = f.forms().Form1;
        const qreal ratio = s->devicePixelRatioF();
        const QRect band(0, qFloor(s->Label3->y() * ratio), qCeil(s->width() * ratio), qCeil(s->RB1->height() * ratio));
        const auto grab = [s] { return s->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        // The device columns of the band where a control's drawing shows.
        const auto drawnColumns = [&](QWidget *control) {
            const QImage with = grab();
            control->hide();
            const QImage without = grab();
            control->show();
            QList<int> columns;
            for (int x = band.left(); x <= band.right(); ++x)
                for (int y = band.top(); y <= band.bottom(); ++y)
                    if (with.pixel(x, y) != without.pixel(x, y)) {
                        columns << x;
                        break;
                    }
            return columns;
        };
        const QList<int> label = drawnColumns(s->Label3);
        const QList<int> leicht = drawnColumns(s->RB1);
        QVERIFY(!label.isEmpty() && !leicht.isEmpty());
        const qreal left = label.first() / ratio;
        const qreal right = (label.last() + 1) / ratio;
        QVERIFY2(left >= 7 && left <= 10, qPrintable(QString::number(left)));
        QVERIFY2(right + 2 <= leicht.first() / ratio,
                 qPrintable(QStringLiteral("%1 %2").arg(right).arg(leicht.first() / ratio)));
        // The whole text is drawn, not cut or elided.
        QVERIFY(right - left >= 0.9 * s->Label3->fontMetrics().horizontalAdvance(s->Label3->text()));
    }
};

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
