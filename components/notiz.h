// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The game settings record: a handful of named, typed slots. The level-1
// window owns the one instance, Notiz1; the settings window writes the
// difficulty into it and every level copies what it needs when shown.

#include <QString>
#include <cstdint>

// Eleven slots because the record's layout has eleven; the game uses three.
struct TNotiz {
    int32_t Color1 = 0; // a colour as 0x00BBGGRR
    QString String1;
    QString String2;
    QString String3;
    int32_t Integer1 = 0; // difficulty range: 30, 100 or 200
    int32_t Integer2 = 0; // second range, Integer1 - 4
    uint32_t Cardinal1 = 0;
    uint32_t Cardinal2 = 0;
    uint32_t Cardinal3 = 0;
    uint8_t Byte1 = 0; // ghost switch: 30 means on
    uint8_t Byte2 = 0;
};

// The ghost switch's "on" value.
inline constexpr uint8_t kGespenstAn = 30;

// The ranges of the three difficulties (Integer1); the second range
// (Integer2) is kBereichBAbstand less.
inline constexpr int32_t kBereichLeicht = 30;
inline constexpr int32_t kBereichSchwer = 100;
inline constexpr int32_t kBereichUnmoeglich = 200;
inline constexpr int32_t kBereichBAbstand = 4;
