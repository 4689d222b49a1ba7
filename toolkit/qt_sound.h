// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ghost's WAV sound, on the clip module's sound path: FFmpeg decodes the
// file on the module's decoding thread, the module's audio thread plays it.
// The module is loaded (on its loading thread) at the first sound, or earlier
// when a clip is prepared, never at start-up. Whatever goes wrong (no file, a
// file that is not a playable WAV, no module, no sound device) is silence.
//
// Threads: every member runs on the GUI thread, and none waits on the
// module's load, the decode or the sound server: a file slow to decode or a
// server that does not answer costs the sound, never the input.

#include "toolkit/services.h"

#include <QDeadlineTimer>
#include <QString>
#include <QTimer>

#include <memory>

class QEventLoop;
class QThread;

namespace tk {

namespace clip {
class SoundPlayer;
}

class QtSound final : public Sound {
public:
    // playSync returns when the sound's decoded length and this allowance
    // have passed, or at once when the sound has no device.
    static constexpr int endAllowanceMs = 250;
    // The longest a sound waits for the module's load and its decode; then
    // it is silence. The decode gives up after 2 s by itself, but a file
    // that blocks its opening (a pipe nobody writes) never returns.
    static constexpr int longestLoadMs = 5000;

    // modulePath: the clip module's file, with or without its suffix.
    explicit QtSound(QString modulePath);
    QtSound();
    ~QtSound() override;

    // Both return at once but playSync, which runs a local event loop without
    // user input until the sound has been decoded and heard.
    void playSync(const QString &name) override;
    void playLoop(const QString &name) override;
    // Also drops a sound still being loaded: it never starts.
    void stop() override;

    // The length of the last sound loaded, from its decoded samples; -1 when
    // it could not play or is still loading.
    qint64 lastLengthMs() const { return lastLengthMs_; }
    // A sound waits for the module or its decode.
    bool loading() const { return stage_ != Stage::Idle; }
    // A sound has been started and not stopped since.
    bool playing() const;

private:
    enum class Stage { Idle, Module, Decode };
    // Stops, then starts loading the named file; false when it cannot play.
    bool start(const QString &name, bool loop);
    // Moves a sound being loaded on, as far as the module and decode allow.
    void advance();
    // The load has ended with this length (-1: silence).
    void loaded(qint64 lengthMs);

    QString modulePath_;
    QThread *const owner_;
    std::unique_ptr<clip::SoundPlayer> player_; // made once the module is loaded
    qint64 lastLengthMs_ = -1;
    Stage stage_ = Stage::Idle;
    QString name_; // the sound being loaded
    bool loop_ = false;
    QDeadlineTimer giveUp_;
    QTimer poll_;                   // while loading, and while playSync waits for a failed device
    QTimer end_;                    // the end of playSync's wait
    QEventLoop *waiting_ = nullptr; // the loop of a playSync in progress
};

} // namespace tk
