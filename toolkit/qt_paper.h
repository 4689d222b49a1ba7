// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Paper on Qt: the platform's print dialog, PDF files in the documents
// folder, and the settings file in the platform's settings folder. The print
// dialog and the printer live in the print module (velkprint, on Qt Print
// Support), which is loaded at the first print; PDF files need only Qt GUI.

#include "toolkit/services.h"

#include <QString>

#include <memory>

class QSettings;

namespace tk {

class QtPaper : public Paper {
public:
    // documents: where PDF files go; empty for the player's documents folder.
    // settings: the file the kept texts live in; empty for velk.conf in the
    // game's folder of the platform's settings folder. printModule: the print
    // module's file, with or without its suffix; empty for the one beside the
    // program. None is touched before it is needed.
    explicit QtPaper(QString documents = QString(), QString settings = QString(), QString printModule = QString());
    ~QtPaper() override;
    QtPaper(const QtPaper &) = delete;
    QtPaper &operator=(const QtPaper &) = delete;

    QDate today() const override;
    QString kept(const QString &key) const override;
    void keep(const QString &key, const QString &text) override;
    PaperResult print(const QString &title, const PageDrawing &draw, QWidget *over) override;
    PaperResult savePdf(const QString &name, const PageDrawing &draw) override;

    // The folder PDF files go to.
    QString documentsFolder() const;
    // The print module's file.
    QString printModule() const;
    // The page as a one-page landscape A4 PDF document under the title name.
    static QByteArray pdf(const QString &name, const PageDrawing &draw);

private:
    QSettings &settings() const;

    QString documents_;
    QString settingsFile_;
    QString printModule_;
    mutable std::unique_ptr<QSettings> settings_;
};

// Where the print module lies: beside the program, in the build tree as where
// it is installed.
QString defaultPrintModule();

} // namespace tk
