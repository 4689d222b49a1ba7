// SPDX-License-Identifier: GPL-3.0-or-later
// The digits-only answer box: what typing does, what reaches the level on a
// key release, and the Enter that closed a box elsewhere.

#include "components/zahlbox.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QTest>

// Drives a TZahlbox with hand-made key, input method and focus events and checks two results: the
// text left in the box and the key codes handed to onKeyUp. Slots ending in _data fill a table,
// and Qt Test runs the slot of the matching name once per row with a fresh box. Events go straight
// to the box, so only the Enter pairing test shows a window, because it needs real focus. The
// clipboard is shared by the whole application, so tests that paste or copy fill it first.
class TestZahlbox : public QObject {
    Q_OBJECT
private slots:
    void filterChar_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("kept");
        // Each code from 0 to 255 gets its own row, named by its decimal number. Besides digits
        // and the comma, 8 (backspace) must pass, since typing it has to delete.
        for (int c = 0; c < 256; ++c) {
            const bool kept = (c >= '0' && c <= '9') || c == ',' || c == 8;
            QTest::newRow(qPrintable(QString::number(c))) << c << kept;
        }
    }
    void filterChar()
    {
        QFETCH(int, code);
        QFETCH(bool, kept);
        // A dropped character comes back as 0, a kept one unchanged: 55 ('7') gives 55, 65 ('A')
        // gives 0.
        QCOMPARE(int(TZahlbox::filterChar(char16_t(code))), kept ? code : 0);
    }

    void typing_data()
    {
        // Start text "12" with the caret at the end, then one key.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        QTest::newRow("digit") << int(Qt::Key_7) << 0 << "7"
                               << "127";
        QTest::newRow("comma") << int(Qt::Key_Comma) << 0 << ","
                               << "12,";
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << 0 << "\b"
                                   << "1";
        QTest::newRow("letter") << int(Qt::Key_A) << 0 << "a"
                                << "12";
        QTest::newRow("blank") << int(Qt::Key_Space) << 0 << " "
                               << "12";
        QTest::newRow("full stop") << int(Qt::Key_Period) << 0 << "."
                                   << "12";
        QTest::newRow("minus") << int(Qt::Key_Minus) << 0 << "-"
                               << "12";
        QTest::newRow("plus") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << "+"
                              << "12";
        QTest::newRow("at sign with AltGr") << int(Qt::Key_At) << int(Qt::GroupSwitchModifier) << "@"
                                            << "12";
        QTest::newRow("enter") << int(Qt::Key_Return) << 0 << "\r"
                               << "12";
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0 << "\x1b"
                                << "12";
        QTest::newRow("ctrl+x") << int(Qt::Key_X) << int(Qt::ControlModifier) << "\x18"
                                << "12";
        QTest::newRow("ctrl+z") << int(Qt::Key_Z) << int(Qt::ControlModifier) << "\x1a"
                                << "12";
        // typing() puts "99" on the clipboard, so a paste that got through would show as "1299".
        QTest::newRow("ctrl+v") << int(Qt::Key_V) << int(Qt::ControlModifier) << "\x16"
                                << "12";
        // Keys that type nothing work as in any edit box.
        QTest::newRow("left then delete") << int(Qt::Key_Home) << 0 << ""
                                          << "12";
        // A key that types several characters at once filters each of them.
        QTest::newRow("composed digits") << int(Qt::Key_unknown) << 0 << "34"
                                         << "1234";
        // Traced one by one: a is dropped, 7 kept, the minus dropped, the comma kept, so "12"
        // becomes "127,".
        QTest::newRow("composed mixed") << int(Qt::Key_unknown) << 0 << "a7-,"
                                        << "127,";
        QTest::newRow("composed letters") << int(Qt::Key_unknown) << 0 << "äö"
                                          << "12";
        // The text of the event decides here, not its key code: F2 with Alt still types the 7, and
        // only the minus is dropped.
        QTest::newRow("digit then minus") << int(Qt::Key_F2) << int(Qt::AltModifier) << "7-"
                                          << "127";
        QTest::newRow("tab with a letter") << int(Qt::Key_Tab) << int(Qt::ControlModifier | Qt::AltModifier) << "q"
                                           << "12";
        // A backspace within a longer text deletes nothing: 0 is added, C is dropped, and the
        // result stays "120" instead of falling back to "12". Only a backspace that comes alone
        // removes a character.
        QTest::newRow("backspace inside a text") << int(Qt::Key_Undo) << int(Qt::AltModifier) << "0C\b"
                                                 << "120";
        // Shift+Tab carrying text counts as typing: the tab character is dropped and the 0 is
        // inserted.
        QTest::newRow("tab typing a digit") << int(Qt::Key_Tab) << int(Qt::ShiftModifier) << "\t0"
                                            << "120";
        // Ctrl without Alt suppresses the whole text, so even the valid 6 is not inserted.
        QTest::newRow("ctrl+u with a digit") << int(Qt::Key_U) << int(Qt::ControlModifier) << "u6"
                                             << "12";
    }

    void inputMethodTextIsFiltered_data()
    {
        QTest::addColumn<QString>("commit");
        QTest::addColumn<QString>("after");
        QTest::newRow("digits") << "34"
                                << "1234";
        QTest::newRow("mixed") << "3x,4 "
                               << "123,4";
        QTest::newRow("letters only") << "abc"
                                      << "12";
        // Committed text treats a backspace as one more dropped character: the 2 survives and the
        // 5 follows it.
        QTest::newRow("backspace") << "\b5"
                                   << "125";
    }
    // Input methods deliver text without a key press, so this path needs its own check of the
    // filter. setText leaves the caret at the end, which is why the commit is appended to "12".
    void inputMethodTextIsFiltered()
    {
        QFETCH(QString, commit);
        QFETCH(QString, after);
        TZahlbox box(nullptr);
        box.setText(QStringLiteral("12"));
        QInputMethodEvent event;
        event.setCommitString(commit);
        QApplication::sendEvent(&box, &event);
        QCOMPARE(box.text(), after);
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
        // Leaves nothing selected and the caret behind the 2. With a selection, a typed 7 would
        // replace the text and give "7" instead of "127".
        box.selectAll();
        box.deselect();
        box.end(false);
        // Built by hand because the rows combine key, modifiers and text freely, including pairs
        // no keyboard would send.
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QApplication::sendEvent(&box, &press);
        QCOMPARE(box.text(), after);
    }

    void composedTextNeverReachesTheBox()
    {
        // An edit box holding composed text would turn it into blanks on
        // Ctrl+Delete; the box shows none.
        TZahlbox box(nullptr);
        QInputMethodEvent composing(QStringLiteral("1a"), {});
        QApplication::sendEvent(&box, &composing);
        QTest::keyClick(&box, Qt::Key_Delete, Qt::ControlModifier);
        // Typing a digit afterwards shows that the box still accepts input and that neither the
        // composed 1 nor a blank stayed behind.
        QTest::keyClick(&box, Qt::Key_0);
        QCOMPARE(box.text(), QStringLiteral("0"));
    }

    void keysThatTypeNothingMoveAndDelete()
    {
        TZahlbox box(nullptr);
        box.setText(QStringLiteral("123"));
        box.end(false);
        // From the end, Left puts the caret between 2 and 3, so Delete takes the 3. After Home,
        // Delete takes the 1 and leaves "2".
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
        // Without a selection a copy would have nothing to take, and the unchanged clipboard would
        // prove nothing.
        box.selectAll();
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("vorher"));
        QApplication::clipboard()->setText(QStringLiteral(" -5"));
        box.clear();
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box.text(), QString());
        // Shift+Insert goes round the typing filter: the blank and the minus arrive as they are.
        // Code that reads the text cannot count on digits and commas alone.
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
        // Each click is a press and a release and yields one entry. Return and the keypad's Enter
        // both arrive as kVkReturn, while the digit keeps its Qt key code.
        QCOMPARE(keys, (QList<int>{Qt::Key_5, kVkReturn, kVkReturn}));
        QCOMPARE(box.text(), QStringLiteral("5")); // Enter inserts nothing
    }

    void outZahlIsAReadOnlyPropertyThatStaysZero()
    {
        // A published property that nothing sets: other code may read it
        // by name, never write it, and it reads 0 after any input.
        TZahlbox box(nullptr);
        const QMetaObject *meta = box.metaObject();
        const int index = meta->indexOfProperty("OutZahl");
        // This must hold for the later setProperty check to mean anything: setProperty also
        // returns false for an undeclared name, which it then stores as a dynamic property.
        QVERIFY(index >= 0);
        const QMetaProperty property = meta->property(index);
        QCOMPARE(property.metaType(), QMetaType::fromType<int32_t>());
        QVERIFY(property.isReadable());
        QVERIFY(!property.isWritable());
        QTest::keyClicks(&box, QStringLiteral("42"));
        QTest::keyClick(&box, Qt::Key_Return);
        QVERIFY(!box.setProperty("OutZahl", 42));
        QCOMPARE(box.property("OutZahl"), QVariant::fromValue<int32_t>(0));
    }

    // Enter checks the answer only when its press and its release both
    // reach the box: a box dismissed with Enter leaves only the release
    // here, and a press before the focus went elsewhere (to a box opened by
    // the answer check) is forgotten. A key held down since before the box
    // had the focus repeats here; its repeats are no press of its own.
    //   p press, r release, f focus away and back, a a repeat of a held key
    void enterPairing_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("checks");
        QTest::newRow("release without its press") << "r" << 0;
        QTest::newRow("press and release") << "pr" << 1;
        // The first release has no press, the second closes the pair, and the third finds the
        // press already used up: one check.
        QTest::newRow("second release") << "rprr" << 1;
        QTest::newRow("focus lost between press and release") << "pfr" << 0;
        QTest::newRow("pressed again after the focus came back") << "pfpr" << 1;
        QTest::newRow("held from elsewhere: repeats, then release") << "aar" << 0;
        // The repeats neither use up the first press nor count themselves, so only the final
        // release checks.
        QTest::newRow("held here: press, repeats, release") << "paar" << 1;
    }
    void enterPairing()
    {
        QFETCH(QString, keys);
        QFETCH(int, checks);
        QWidget window;
        auto *box = new TZahlbox(&window);
        auto *other = new QLineEdit(&window);
        other->move(0, 40);
        window.show();
        // A widget has focus only while its window is active, so the focus checks below depend on
        // this wait.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        box->setFocus();
        QVERIFY(box->hasFocus());
        int counted = 0;
        box->onKeyUp = [&](int &key) {
            if (key == kVkReturn)
                ++counted;
        };
        for (QChar step : keys) {
            if (step == u'p') {
                QTest::keyPress(box, Qt::Key_Return);
            } else if (step == u'r') {
                QTest::keyRelease(box, Qt::Key_Return);
            } else if (step == u'a') {
                for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    // The last argument marks the event as an auto-repeat. Both a press and a
                    // release are sent, as some platforms report a held key.
                    QKeyEvent repeat(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
                    QCoreApplication::sendEvent(box, &repeat);
                }
            } else {
                // Any letter other than p, r and a lands here, so a new kind of step needs its own
                // branch above.
                other->setFocus();
                QVERIFY(other->hasFocus());
                box->setFocus();
                QVERIFY(box->hasFocus());
            }
        }
        QCOMPARE(counted, checks);
    }

    // Neither the digit nor Enter may have an effect: the text stays empty and onKeyUp is not
    // called, even for a full press and release.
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
