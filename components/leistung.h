// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the child did in this game, for the certificate: the levels count
// into it as they are played. It sits beside the settings record in the
// level-1 window (Leistung1), which every level reaches; nothing the levels
// decide reads it.

#include <cstdint>

struct TLeistung {
    int32_t Gewonnen = 0; // levels won by their goal; one skipped by its password is not won
    int32_t Richtige = 0; // right answers given on every level
};

// The levels of a game, for "won of how many".
inline constexpr int32_t kLevelZahl = 3;
