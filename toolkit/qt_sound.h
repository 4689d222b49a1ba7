#pragma once
// WAV sounds on Qt Multimedia. Whatever goes wrong (no file, a file that is not
// a playable WAV, no sound device) is silence.

#include "toolkit/services.h"

#include <QSoundEffect>

class QEventLoop;

namespace tk {

class QtSound final : public Sound {
public:
    // Added to a sound's length before playSync gives up waiting for its end.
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

    QSoundEffect effect_;
    QEventLoop *waiting_ = nullptr; // the loop of a playSync in progress
};

} // namespace tk
