// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the module's tests may ask of a clip player beyond what the game asks:
// where it stands in clip time, and what its clip holds now. The module
// exports these for its tests alone (the game never resolves the symbol),
// and answers each question when asked, from what the player keeps anyway:
// nothing is counted for them while a clip plays.
//
// Threads: every function runs on the player's thread (the GUI thread).
// The decoding thread answers what is asked of it between two of its steps;
// the answer waits for the asker under the lock of the record the player and
// that thread share.

#include "toolkit/clip_module.h"

#include <QtGlobal>

namespace clip::watch {

struct PlayerState {
    bool playing = false;  // the clip's clock runs
    bool ended = false;    // played to its end since it last played
    bool loaded = false;   // the clip holds its file and decoders (only while it plays)
    qint64 positionUs = 0; // where it stands, in clip time
};

struct Held {
    qint64 bytes = 0;      // packets read ahead and sound the output has not taken
    qint64 soundBytes = 0; // decoded sound kept in memory, taken or not
};

struct Functions {
    PlayerState (*state)(const tk::clip::Player &player);
    // Asks the loaded clip's decoding thread what it holds, and returns at
    // once; false when no clip is loaded.
    bool (*ask)(const tk::clip::Player &player);
    // The latest answer of the loaded clip's decoding thread, and how many it
    // has given; false when no clip is loaded.
    bool (*held)(const tk::clip::Player &player, Held *held, int *answers);
};

// extern "C" Functions velkClipWatch();
using GetFunction = Functions (*)();
inline constexpr char symbol[] = "velkClipWatch";

} // namespace clip::watch
