// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's own texts in the game read German: the answer box's context menu.

#include "components/zahlbox.h"
#include "toolkit/qt_german.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <memory>

class TestGerman : public QObject {
    Q_OBJECT
private slots:
    void answerBoxContextMenuReadsGerman()
    {
        QVERIFY(tk::installQtGerman());
        TZahlbox box(nullptr);
        box.setText(QStringLiteral("12"));
        const std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
        QStringList names;
        QStringList keys;
        for (const QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            // The menu shows each entry's shortcut after a tab; which keys
            // those are depends on the platform, their names do not.
            const QStringList parts = action->text().remove(u'&').split(u'\t');
            names << parts.first();
            if (parts.size() > 1)
                keys << parts.last();
        }
        QCOMPARE(names,
                 (QStringList{"Rückgängig", "Wiederherstellen", "Ausschneiden", "Kopieren", "Einfügen", "Löschen",
                              "Alles auswählen"}));
        QVERIFY(!keys.isEmpty());
        for (const QString &key : keys)
            QVERIFY2(key.startsWith(QStringLiteral("Strg+")), qPrintable(key));
    }
};

QTEST_MAIN(TestGerman)
#include "test_german.moc"
