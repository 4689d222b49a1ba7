// SPDX-License-Identifier: GPL-3.0-or-later
// The certificate: what the levels count for it, the won screen's button to
// it (by mouse, Tab, Alt+U, for screen readers) and the won screen left as it
// was when the button is not pressed, the page read back from the PDF file it
// is saved as, odd names, the name kept for the next win, printing through
// the paper's seam and through the real print module (and without it), and
// saving where nothing can be written.

#include "components/zahlbox.h"
#include "screens/ehrenurkunde.h"
#include "screens/film.h"
#include "screens/film2.h"
#include "screens/film3.h"
#include "screens/schatz.h"
#include "screens/texts.h"
#include "screens/velkh.h"
#include "tests/support/fixture.h"
#include "tests/support/paths.h"
#include "tests/support/pdf_text.h"
#include "tests/support/pixels.h"
#include "toolkit/page_view.h"
#include "toolkit/qt_paper.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The game won on a difficulty. With played set, every level is won by its
// answers, one wrong answer on each; else levels 1 and 2 are skipped by
// their passwords. Returns the right answers given.
int win(Fixture &f, int difficulty, bool played)
{
    const Forms &w = f.forms();
    int richtige = 0;
    if (!played) {
        reachLevel(f, 3, difficulty);
    } else {
        Fixture::startLevel1(w, difficulty);
        for (int n : {1, 2}) {
            const Level l = levelOf(w, n);
            Fixture::answer(l.box, l.task->tag() + 1);
            richtige += f.answerRightUntil(n, kNaechsteLevel);
            f.advance(200);
            (n == 1 ? w.Form3->SpeedButton1 : w.Form5->SpeedButton1)->click();
        }
    }
    const Level l = levelOf(w, 3);
    Fixture::answer(l.box, l.task->tag() + 1);
    richtige += f.answerRightUntil(3, kGewonnen);
    f.advance(2);
    return richtige;
}

// The won screen after a game won on "Leicht" by its passwords.
TForm7 *wonScreen(Fixture &f)
{
    win(f, 1, false);
    TForm7 *won = f.forms().Form7;
    if (!won->isVisible())
        qFatal("the won screen is not shown");
    return won;
}

// The certificate, opened by the won screen's button.
Ehrenurkunde *openCertificate(Fixture &f)
{
    TForm7 *won = wonScreen(f);
    won->UrkundeKnopf->click();
    return won->urkunde();
}

const QStringList kMonate{"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                          "Juli",   "August",  "September", "Oktober", "November", "Dezember"};

// The date as a German reader writes it.
QString german(const QDate &d)
{
    return QStringLiteral("%1. %2 %3").arg(d.day()).arg(kMonate[d.month() - 1]).arg(d.year());
}

// The texts of the page, in the order a PDF of it draws them.
QStringList pageTexts(const QString &name, const QDate &datum, const QString &stufe, const QString &gewonnen,
                      int richtige)
{
    QStringList texts{"Urkunde", "für"};
    if (!name.isEmpty())
        texts << name;
    texts << "hat bei „Die Velk!“ gewonnen."
          << "Schwierigkeitsgrad:" << stufe << "Gewonnene Level:" << gewonnen
          << "Richtige Antworten:" << QString::number(richtige) << german(datum) << "Datum"
          << "Unterschrift";
    return texts;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The page drawn as a PDF document and read back.
PdfText pdfOf(const UrkundenDaten &daten)
{
    const UrkundenBlatt blatt(daten);
    return readPdf(
        tk::QtPaper::pdf(QStringLiteral("Urkunde"), [&blatt](QPainter &p, const QRectF &r) { blatt.zeichne(p, r); }));
}

// A file size limit for this process while it lives: a write past it fails
// as on a disk that is full.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit before_{};
    void (*previous_)(int) = nullptr;
};

} // namespace

class TestUrkunde : public QObject {
    Q_OBJECT
private slots:
    // The levels count the right answers of every level and the levels won
    // by their goal; a wrong answer counts nothing, nor does a level skipped
    // by its password. What the levels decide is as before: the same
    // answers win each level.
    void levelsCountWhatTheChildDid_data()
    {
        QTest::addColumn<int>("difficulty");
        QTest::addColumn<bool>("played");
        QTest::addColumn<int>("won");
        QTest::newRow("Leicht, every level played") << 1 << true << 3;
        QTest::newRow("schwer, every level played") << 2 << true << 3;
        QTest::newRow("Leicht, levels 1 and 2 skipped") << 1 << false << 1;
        QTest::newRow("Unmöglich, levels 1 and 2 skipped") << 3 << false << 1;
    }
    void levelsCountWhatTheChildDid()
    {
        QFETCH(int, difficulty);
        QFETCH(bool, played);
        QFETCH(int, won);
        Fixture f;
        const int richtige = win(f, difficulty, played);
        const TLeistung &leistung = f.forms().Form2->Leistung1;
        QCOMPARE(leistung.Gewonnen, won);
        QCOMPARE(leistung.Richtige, richtige);
        QCOMPARE(int(f.dialogs.texts().count(kRichtig)), richtige);
        QVERIFY(f.forms().Form7->isVisible());
    }

    // A player who leaves the button alone ends the game as before, by each
    // way of closing the won screen: nothing of the certificate is made,
    // asked or kept.
    void wonScreenEndsTheGameWithoutTheCertificate_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("eject button") << "eject";
        QTest::newRow("close box") << "close box";
        QTest::newRow("Escape") << "Escape";
        QTest::newRow("Tab, Enter on the eject button") << "Tab Enter";
    }
    void wonScreenEndsTheGameWithoutTheCertificate()
    {
        QFETCH(QString, how);
        Fixture f;
        TForm7 *won = wonScreen(f);
        const QStringList shown = f.visible();
        QCOMPARE(shown, (QStringList{"Form6", "Form7"}));
        QVERIFY(QTest::qWaitForWindowActive(won));
        if (how == "eject") {
            won->SpeedButton1->click();
        } else if (how == "close box") {
            Fixture::closeBox(won);
        } else if (how == "Escape") {
            Fixture::press(won, Qt::Key_Escape);
        } else {
            Fixture::press(won, Qt::Key_Tab);
            QCOMPARE(won->focusWidget(), won->SpeedButton1);
            Fixture::press(won, Qt::Key_Return);
        }
        QVERIFY(f.process.ended);
        QCOMPARE(f.media.log.last(), QStringLiteral("stop 5.avi"));
        QCOMPARE(f.visible(), shown);
        QVERIFY(won->urkunde() == nullptr);
        QVERIFY(won->findChildren<Ehrenurkunde *>().isEmpty());
        QVERIFY(f.paper.log.isEmpty());
        QVERIFY(f.paper.keptTexts.isEmpty());
    }

    // The button stands in the free row between the picture and the eject
    // button, inside the window, and reads on its face.
    void buttonStandsBesideTheEject()
    {
        Fixture f;
        TForm7 *won = wonScreen(f);
        QPushButton *knopf = won->UrkundeKnopf;
        QCOMPARE(knopf->text(), QStringLiteral("Urkunde"));
        QVERIFY(knopf->isVisible());
        QVERIFY(won->rect().contains(knopf->geometry()));
        QVERIFY(!knopf->geometry().intersects(won->SpeedButton1->geometry()));
        QVERIFY(!knopf->geometry().intersects(QRect(10, 10, 330, 250))); // the clip's picture
        QVERIFY(knopf->geometry().bottom() < won->SpeedButton1->geometry().top());
        const QImage bild = won->grab(knopf->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
        const TextReading reading = readText(bild, bild.rect(), knopf->palette().color(QPalette::ButtonText).rgb());
        QVERIFY2(reading.ratio >= 4.5 && reading.inked >= 5,
                 qPrintable(QStringLiteral("%1:1, %2 pixels").arg(reading.ratio).arg(reading.inked)));
    }

    // Every way to the certificate: the mouse, Tab past the eject button and
    // Enter or Space, Alt+U. It opens over the won screen with the keyboard
    // in the name box; closing it goes back there, and the won screen then
    // ends the game as before.
    void buttonOpensTheCertificate_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click") << "click";
        QTest::newRow("Tab Tab Enter") << "Tab Enter";
        QTest::newRow("Tab Tab Space") << "Tab Space";
        QTest::newRow("Alt+U") << "Alt+U";
    }
    void buttonOpensTheCertificate()
    {
        QFETCH(QString, how);
        Fixture f;
        TForm7 *won = wonScreen(f);
        QVERIFY(QTest::qWaitForWindowActive(won));
        if (how == "click") {
            QTest::mouseClick(won->UrkundeKnopf, Qt::LeftButton);
        } else if (how == "Alt+U") {
            QTest::keyClick(won, Qt::Key_U, Qt::AltModifier);
        } else {
            Fixture::press(won, Qt::Key_Tab);
            QCOMPARE(won->focusWidget(), won->SpeedButton1);
            Fixture::press(won, Qt::Key_Tab);
            QCOMPARE(won->focusWidget(), won->UrkundeKnopf);
            Fixture::press(won, how == "Tab Enter" ? Qt::Key_Return : Qt::Key_Space);
        }
        Ehrenurkunde *u = won->urkunde();
        QVERIFY(u);
        QVERIFY(u->isVisible());
        // Newly shown while the game is the active program, it asks for the
        // keyboard, which the window system gives to its name box.
        QVERIFY(f.desktop.log.contains(QStringLiteral("activate Urkunde")));
        QCOMPARE(u->focusWidget(), u->Name);
        QCOMPARE(u->windowTitle(), QStringLiteral("Urkunde"));
        QVERIFY(!f.ended());
        QVERIFY(won->isVisible());

        // Escape closes it and gives the keyboard back to the won screen;
        // the game goes on, and the won screen ends it.
        const auto zurueck = f.desktop.log.count(QStringLiteral("activate Form7"));
        Fixture::press(u, Qt::Key_Escape);
        QVERIFY(!u->isVisible());
        QTRY_COMPARE(f.desktop.log.count(QStringLiteral("activate Form7")), zurueck + 1);
        QVERIFY(!f.ended());
        QVERIFY(won->isVisible());
        won->SpeedButton1->click();
        QVERIFY(f.process.ended);
    }

    // While the certificate is open the won screen takes no input: a click
    // or a key meant for the certificate never ends the game.
    void wonScreenWaitsBehindTheCertificate()
    {
        Fixture f;
        Ehrenurkunde *u = openCertificate(f);
        TForm7 *won = f.forms().Form7;
        QVERIFY(QTest::qWaitForWindowActive(u));
        QVERIFY(u->isModal());
        QCOMPARE(QApplication::activeModalWidget(), u);
        QCOMPARE(u->parentWidget(), won);
        // As the window system delivers them: Escape, and a click on the
        // eject button.
        QTest::keyClick(won->windowHandle(), Qt::Key_Escape);
        QTest::mouseClick(won->windowHandle(), Qt::LeftButton, Qt::NoModifier, won->SpeedButton1->geometry().center());
        QVERIFY(!f.ended());
        QVERIFY(won->isVisible());
        // Closed, the won screen takes them again.
        u->Schliessen->click();
        QTest::keyClick(won->windowHandle(), Qt::Key_Escape);
        QVERIFY(f.process.ended);
    }

    // What a screen reader gets: the button's name and its key; the
    // certificate's page as a picture that says what the page says, the name
    // box with its label, and each button's name.
    void namedForScreenReaders()
    {
        Fixture f;
        f.paper.keptTexts[Ehrenurkunde::kNameSchluessel] = QStringLiteral("Lena");
        TForm7 *won = wonScreen(f);
        QAccessibleInterface *knopf = QAccessible::queryAccessibleInterface(won->UrkundeKnopf);
        QCOMPARE(knopf->role(), QAccessible::Button);
        QCOMPARE(knopf->text(QAccessible::Name), QStringLiteral("Urkunde"));
        QVERIFY(knopf->text(QAccessible::Description).contains(QStringLiteral("Alt+U")));
        QVERIFY(knopf->state().focusable);

        won->UrkundeKnopf->click();
        Ehrenurkunde *u = won->urkunde();
        QAccessibleInterface *blatt = QAccessible::queryAccessibleInterface(u->Blatt);
        QCOMPARE(blatt->role(), QAccessible::Graphic);
        QCOMPARE(blatt->text(QAccessible::Name), QStringLiteral("Urkunde"));
        QCOMPARE(blatt->text(QAccessible::Description),
                 QStringLiteral("Urkunde\nfür\nLena\nhat bei „Die Velk!“ gewonnen.\n"
                                "Schwierigkeitsgrad: Leicht\nGewonnene Level: 1 von 3\nRichtige Antworten: %1\n"
                                "12. März 2025\nDatum\nUnterschrift")
                     .arg(f.forms().Form2->Leistung1.Richtige));
        QAccessibleInterface *name = QAccessible::queryAccessibleInterface(u->Name);
        QCOMPARE(name->role(), QAccessible::EditableText);
        QCOMPARE(name->text(QAccessible::Name), QStringLiteral("Dein Name"));
        QCOMPARE(u->NameText->buddy(), u->Name);
        for (QPushButton *b : {static_cast<QPushButton *>(u->Drucken), static_cast<QPushButton *>(u->Speichern),
                               static_cast<QPushButton *>(u->Schliessen)})
            QCOMPARE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name), b->text());
        // Typing changes what is read out.
        u->Name->setText(QStringLiteral("Tom"));
        QVERIFY(blatt->text(QAccessible::Description).contains(QStringLiteral("\nTom\n")));
    }

    // Tab goes from the name box through the three buttons and round.
    void tabGoesThroughTheCertificate()
    {
        Fixture f;
        Ehrenurkunde *u = openCertificate(f);
        QVERIFY(QTest::qWaitForWindowActive(u));
        QList<QWidget *> reihe{u->Name, u->Drucken, u->Speichern, u->Schliessen, u->Name};
        for (int i = 0; i + 1 < reihe.size(); ++i) {
            QCOMPARE(QApplication::focusWidget(), reihe[i]);
            Fixture::press(u, Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), u->Name);
    }

    // Every text of the certificate's window and page stands at 4.5:1 or
    // more on the ground its letters touch.
    void textsReadOnTheirGround()
    {
        Fixture f;
        f.paper.keptTexts[Ehrenurkunde::kNameSchluessel] = QStringLiteral("Lena");
        Ehrenurkunde *u = openCertificate(f);
        QStringList unreadable;
        const auto measure = [&unreadable](const QImage &bild, const QRect &ort, QRgb ink, const QString &text,
                                           const QImage *bare = nullptr) {
            const TextReading r = readText(bild, ort & bild.rect(), ink, bare);
            if (r.ratio < 4.5 || r.inked < 5)
                unreadable << QStringLiteral("\"%1\": %2:1, %3 pixels").arg(text).arg(r.ratio).arg(r.inked);
        };
        // The window's controls, each grabbed as shown and again with its
        // text drawn invisible: what differs are its letters.
        const auto control = [&measure, u](QWidget *w, QPalette::ColorRole role, const QString &text) {
            const QImage shown = u->grab(w->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
            const QPalette own = w->palette();
            QPalette invisible = own;
            for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                invisible.setColor(group, role, Qt::transparent);
            w->setPalette(invisible);
            const QImage bare = u->grab(w->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
            w->setPalette(own);
            measure(shown, shown.rect(), own.color(role).rgb(), text, &bare);
        };
        control(u->NameText, QPalette::WindowText, u->NameText->text());
        control(u->Name, QPalette::Text, u->Name->text());
        for (tk::Button *b : {u->Drucken, u->Speichern, u->Schliessen})
            control(b, QPalette::ButtonText, b->text());

        // The page at the size of a small preview and of a printed page.
        for (const QSize size : {QSize(560, 396), QSize(1485, 1050)}) {
            QImage seite(size, QImage::Format_RGB32);
            seite.fill(Qt::gray);
            const UrkundenBlatt blatt(u->daten());
            QPainter painter(&seite);
            blatt.zeichne(painter, QRectF(seite.rect()));
            painter.end();
            const QTransform t = UrkundenBlatt::abbildung(QRectF(seite.rect()));
            for (const UrkundenBlatt::Zeile &z : blatt.zeilen())
                measure(seite, t.mapRect(z.ort).toAlignedRect(), z.farbe.rgb(), z.text);
        }
        QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(u'\n')));
    }

    // The page saved by the real paper into a documents folder, read back
    // from its PDF file: every text exact, the date of the day in German.
    // Saved again, it goes beside the first, under a name no file has.
    void savedPdfReadsBack()
    {
        QTemporaryDir dokumente;
        QTemporaryDir einstellungen;
        QVERIFY(dokumente.isValid() && einstellungen.isValid());
        tk::QtPaper paper(dokumente.path(), einstellungen.filePath(QStringLiteral("velk.conf")));
        Fixture f;
        f.paper.real = &paper;
        const int richtige = win(f, 1, true);
        TForm7 *won = f.forms().Form7;
        won->UrkundeKnopf->click();
        Ehrenurkunde *u = won->urkunde();
        QVERIFY(u->Name->text().isEmpty());
        QTest::keyClicks(u->Name, QStringLiteral("Lena "));
        u->Name->insert(QStringLiteral("Müller"));
        u->Speichern->click();

        const QString erste = dokumente.filePath(QStringLiteral("Urkunde.pdf"));
        QCOMPARE(filesIn(dokumente.path()), QStringList{"Urkunde.pdf"});
        QCOMPARE(f.dialogs.shown.back().kind, fake::Box::Message);
        QCOMPARE(f.dialogs.shown.back().text,
                 QStringLiteral("Die Urkunde ist gespeichert:\n") + QDir::toNativeSeparators(erste));
        const QByteArray pdf = contents(erste);
        const PdfText gelesen = readPdf(pdf);
        QCOMPARE(gelesen.pages, 1);
        QCOMPARE(gelesen.title, QStringLiteral("Urkunde"));
        QCOMPARE(gelesen.texts, pageTexts("Lena Müller", QDate::currentDate(), "Leicht", "3 von 3", richtige));

        // Again: beside it. A file of that name already there stays as it is.
        QVERIFY(write(dokumente.filePath(QStringLiteral("Urkunde (3).pdf")), "vom Vorjahr"));
        u->Speichern->click();
        u->Speichern->click();
        QCOMPARE(filesIn(dokumente.path()),
                 (QStringList{"Urkunde (2).pdf", "Urkunde (3).pdf", "Urkunde (4).pdf", "Urkunde.pdf"}));
        QCOMPARE(contents(erste), pdf);
        QCOMPARE(contents(dokumente.filePath(QStringLiteral("Urkunde (3).pdf"))), QByteArray("vom Vorjahr"));
        QCOMPARE(readPdf(contents(dokumente.filePath(QStringLiteral("Urkunde (4).pdf")))).texts, gelesen.texts);
        QVERIFY(f.dialogs.shown.back().text.endsWith(QStringLiteral("Urkunde (4).pdf")));
        QVERIFY(f.dialogs.newErrors().isEmpty());
    }

    // Names as a child may type or paste them: each drawn as text, on its
    // line, and never past it.
    void oddNamesAreDrawnSafely_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("drawn"); // what the PDF says; "…" ends a shortened name
        const QString lang = QStringLiteral("Maximiliane-Friederike ") + QString(60, u'W') + QStringLiteral(" Ende");
        QTest::newRow("very long") << lang << QStringLiteral("…");
        QTest::newRow("markup") << "<b>Lena</b> & <i>Tom</i>"
                                << "<b>Lena</b> & <i>Tom</i>";
        QTest::newRow("right to left") << "דניאל"
                                       << "דניאל";
        QTest::newRow("Arabic") << "ليلى"
                                << "ليلى";
        QTest::newRow("line breaks and tabs") << "  Lena\nMüller\t\r\n"
                                              << "Lena Müller";
        QTest::newRow("control characters") << QStringLiteral("\u0007Lena\u001B Müller\u0000") << "Lena Müller";
        QTest::newRow("a right-to-left override") << QStringLiteral("\u202ELena") << "Lena";
        QTest::newRow("no name") << ""
                                 << "";
    }
    void oddNamesAreDrawnSafely()
    {
        QFETCH(QString, name);
        QFETCH(QString, drawn);
        const UrkundenDaten daten{name, QDate(2025, 3, 12), 30, 3, 42};
        const PdfText gelesen = pdfOf(daten);
        QCOMPARE(gelesen.pages, 1);
        QStringList rest = gelesen.texts;
        QVERIFY(rest.size() >= 2);
        QCOMPARE(rest.takeFirst(), QStringLiteral("Urkunde"));
        QCOMPARE(rest.takeFirst(), QStringLiteral("für"));
        // The name may be drawn in runs of one script each, in the order
        // they stand; the line after it is the page's own.
        QString gezeichnet;
        while (!rest.isEmpty() && !rest.front().startsWith(QStringLiteral("hat bei „Die Velk!“")))
            gezeichnet += rest.takeFirst();
        QCOMPARE(rest, pageTexts("", daten.datum, "Leicht", "3 von 3", 42).mid(2));
        if (drawn == QStringLiteral("…")) {
            QVERIFY2(gezeichnet.endsWith(u'…'), qPrintable(gezeichnet));
            QVERIFY(gezeichnet.size() > 20);
            QVERIFY(name.startsWith(gezeichnet.chopped(1)));
        } else {
            // Right-to-left runs may come in either order; their letters are
            // each in reading order.
            // Joined letters read back in their joined forms: compared as
            // the letters they are.
            QString ohneSteuerzeichen = gezeichnet.normalized(QString::NormalizationForm_KC);
            ohneSteuerzeichen.remove(QChar(0x202E));
            QCOMPARE(ohneSteuerzeichen.trimmed(), drawn);
        }

        // Drawn on its line: the white between the line and the pictures
        // beside it stays white, at the size of a preview and of a page.
        for (const QSize size : {QSize(594, 420), QSize(2970, 2100)}) {
            QImage seite(size, QImage::Format_RGB32);
            QPainter painter(&seite);
            UrkundenBlatt(daten).zeichne(painter, QRectF(seite.rect()));
            painter.end();
            const QTransform t = UrkundenBlatt::abbildung(QRectF(seite.rect()));
            const QRectF zeile = UrkundenBlatt::kOrtName;
            for (const QRectF &rand : {QRectF(670, zeile.top() + 10, 25, zeile.height() - 20),
                                       QRectF(zeile.right() + 5, zeile.top() + 10, 25, zeile.height() - 20)}) {
                const QRect r = t.mapRect(rand).toAlignedRect();
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x)
                        QVERIFY2(
                            seite.pixel(x, y) == qRgb(255, 255, 255),
                            qPrintable(
                                QStringLiteral("%1,%2 at %3x%4").arg(x).arg(y).arg(size.width()).arg(size.height())));
            }
        }
    }

    // The name box shows a name with markup as typed, and the name typed
    // last is kept in the settings file for the next win.
    void nameIsKeptForTheNextWin()
    {
        QTemporaryDir ordner;
        const QString datei = ordner.filePath(QStringLiteral("velk.conf"));
        const QString name = QStringLiteral("<b>Lena</b> & Tom");
        {
            tk::QtPaper paper(ordner.filePath(QStringLiteral("Dokumente")), datei);
            Fixture f;
            f.paper.real = &paper;
            Ehrenurkunde *u = openCertificate(f);
            QCOMPARE(u->Name->text(), QString());
            QTest::keyClicks(u->Name, name);
            QCOMPARE(u->Name->text(), name);
            u->Schliessen->click();
            QVERIFY(!u->isVisible());
        }
        QVERIFY(QFile::exists(datei));
        tk::QtPaper paper(ordner.filePath(QStringLiteral("Dokumente")), datei);
        Fixture f;
        f.paper.real = &paper;
        Ehrenurkunde *u = openCertificate(f);
        QCOMPARE(u->Name->text(), name);
        QVERIFY(!QDir(ordner.filePath(QStringLiteral("Dokumente"))).exists()); // nothing saved unasked
    }

    // Printing goes through the paper's print dialog; each end is told, and
    // a failure says so and leaves the certificate as it was.
    void printEndsWithAMessage_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("file");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("box"); // "" for none
        QTest::newRow("printed") << int(tk::PaperResult::Done) << "Drucker im Flur" << false << ""
                                 << "Die Urkunde ist zum Drucker „Drucker im Flur“ geschickt.";
        QTest::newRow("printed into a file") << int(tk::PaperResult::Done) << "/tmp/Urkunde.pdf" << true << ""
                                             << "Die Urkunde ist gespeichert:\n/tmp/Urkunde.pdf";
        QTest::newRow("given up in the dialog") << int(tk::PaperResult::Cancelled) << "" << false << ""
                                                << "";
        QTest::newRow("no printer") << int(tk::PaperResult::Failed) << "" << false
                                    << "Es ist kein Drucker eingerichtet."
                                    << "Die Urkunde wurde nicht gedruckt.\nEs ist kein Drucker eingerichtet.";
    }
    void printEndsWithAMessage()
    {
        QFETCH(int, outcome);
        QFETCH(QString, place);
        QFETCH(bool, file);
        QFETCH(QString, why);
        QFETCH(QString, box);
        Fixture f;
        f.paper.printed = {tk::PaperResult::Outcome(outcome), place, file, why};
        Ehrenurkunde *u = openCertificate(f);
        const size_t vorher = f.dialogs.shown.size();
        QTest::keyClicks(u->Name, QStringLiteral("Lena"));
        u->Drucken->click();
        QCOMPARE(f.paper.log, QStringList{"print Urkunde"});
        QVERIFY(f.paper.page.size() > 0); // the page was drawn for the printer
        QCOMPARE(f.paper.keptTexts.value(Ehrenurkunde::kNameSchluessel), QStringLiteral("Lena"));
        if (box.isEmpty()) {
            QCOMPARE(f.dialogs.shown.size(), vorher);
        } else {
            QCOMPARE(f.dialogs.shown.size(), vorher + 1);
            QCOMPARE(f.dialogs.shown.back().kind,
                     outcome == tk::PaperResult::Failed ? fake::Box::Error : fake::Box::Message);
            QCOMPARE(f.dialogs.shown.back().text, box);
        }
        QVERIFY(u->isVisible());
        QCOMPARE(u->Name->text(), QStringLiteral("Lena"));
        QVERIFY(!f.ended());
    }

    // The real paper prints through its print module: the platform's print
    // dialog opens over the certificate under its caption, and the page
    // printed into a file there reads back as the saved one does.
    void printsThroughItsModuleIntoAFile()
    {
        QTemporaryDir ordner;
        QVERIFY(ordner.isValid());
        tk::QtPaper paper(ordner.filePath(QStringLiteral("Dokumente")), ordner.filePath(QStringLiteral("velk.conf")),
                          printModulePath());
        Fixture f;
        f.paper.real = &paper;
        Ehrenurkunde *u = openCertificate(f);
        QTest::keyClicks(u->Name, QStringLiteral("Lena"));
        const QString datei = ordner.filePath(QStringLiteral("Gedruckt.pdf"));
        QString titel;
        QWidget *ueber = nullptr;
        bool gefunden = false;
        // The dialog runs its own loop: it is looked for from there, its
        // printer set to "into a file" (the last of its printers) and the
        // file named, then it is accepted as its print button would.
        QTimer suche;
        suche.setInterval(10);
        QObject::connect(&suche, &QTimer::timeout, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->inherits("QPrintDialog"))
                return;
            suche.stop();
            gefunden = true;
            titel = dialog->windowTitle();
            ueber = dialog->parentWidget();
            auto *drucker = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
            if (drucker && name) {
                drucker->setCurrentIndex(drucker->count() - 1);
                name->setText(datei);
            }
            QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        });
        suche.start();
        u->Drucken->click();
        suche.stop();

        QVERIFY(gefunden);
        QCOMPARE(titel, QStringLiteral("„Urkunde“ drucken"));
        QCOMPARE(ueber, u);
        QCOMPARE(f.dialogs.shown.back().kind, fake::Box::Message);
        QCOMPARE(f.dialogs.shown.back().text,
                 QStringLiteral("Die Urkunde ist gespeichert:\n") + QDir::toNativeSeparators(datei));
        const PdfText gelesen = readPdf(contents(datei));
        QCOMPARE(gelesen.pages, 1);
        QCOMPARE(gelesen.title, QStringLiteral("Urkunde"));
        QCOMPARE(gelesen.texts, pdfOf(u->daten()).texts);
        QVERIFY(u->isVisible());
    }

    // Without a print module that loads, printing fails with a German box
    // that says so, and nothing else is lost: the certificate stays open with
    // its name, which is kept, and saving it as PDF works.
    void printWithoutItsModule_data()
    {
        QTest::addColumn<QString>("there"); // what lies where the module should
        QTest::newRow("no module") << "nothing";
        QTest::newRow("not a library") << "text";
        QTest::newRow("a library without the entry point") << "clip module";
    }
    void printWithoutItsModule()
    {
        QFETCH(QString, there);
        QTemporaryDir ordner;
        QVERIFY(ordner.isValid());
        // Named without its suffix, as the program names the one beside it.
        QString module = ordner.filePath(QStringLiteral("velkprint"));
        if (there == "text")
            QVERIFY(write(module + QStringLiteral(".so"), "kein Modul\n"));
        else if (there == "clip module")
            module = clipModulePath();
        const QString dokumente = ordner.filePath(QStringLiteral("Dokumente"));
        tk::QtPaper paper(dokumente, ordner.filePath(QStringLiteral("velk.conf")), module);
        Fixture f;
        f.paper.real = &paper;
        Ehrenurkunde *u = openCertificate(f);
        QTest::keyClicks(u->Name, QStringLiteral("Lena"));
        u->Drucken->click();

        QCOMPARE(f.dialogs.shown.back().kind, fake::Box::Error);
        QCOMPARE(f.dialogs.shown.back().text,
                 QStringLiteral("Die Urkunde wurde nicht gedruckt.\nDas Druckmodul „%1“ fehlt oder lässt sich nicht "
                                "laden. „Als PDF speichern“ geht trotzdem.")
                     .arg(QDir::toNativeSeparators(module)));
        QVERIFY(u->isVisible());
        QCOMPARE(u->Name->text(), QStringLiteral("Lena"));
        QCOMPARE(paper.kept(Ehrenurkunde::kNameSchluessel), QStringLiteral("Lena"));
        QVERIFY(!f.ended());
        u->Speichern->click();
        QCOMPARE(f.dialogs.shown.back().kind, fake::Box::Message);
        QCOMPARE(readPdf(contents(dokumente + QStringLiteral("/Urkunde.pdf"))).texts.value(2), QStringLiteral("Lena"));
    }

    // Saving where nothing can be written fails with a German box that says
    // why; no file is left behind, none that was there is touched, and the
    // certificate stays open with its name for another try.
    void savingWhereNothingCanBeWritten_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("why"); // %1: the documents folder
        QTest::newRow("a file where the folder should be") << "file"
                                                           << "Der Ordner „%1“ kann nicht angelegt werden.";
        QTest::newRow("a folder that takes no files") << "/proc"
                                                      << "In den Ordner „%1“ kann nicht geschrieben werden.";
        QTest::newRow("a read-only folder") << "read-only"
                                            << "In den Ordner „%1“ kann nicht geschrieben werden.";
        QTest::newRow("a disk that takes no more") << "full"
                                                   << "Die Datei „%1/Urkunde (2).pdf“ konnte nicht geschrieben werden.";
    }
    void savingWhereNothingCanBeWritten()
    {
        QFETCH(QString, where);
        QFETCH(QString, why);
        QTemporaryDir tmp;
        QString dokumente = tmp.filePath(QStringLiteral("Dokumente"));
        QVERIFY(QDir().mkpath(dokumente));
        QVERIFY(write(dokumente + QStringLiteral("/Urkunde.pdf"), "die erste"));
        std::unique_ptr<FileSizeLimit> voll;
        if (where == "file") {
            QVERIFY(write(tmp.filePath(QStringLiteral("Datei")), "kein Ordner"));
            dokumente = tmp.filePath(QStringLiteral("Datei/Dokumente"));
        } else if (where == "/proc") {
            if (!QFileInfo(QStringLiteral("/proc/self")).isDir())
                QSKIP("no /proc here");
            dokumente = QStringLiteral("/proc");
        } else if (where == "read-only") {
            if (geteuid() == 0)
                QSKIP("the superuser writes into read-only folders");
            QVERIFY(QFile::setPermissions(dokumente, QFile::ReadOwner | QFile::ExeOwner));
        }
        tk::QtPaper paper(dokumente, tmp.filePath(QStringLiteral("velk.conf")));
        Fixture f;
        f.paper.real = &paper;
        Ehrenurkunde *u = openCertificate(f);
        QTest::keyClicks(u->Name, QStringLiteral("Lena"));
        if (where == "full")
            voll = std::make_unique<FileSizeLimit>(4096);
        u->Speichern->click();
        voll.reset();

        QCOMPARE(f.dialogs.shown.back().kind, fake::Box::Error);
        QCOMPARE(f.dialogs.shown.back().text,
                 QStringLiteral("Die Urkunde wurde nicht gespeichert.\n")
                     + why.arg(QDir::toNativeSeparators(dokumente)));
        QVERIFY(u->isVisible());
        QCOMPARE(u->Name->text(), QStringLiteral("Lena"));
        QVERIFY(f.forms().Form7->isVisible());
        QVERIFY(!f.ended());
        QFile::setPermissions(tmp.filePath(QStringLiteral("Dokumente")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(filesIn(tmp.filePath(QStringLiteral("Dokumente"))), QStringList{"Urkunde.pdf"});
        QCOMPARE(contents(tmp.filePath(QStringLiteral("Dokumente/Urkunde.pdf"))), QByteArray("die erste"));
        // The name was kept all the same, and the next save, where it can
        // write, succeeds.
        QCOMPARE(paper.kept(Ehrenurkunde::kNameSchluessel), QStringLiteral("Lena"));
        if (where == "full") {
            u->Speichern->click();
            QCOMPARE(f.dialogs.shown.back().kind, fake::Box::Message);
            QCOMPARE(readPdf(contents(tmp.filePath(QStringLiteral("Dokumente/Urkunde (2).pdf")))).texts.value(2),
                     QStringLiteral("Lena"));
        }
    }
};

QTEST_MAIN(TestUrkunde)
#include "test_urkunde.moc"
