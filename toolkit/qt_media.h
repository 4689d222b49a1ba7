// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Video clips on Qt Multimedia: one QMediaPlayer per open clip, its frames
// painted by a small child widget of the display window that covers the
// display rectangle.

#include "toolkit/services.h"

#include <QPointer>
#include <QWidget>
#include <QRect>
#include <QString>

#include <memory>

namespace tk {

// The texts of a failed open, as the error box shows them.
namespace mediatext {
inline const QString notFound = QStringLiteral(
    "Die angegebene Datei kann nicht gefunden werden. Stellen Sie sicher, "
    "dass Pfad und Dateiname richtig sind");
inline const QString notReadable = QStringLiteral(
    "Die angegebene Datei kann nicht gelesen werden. Stellen Sie sicher, "
    "dass sie eine Datei ist und gelesen werden darf");
inline const QString notDecodable = QStringLiteral(
    "Die Datei kann nicht abgespielt werden. Ihr Format wird nicht erkannt "
    "oder nicht unterstützt");
inline const QString noAnswer = QStringLiteral(
    "Die Datei konnte nicht rechtzeitig geöffnet werden");
inline const QString unknown = QStringLiteral("Unbekannter Fehlercode");
} // namespace mediatext

class QtMediaPlayer final : public MediaPlayer {
public:
    // How long open() waits for the back end to load a clip.
    static constexpr int openTimeoutMs = 5000;

    QtMediaPlayer();
    ~QtMediaPlayer() override;

    void setFileName(const QString &name) override { fileName_ = name; }
    QString fileName() const override { return fileName_; }
    void open() override;
    bool isOpen() const override { return clip_ != nullptr; }
    void setDisplay(QWidget *window) override;
    void setDisplayRect(const QRect &rect) override;
    void play() override;
    void stop() override;

private:
    struct Clip;
    void close();
    void placeView();

    QString fileName_;
    QPointer<QWidget> display_;
    QRect rect_;
    std::unique_ptr<Clip> clip_;
};

class QtMediaFactory final : public MediaFactory {
public:
    std::unique_ptr<MediaPlayer> create() override;
};

} // namespace tk
