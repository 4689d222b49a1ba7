// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_german.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tk {

// Loads Qt's qtbase catalogue for a fixed German locale and hands it to the application object,
// which must exist first.
bool installQtGerman()
{
    // The translator lives as long as the application.
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Tries names from specific to general, so qtbase_de.qm is found without a qtbase_de_DE.qm.
    if (!translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace tk
