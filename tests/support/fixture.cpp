// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fixture.h"
#include "components/zahlbox.h"
#include "screens/film.h"
#include "screens/film2.h"
#include "screens/film3.h"
#include "screens/film4.h"
#include "screens/gefangen.h"
#include "screens/schatz.h"
#include "screens/urkunde.h"
#include "screens/velk.h"
#include "screens/velkh.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTest>

QStringList visibleWindows(const Game &game)
{
    QStringList names;
    for (const QWidget *w : game.windows())
        if (w->isVisible())
            names << w->objectName();
    return names;
}

void Fixture::type(TZahlbox *box, const QString &text)
{
    QTest::keyClicks(box, text);
}

void Fixture::enter(TZahlbox *box)
{
    QTest::keyPress(box, Qt::Key_Return);
    QTest::keyRelease(box, Qt::Key_Return);
}

void Fixture::answer(TZahlbox *box, const QString &text)
{
    box->setText(text);
    enter(box);
}

void Fixture::closeBox(QWidget *window)
{
    QCloseEvent event;
    QCoreApplication::sendEvent(window, &event);
}
