// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_paper.h"
#include "toolkit/form.h"
#include "toolkit/print_module.h"
#include "toolkit/qt_platform.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace tk {

namespace {

// How many "<name> (n).pdf" are tried before the folder counts as full.
constexpr int kMostCopies = 9999;

PaperResult failed(const QString &why)
{
    return {PaperResult::Failed, QString(), false, why};
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Why writing a file failed, for the player.
QString writeFailure(const QFileDevice &file, const QString &path)
{
    if (file.error() == QFileDevice::ResourceError)
        return QStringLiteral("Auf dem Datenträger ist kein Platz mehr frei.");
    return QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden.").arg(shown(path));
}

// Takes the first free name of "<name>.pdf", "<name> (2).pdf", … in the
// folder by making it as an empty file that no one else has: an existing
// file is never opened. Returns its path, or an empty one with why set.
QString takeFreeName(const QDir &folder, const QString &name, QString &why)
{
    for (int n = 1; n <= kMostCopies; ++n) {
        const QString file = n == 1 ? name + QStringLiteral(".pdf") : QStringLiteral("%1 (%2).pdf").arg(name).arg(n);
        QString path = folder.filePath(file);
        QFile taken(path);
        if (taken.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return path;
        const QFileInfo there(path);
        if (!there.exists() && !there.isSymLink()) {
            why = QStringLiteral("In den Ordner „%1“ kann nicht geschrieben werden.").arg(shown(folder.path()));
            return {};
        }
    }
    why = QStringLiteral("Im Ordner „%1“ sind alle Namen für „%2“ vergeben.").arg(shown(folder.path()), name);
    return {};
}

// Loads the print module and resolves its entry point; null when the module
// or Qt Print Support is missing. The library stays loaded until the process
// ends: Qt Print Support keeps its printer plugin and its state once loaded.
print::PrintFunction loadPrint(const QString &path)
{
    QLibrary library(path);
    return reinterpret_cast<print::PrintFunction>(library.resolve(print::printSymbol));
}

} // namespace

QtPaper::QtPaper(QString documents, QString settings, QString printModule)
    : documents_(std::move(documents)), settingsFile_(std::move(settings)), printModule_(std::move(printModule))
{}

QtPaper::~QtPaper() = default;

QDate QtPaper::today() const
{
    return QDate::currentDate();
}

QSettings &QtPaper::settings() const
{
    if (!settings_) {
        QString file = settingsFile_;
        if (file.isEmpty())
            file = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/velk.conf");
        settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    return *settings_;
}

QString QtPaper::kept(const QString &key) const
{
    return settings().value(key).toString();
}

void QtPaper::keep(const QString &key, const QString &text)
{
    QSettings &kept = settings();
    if (kept.value(key).toString() == text && kept.contains(key))
        return;
    kept.setValue(key, text);
    kept.sync();
}

QString QtPaper::documentsFolder() const
{
    if (!documents_.isEmpty())
        return documents_;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QByteArray QtPaper::pdf(const QString &name, const PageDrawing &draw)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(name);
        writer.setCreator(kAppTitle);
        writer.setResolution(600);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(), QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer))
            return {};
        draw(painter, QRectF(QPointF(0, 0), writer.pageLayout().paintRectPixels(writer.resolution()).size()));
        if (!painter.end())
            return {};
    }
    return buffer.data();
}

PaperResult QtPaper::savePdf(const QString &name, const PageDrawing &draw)
{
    const QString where = documentsFolder();
    if (where.isEmpty())
        return failed(QStringLiteral("Es gibt keinen Ordner für Dokumente."));
    const QDir folder(where);
    if (!folder.exists() && !QDir().mkpath(where))
        return failed(QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.").arg(shown(where)));
    const QByteArray document = pdf(name, draw);
    if (document.isEmpty())
        return failed(QStringLiteral("Die Seite konnte nicht gezeichnet werden."));
    QString why;
    const QString path = takeFreeName(folder, name, why);
    if (path.isEmpty())
        return failed(why);
    // Written beside the empty file that holds the name, then put in its
    // place once it is whole on the disk: a full disk leaves no half file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        QFile::remove(path);
        return failed(QStringLiteral("In den Ordner „%1“ kann nicht geschrieben werden.").arg(shown(where)));
    }
    if (file.write(document) != document.size() || !file.commit()) {
        why = writeFailure(file, path);
        file.cancelWriting();
        QFile::remove(path);
        return failed(why);
    }
    return {PaperResult::Done, path, true, QString()};
}

QString QtPaper::printModule() const
{
    return printModule_.isEmpty() ? defaultPrintModule() : printModule_;
}

PaperResult QtPaper::print(const QString &title, const PageDrawing &draw, QWidget *over)
{
    // Resolved at each print (once loaded, the library is found at once).
    // While it cannot be loaded only printing fails: saving as PDF and the
    // kept texts work without it.
    const QString module = printModule();
    const print::PrintFunction printPage = loadPrint(module);
    if (!printPage)
        return failed(QStringLiteral("Das Druckmodul „%1“ fehlt oder lässt sich nicht laden. "
                                     "„Als PDF speichern“ geht trotzdem.")
                          .arg(shown(module)));
    print::Result printed;
    {
        const BoxScope scope;
        printPage({title, QStringLiteral("„%1“ drucken").arg(title), kAppTitle, draw, over}, printed);
    }
    const QString place = printed.file ? shown(printed.place) : printed.place;
    switch (printed.outcome) {
    case print::Outcome::Printed:
        return {PaperResult::Done, place, printed.file, QString()};
    case print::Outcome::Cancelled:
        return {PaperResult::Cancelled, QString(), false, QString()};
    case print::Outcome::NoPrinter:
        return failed(QStringLiteral("Es ist kein Drucker eingerichtet."));
    case print::Outcome::NotStarted:
        return failed(printed.file ? QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden.").arg(place)
                                   : QStringLiteral("Der Drucker „%1“ ist nicht bereit.").arg(place));
    case print::Outcome::NotEnded:
        break;
    }
    return failed(printed.file ? QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden.").arg(place)
                               : QStringLiteral("Der Drucker „%1“ hat einen Fehler gemeldet.").arg(place));
}

QString defaultPrintModule()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velkprint"));
}

} // namespace tk
