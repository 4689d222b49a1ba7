// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_media.h"

#include "toolkit/clip_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace tk {

namespace {

// The module's entry point, resolved once per path; null when the module or
// FFmpeg's libraries are missing. The module stays loaded until the process
// ends: its players may outlive any one window.
clip::CreateFunction entryPoint(const QString &path)
{
    static QString loadedPath;
    static clip::CreateFunction create = nullptr;
    if (create && path == loadedPath)
        return create;
    QLibrary library(path);
    create = reinterpret_cast<clip::CreateFunction>(library.resolve(clip::createSymbol));
    loadedPath = path;
    return create;
}

} // namespace

QtMediaPlayer::QtMediaPlayer(QString modulePath) : modulePath_(std::move(modulePath)) {}

QtMediaPlayer::~QtMediaPlayer() = default;

bool QtMediaPlayer::isOpen() const
{
    return player_ && player_->isOpen();
}

void QtMediaPlayer::open()
{
    if (player_)
        player_->close(); // a failed open leaves no clip behind
    if (fileName_.isEmpty())
        throw Failure(mediatext::notFound);
    if (!player_) {
        // Without the module no clip can be decoded; a file that is not there
        // is still reported as such.
        const clip::CreateFunction create = entryPoint(modulePath_);
        if (!create) {
            const QFileInfo info(QDir::current().absoluteFilePath(fileName_));
            if (!info.exists())
                throw Failure(mediatext::notFound);
            if (!info.isFile())
                throw Failure(mediatext::notReadable);
            throw Failure(mediatext::notDecodable);
        }
        player_.reset(create());
        player_->setDisplay(display_);
        player_->setDisplayRect(rect_);
    }
    switch (player_->open(QDir::current().absoluteFilePath(fileName_))) {
    case clip::OpenResult::Opened:
        return;
    case clip::OpenResult::NotFound:
        throw Failure(mediatext::notFound);
    case clip::OpenResult::NotReadable:
        throw Failure(mediatext::notReadable);
    case clip::OpenResult::NotDecodable:
        throw Failure(mediatext::notDecodable);
    case clip::OpenResult::NoAnswer:
        throw Failure(mediatext::noAnswer);
    }
    throw Failure(mediatext::unknown);
}

void QtMediaPlayer::setDisplay(QWidget *window)
{
    display_ = window;
    if (player_)
        player_->setDisplay(window);
}

void QtMediaPlayer::setDisplayRect(const QRect &rect)
{
    rect_ = rect;
    if (player_)
        player_->setDisplayRect(rect);
}

void QtMediaPlayer::play()
{
    if (player_)
        player_->play();
}

void QtMediaPlayer::stop()
{
    if (player_)
        player_->stop();
}

QtMediaFactory::QtMediaFactory()
    : modulePath_(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velkclip")))
{
}

std::unique_ptr<MediaPlayer> QtMediaFactory::create()
{
    return std::make_unique<QtMediaPlayer>(modulePath_);
}

} // namespace tk
