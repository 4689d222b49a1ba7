// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Texts and passwords that several windows share. Each password is shown by
// one next-level window and checked by the level before it.

#include <QString>

inline const QString kRichtig = QStringLiteral("Richtig");
inline const QString kFehler = QStringLiteral("Fehler!");
inline const QString kNaechsteLevel = QStringLiteral("Nächste Level");
inline const QString kGewonnen = QStringLiteral("Gewonnen");
inline const QString kVerloren = QStringLiteral("Verloren");

inline const QString kPasswortTitel = QStringLiteral("Passwort");
inline const QString kPasswortFrage = QStringLiteral("Bitte nennen Sie das Passwort:");

// Skips level 1; told by the first next-level window.
inline const QString kPasswortLevel2 = QStringLiteral("rote Laterne");
// Skips level 2; told by the second next-level window.
inline const QString kPasswortLevel3 = QStringLiteral("Kerzen am Fels");

// The ghost's sound, opened by name from the current folder.
inline const QString kGespenstSound = QStringLiteral("2.wav");
