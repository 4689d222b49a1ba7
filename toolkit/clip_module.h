// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the clip module (velkclip, loaded when the first clip opens) offers the
// game: one clip player per window, created by a C entry point. Failures come
// back as values, so no exception crosses the module's edge.
//
// Threads: the module is loaded and its entry point resolved on a loading
// thread (or on the GUI thread at the first open of a clip nothing prepared);
// the entry point and every call of a player run on the GUI thread, which
// owns the player.

#include <QByteArray>
#include <QRect>

#include <functional>

class QWidget;

namespace tk::clip {

enum class OpenResult { Opened, NotFound, NotReadable, NotDecodable, NoAnswer, NoSoundDevice };

// Where a player stands, for the tests of the module. Times are clip time.
struct Status {
    bool playing = false;
    bool ended = false;
    qint64 positionUs = 0;
    qint64 soundPlayedUs = -1; // how far the sound output has played; -1 without one
    bool soundRunning = false; // the sound output plays (not suspended, not gone)
    qint64 mostHeldBytes = 0;  // the most bytes held at once: queued packets and sound not yet played
    qint64 mostSoundBytes = 0; // the most decoded sound kept in memory at once, played or not
    bool loaded = false;       // the clip holds its file and decoders (only while it plays)
    qint64 longestTickUs = 0;  // the player's longest wake on the GUI thread (its decoding runs elsewhere)
};

class Player {
public:
    virtual ~Player() = default;
    // Opens the file by the name the file system has for it (absolute, or
    // relative to the current folder), closing any open clip first. Returns
    // once the first picture is decoded, or with why the clip cannot play.
    // Meanwhile the GUI thread handles events other than the user's input;
    // should one of them close, open anew or delete the player, this open
    // returns NoAnswer at once and touches the player no more.
    virtual OpenResult open(const QByteArray &fileName) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual void setDisplay(QWidget *window) = 0;
    virtual void setDisplayRect(const QRect &rect) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    // Runs from the event loop each time the clip has played to its end.
    virtual void setOnEnd(std::function<void()> onEnd) = 0;
    virtual Status status() const = 0;
};

// The ghost's sound: one sound file, decoded whole, played once or looping.
// Called on the GUI thread only; the decode runs on a thread of the module's
// own, and nothing here waits for it or on the sound server.
class SoundPlayer {
public:
    // What lengthMs says while a decode runs.
    static constexpr qint64 decoding = -2;
    virtual ~SoundPlayer() = default;
    // Starts decoding the file at path (its name as the file system has it),
    // in bounded time and length, on the module's decoding thread, and
    // returns at once. Whatever was decoded or played before goes.
    virtual void load(const QByteArray &path) = 0;
    // The decoded sound's length in milliseconds, counted from its samples;
    // -1 when it cannot play (or nothing was loaded), decoding while the
    // decode runs.
    virtual qint64 lengthMs() = 0;
    // Plays what load decoded, once or until stop, and returns at once;
    // nothing while the decode runs or when it failed.
    virtual void play(bool loop) = 0;
    // Stops the sound, abandons a decode that still runs and lets go of the
    // samples.
    virtual void stop() = 0;
    // The sound that plays has no device or lost it.
    virtual bool failed() const = 0;
    // A sound has been started and not stopped since.
    virtual bool playing() const = 0;
};

// extern "C" Player *velkCreateClipPlayer(); the caller owns the player.
using CreateFunction = Player *(*)();
inline constexpr char createSymbol[] = "velkCreateClipPlayer";
// extern "C" SoundPlayer *velkCreateSoundPlayer(); the caller owns it.
using CreateSoundFunction = SoundPlayer *(*)();
inline constexpr char createSoundSymbol[] = "velkCreateSoundPlayer";

} // namespace tk::clip
