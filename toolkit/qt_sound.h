// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ghost's WAV sound, on the clip module's sound path: FFmpeg decodes the
// file on the module's decoding thread, the module's audio thread plays it.
// The module is loaded (on its loading thread) at the first sound, or earlier
// when a clip is prepared, never at start-up. Whatever goes wrong (no file, a
// file that is not a playable WAV, no module, no sound device) is silence.
//
// Threads: every member runs on the GUI thread, and none waits on the
// module's load, the decode or the sound server: each tells its end through
// the event loop, so a file slow to decode or a server that does not answer
// costs the sound, never the input.

#include "toolkit/services.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class QEventLoop;
class QThread;

namespace tk {

class ClipModule;

namespace clip {
class Module;
class SoundPlayer;
} // namespace clip

class QtSound final : public Sound {
public:
    // playSync returns when the sound's decoded length and this allowance
    // have passed, or at once when the sound has no device.
    static constexpr int endAllowanceMs = 250;
    // The longest a sound waits for the module's load and its decode before
    // it is silence: both end well within it by themselves (a decode gives up
    // after 2 s).
    static constexpr int longestLoadMs = 5000;

    explicit QtSound(ClipModule &module);
    ~QtSound() override;

    // Both return at once but playSync, which runs a local event loop without
    // user input until the sound has been decoded and heard.
    void playSync(const QString &name) override;
    void playLoop(const QString &name) override;
    // Also drops a sound still being loaded: it never starts.
    void stop() override;

private:
    // Stops, then starts loading the named file; false when there is none.
    bool start(const QString &name, bool loop);
    // The module has been loaded for the sound being started.
    void decode(clip::Module *module, const QByteArray &path);
    // The load has ended with this length (-1: silence).
    void loaded(qint64 lengthMs);
    // playSync returns, leaving the sound as it is.
    void endWait();

    ClipModule &module_;
    QThread *const owner_;
    std::unique_ptr<clip::SoundPlayer> player_; // made once the module is loaded
    qint64 lastLengthMs_ = -1;                  // of the last sound loaded, from its samples; -1: none to hear
    bool loading_ = false;                      // a sound waits for the module or its decode
    quint64 started_ = 0;                       // counts the sounds started, so news of an older one is ignored
    bool loop_ = false;
    QTimer giveUp_;                 // the end of a load's wait
    QTimer end_;                    // the end of playSync's wait
    QEventLoop *waiting_ = nullptr; // the loop of a playSync in progress
    QObject told_;                  // where the module's news arrive
};

} // namespace tk
