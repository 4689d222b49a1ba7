// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Video clips. The player itself lives in the clip module (velkclip, on
// FFmpeg's libraries), which is loaded when the first clip opens: a game that
// shows no clip never maps those libraries. What stays in the program is a thin
// player that keeps the file name and loads the module on open.
//
// Threads: everything here runs on the GUI thread, but for the module's load,
// which prepare (or the first sound) starts on its loading thread
// (toolkit/qt_clip_module.h).

#include "toolkit/services.h"

#include <QPointer>
#include <QRect>
#include <QWidget>
#include <QString>

#include <memory>

namespace tk {

class ClipModule;

namespace clip {
class Player;
} // namespace clip

// The texts of a failed open, as the error box shows them.
namespace mediatext {
inline const QString notFound = QStringLiteral("Die angegebene Datei kann nicht gefunden werden. Stellen Sie sicher, "
                                               "dass Pfad und Dateiname richtig sind");
inline const QString notReadable = QStringLiteral("Die angegebene Datei kann nicht gelesen werden. Stellen Sie sicher, "
                                                  "dass sie eine Datei ist und gelesen werden darf");
inline const QString notDecodable
    = QStringLiteral("Die Datei kann nicht abgespielt werden. Ihr Format wird nicht erkannt "
                     "oder nicht unterstützt");
inline const QString tooLarge
    = QStringLiteral("Die Datei kann nicht abgespielt werden. Ihre Bilder sind zu groß, um sie hier abzuspielen");
inline const QString noAnswer = QStringLiteral("Die Datei konnte nicht rechtzeitig geöffnet werden");
inline const QString unknown = QStringLiteral("Unbekannter Fehlercode");
} // namespace mediatext

class QtMediaPlayer final : public MediaPlayer {
public:
    // module: the clip module, which it loads at the first open.
    explicit QtMediaPlayer(ClipModule &module);
    ~QtMediaPlayer() override;

    void setFileName(const QString &name) override { fileName_ = name; }
    void open() override;
    bool isOpen() const override;
    void setDisplay(QWidget *window) override;
    void setDisplayRect(const QRect &rect) override;
    void setDisplayName(const QString &name) override;
    void play() override;
    void stop() override;
    void setOnEnd(std::function<void()> onEnd) override;

private:
    ClipModule &module_;
    QString fileName_;
    QPointer<QWidget> display_;
    QRect rect_;
    QString displayName_;
    std::function<void()> onEnd_;
    std::unique_ptr<clip::Player> player_; // made at the first open
};

class QtMediaFactory final : public MediaFactory {
public:
    explicit QtMediaFactory(ClipModule &module) : module_(module) {}
    std::unique_ptr<MediaPlayer> create() override;
    // Loads the module on its loading thread.
    void prepare() override;

private:
    ClipModule &module_;
};

} // namespace tk
