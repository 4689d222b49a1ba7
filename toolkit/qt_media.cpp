// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_media.h"

#include "toolkit/clip_module.h"
#include "toolkit/qt_clip_module.h"

#include <QFile>
#include <QFileInfo>

namespace tk {

QtMediaPlayer::QtMediaPlayer(ClipModule &module) : module_(module) {}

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
        clip::Module *module = module_.module();
        if (!module) {
            const QFileInfo info(fileName_);
            if (!info.exists() && !info.isSymLink()) // a link that leads nowhere is there
                throw Failure(mediatext::notFound);
            QFile file(fileName_);
            if (!info.isFile() || !file.open(QIODevice::ReadOnly))
                throw Failure(mediatext::notReadable);
            throw Failure(mediatext::notDecodable);
        }
        player_ = module->createPlayer();
        player_->setDisplay(display_);
        player_->setDisplayRect(rect_);
        player_->setDisplayName(displayName_);
        player_->setOnEnd(onEnd_);
    }
    // The name as the file system has it, relative to the current folder as
    // the game gives it: a folder path that is not UTF-8 never goes through
    // a QString.
    const clip::OpenResult result = player_->open(QFile::encodeName(fileName_));
    switch (result) {
    case clip::OpenResult::Opened:
        return;
    case clip::OpenResult::NotFound:
        throw Failure(mediatext::notFound);
    case clip::OpenResult::NotReadable:
        throw Failure(mediatext::notReadable);
    case clip::OpenResult::NotDecodable:
        throw Failure(mediatext::notDecodable);
    case clip::OpenResult::TooLarge:
        throw Failure(mediatext::tooLarge);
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

void QtMediaPlayer::setDisplayName(const QString &name)
{
    displayName_ = name;
    if (player_)
        player_->setDisplayName(name);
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

void QtMediaPlayer::setOnEnd(std::function<void()> onEnd)
{
    onEnd_ = std::move(onEnd);
    if (player_)
        player_->setOnEnd(onEnd_);
}

void QtMediaFactory::prepare()
{
    module_.prepare();
}

std::unique_ptr<MediaPlayer> QtMediaFactory::create()
{
    return std::make_unique<QtMediaPlayer>(module_);
}

} // namespace tk
