// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// WAV sounds on Qt Multimedia. Whatever goes wrong (no file, a file that is not
// a playable WAV, no sound device) is silence.

#include "toolkit/services.h"

#include <QSoundEffect>

#include <memory>

class QEventLoop;

namespace tk {

class QtSound final : public Sound {
public:
    // After a sound has loaded, playSync returns when the sound's length and
    // this allowance have passed.
    static constexpr int endAllowanceMs = 250;
    // From the start of playSync: the longest wait, a slow load included.
    static constexpr int syncMarginMs = 2000;

    QtSound();
    ~QtSound() override;

    void playSync(const QString &name) override;
    void playLoop(const QString &name) override;
    void stop() override;

    // The length of a PCM WAV file in milliseconds, from its header and the
    // bytes actually present; -1 when it is no WAV file.
    static qint64 wavLengthMs(const QString &path);

private:
    // The absolute path of a sound that can be tried, or an empty string.
    static QString playable(const QString &name);
    QSoundEffect &start(const QString &path, int loops);

    // One effect per sound: a reused one that was stopped while looping can
    // play on well past the end of the next sound.
    std::unique_ptr<QSoundEffect> effect_;
    QEventLoop *waiting_ = nullptr; // the loop of a playSync in progress
};

} // namespace tk
