// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the tests find what the build made and the game's own media. The
// places are compiled into one source of the test support alone, so that the
// tests' own objects do not depend on the folder the game was built in.

#include <QString>

// The folder of the game's own clips and sound (media/ in the sources).
QString mediaDir();
// The path of a file in that folder.
QString mediaFile(const QString &name);
// The clip module the build made.
QString clipModulePath();
// The print module the build made.
QString printModulePath();
// The game's program the build made.
QString programPath();
// A file of the game's sources, by its path from their root.
QString sourceFile(const QString &path);
