// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The ghost's WAV sound, on the clip module's sound path: FFmpeg decodes the
// file, the module's audio thread plays it. The module is loaded at the first
// sound (or earlier, when a clip is prepared), never at start-up. Whatever
// goes wrong (no file, a file that is not a playable WAV, no module, no sound
// device) is silence.
//
// Threads: every member runs on the GUI thread, and none waits on the sound
// server: a server that does not answer costs the sound, never the input.

#include "toolkit/services.h"

#include <QString>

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

    // modulePath: the clip module's file, with or without its suffix.
    explicit QtSound(QString modulePath);
    QtSound();
    ~QtSound() override;

    void playSync(const QString &name) override;
    void playLoop(const QString &name) override;
    void stop() override;

    // The length of the last sound loaded, from its decoded samples; -1 when
    // it could not play.
    qint64 lastLengthMs() const { return lastLengthMs_; }

private:
    // Loads the named file into the module's player; false when it cannot play.
    bool load(const QString &name);

    QString modulePath_;
    QThread *const owner_;
    std::unique_ptr<clip::SoundPlayer> player_; // made at the first sound
    qint64 lastLengthMs_ = -1;
    QEventLoop *waiting_ = nullptr; // the loop of a playSync in progress
};

} // namespace tk
