// The digits-only answer box: what typing does, what reaches the level on a
// key release, and the Enter that closed a box elsewhere.

#include "components/zahlbox.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

class TestZahlbox : public QObject {
    Q_OBJECT
private slots:
    void filterChar_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("kept");
        for (int c = 0; c < 256; ++c) {
            const bool kept = (c >= '0' && c <= '9') || c == ',' || c == 8;
            QTest::newRow(qPrintable(QString::number(c))) << c << kept;
        }
    }
    void filterChar()
    {
        QFETCH(int, code);
        QFETCH(bool, kept);
        QCOMPARE(int(TZahlbox::filterChar(char16_t(code))), kept ? code : 0);
    }

    void typing_data()
    {
        // Start text "12" with the caret at the end, then one key.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        QTest::newRow("digit") << int(Qt::Key_7) << 0 << "7" << "127";
        QTest::newRow("comma") << int(Qt::Key_Comma) << 0 << "," << "12,";
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << "\b" << "1";
        QTest::newRow("letter") << int(Qt::Key_A) << 0 << "a" << "12";
        QTest::newRow("blank") << int(Qt::Key_Space) << 0 << " " << "12";
        QTest::newRow("full stop") << int(Qt::Key_Period) << 0 << "." << "12";
        QTest::newRow("minus") << int(Qt::Key_Minus) << 0 << "-" << "12";
        QTest::newRow("plus") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << "+" << "12";
        QTest::newRow("at sign with AltGr") << int(Qt::Key_At) << int(Qt::GroupSwitchModifier) << "@" << "12";
        QTest::newRow("enter") << int(Qt::Key_Return) << 0 << "\r" << "12";
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << "\x1b" << "12";
        QTest::newRow("ctrl+x") << int(Qt::Key_X) << int(Qt::ControlModifier) << "\x18" << "12";
        QTest::newRow("ctrl+z") << int(Qt::Key_Z) << int(Qt::ControlModifier) << "\x1a" << "12";
        QTest::newRow("ctrl+v") << int(Qt::Key_V) << int(Qt::ControlModifier) << "\x16" << "12";
        // Keys that type nothing work as in any edit box.
        QTest::newRow("left then delete") << int(Qt::Key_Home) << 0 << "" << "12";
    }
    void typing()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, after);
        QApplication::clipboard()->setText(QStringLiteral("99"));
        TZahlbox box(nullptr);
        box.setText(QStringLiteral("12"));
        box.selectAll();
        box.deselect();
        box.end(false);
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QApplication::sendEvent(&box, &press);
        QCOMPARE(box.text(), after);
    }

    void keysThatTypeNothingMoveAndDelete()
    {
        TZahlbox box(nullptr);
        box.setText(QStringLiteral("123"));
        box.end(false);
        QTest::keyClick(&box, Qt::Key_Left);
        QTest::keyClick(&box, Qt::Key_Delete);
        QCOMPARE(box.text(), QStringLiteral("12"));
        QTest::keyClick(&box, Qt::Key_Home);
        QTest::keyClick(&box, Qt::Key_Delete);
        QCOMPARE(box.text(), QStringLiteral("2"));
    }

    void ctrlCopiesNothingButShiftInsertPastesUnfiltered()
    {
        TZahlbox box(nullptr);
        QApplication::clipboard()->setText(QStringLiteral("vorher"));
        box.setText(QStringLiteral("42"));
        box.selectAll();
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("vorher"));
        QApplication::clipboard()->setText(QStringLiteral(" -5"));
        box.clear();
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box.text(), QString());
        QTest::keyClick(&box, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(box.text(), QStringLiteral(" -5"));
    }

    void keyReleasesReachTheLevel()
    {
        TZahlbox box(nullptr);
        QList<int> keys;
        box.onKeyUp = [&](int &key) { keys << key; };
        QTest::keyClick(&box, Qt::Key_5);
        QTest::keyClick(&box, Qt::Key_Return);
        QTest::keyClick(&box, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(keys, (QList<int>{Qt::Key_5, kVkReturn, kVkReturn}));
        QCOMPARE(box.text(), QStringLiteral("5")); // Enter inserts nothing
        QCOMPARE(box.OutZahl(), 0);
    }

    void enterReleaseWithoutItsPressIsIgnored()
    {
        // A box dismissed with Enter: the press went to the box, only the
        // release arrives here. It must not check the answer again.
        TZahlbox box(nullptr);
        int checks = 0;
        box.onKeyUp = [&](int &key) {
            if (key == kVkReturn)
                ++checks;
        };
        QTest::keyRelease(&box, Qt::Key_Return);
        QCOMPARE(checks, 0);
        QTest::keyPress(&box, Qt::Key_Return);
        QTest::keyRelease(&box, Qt::Key_Return);
        QTest::keyRelease(&box, Qt::Key_Return);
        QCOMPARE(checks, 1);
    }

    void disabledBoxTakesNoInput()
    {
        TZahlbox box(nullptr);
        int releases = 0;
        box.onKeyUp = [&](int &) { ++releases; };
        box.setEnabled(false);
        QTest::keyClick(&box, Qt::Key_5);
        QTest::keyClick(&box, Qt::Key_Return);
        QCOMPARE(box.text(), QString());
        QCOMPARE(releases, 0);
    }
};

QTEST_MAIN(TestZahlbox)
#include "test_zahlbox.moc"
