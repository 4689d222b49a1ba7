// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the clip module (velkclip, loaded when the first clip or sound needs
// it) offers the game: a module object, made by a C entry point, that makes
// one clip player per window and the ghost's sound player. Failures come back
// as values, so no exception crosses the module's edge.
//
// Threads: the module is loaded and its entry point resolved on a loading
// thread (or on the GUI thread at the first open of a clip nothing prepared);
// the entry point, the module and every call of a player run on the GUI
// thread, which owns them.

#include <QByteArray>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace tk::clip {

// NotDecodable: the game cannot read the clip; TooLarge: it can, but its
// picture needs more memory than a clip may take.
enum class OpenResult { Opened, NotFound, NotReadable, NotDecodable, TooLarge, NoAnswer };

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
    // What screen readers call the picture's area.
    virtual void setDisplayName(const QString &name) = 0;
    virtual void play() = 0;
    virtual void stop() = 0;
    // Runs from the event loop each time the clip has played to its end.
    virtual void setOnEnd(std::function<void()> onEnd) = 0;
};

// The ghost's sound: one sound file, decoded whole, played once or looping.
// Called on the GUI thread only; the decode runs on the module's decoding
// thread, and nothing here waits for it or on the sound server.
class SoundPlayer {
public:
    // What a load tells: the decoded sound's length in milliseconds, counted
    // from its samples; -1 when it cannot play.
    using OnLoaded = std::function<void(qint64 lengthMs)>;

    virtual ~SoundPlayer() = default;
    // Starts decoding the file at path (its name as the file system has it),
    // in bounded time and length, and returns at once; onLoaded runs from the
    // event loop once the decode has ended, unless stop or another load came
    // first. Whatever was decoded or played before goes.
    virtual void load(const QByteArray &path, OnLoaded onLoaded) = 0;
    // Plays what load decoded, once or until stop, and returns at once;
    // nothing while the decode runs or when it failed.
    virtual void play(bool loop) = 0;
    // Stops the sound, abandons a decode that still runs and lets go of the
    // samples.
    virtual void stop() = 0;
    // Runs from the event loop when the sound that plays has no device or
    // has lost it for good.
    virtual void setOnFailed(std::function<void()> onFailed) = 0;
};

// The module: it makes the players and owns the threads they share (the
// audio thread, the decoding thread). Its destructor ends and joins them;
// every player it made must be gone by then.
class Module {
public:
    virtual ~Module() = default;
    virtual std::unique_ptr<Player> createPlayer() = 0;
    virtual std::unique_ptr<SoundPlayer> createSoundPlayer() = 0;
};

// extern "C" Module *velkCreateClipModule(); the caller owns the module.
using CreateFunction = Module *(*)();
inline constexpr char createSymbol[] = "velkCreateClipModule";

} // namespace tk::clip
