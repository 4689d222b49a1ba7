// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/paths.h"

// Turns the places fixed at compile time by the VELK_ macros into paths; mediaFile and sourceFile
// append a relative name after a slash, without checking that it exists.
QString mediaDir()
{
    return QStringLiteral(VELK_MEDIA_DIR);
}

QString mediaFile(const QString &name)
{
    return mediaDir() + QLatin1Char('/') + name;
}

QString clipModulePath()
{
    return QStringLiteral(VELK_CLIP_MODULE);
}

QString printModulePath()
{
    return QStringLiteral(VELK_PRINT_MODULE);
}

QString programPath()
{
    return QStringLiteral(VELK_PROGRAM);
}

QString sourceFile(const QString &path)
{
    return QStringLiteral(VELK_SOURCE_DIR) + QLatin1Char('/') + path;
}
