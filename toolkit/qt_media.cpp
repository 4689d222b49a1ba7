// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_media.h"

#include "toolkit/clip_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLibrary>
#include <QThread>

#include <chrono>
#include <future>
#include <map>
#include <utility>

namespace tk {

namespace {

// The module, once loaded: its entry point, null when the module or FFmpeg's
// libraries are missing.
struct Module {
    clip::CreateFunction create = nullptr;
    clip::CreateSoundFunction createSound = nullptr;
};

// Loads the module and resolves its entry point. The module stays loaded
// until the process ends: its players may outlive any one window. Runs on the
// loading thread that prepare (or the first sound) starts, or on the GUI
// thread at the first open of a clip when nothing prepared it; it touches
// nothing but its own result.
Module load(const QString &path)
{
    QLibrary library(path);
    return {reinterpret_cast<clip::CreateFunction>(library.resolve(clip::createSymbol)),
            reinterpret_cast<clip::CreateSoundFunction>(library.resolve(clip::createSoundSymbol))};
}

// One load per module path, started by prepare, the first sound or the first
// open. The map
// is the GUI thread's alone; the loads hand their results over through their
// futures.
std::shared_future<Module> &loading(const QString &path)
{
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    static std::map<QString, std::shared_future<Module>> loads;
    return loads[path];
}

const Module &loaded(const QString &path)
{
    std::shared_future<Module> &load_ = loading(path);
    if (!load_.valid())
        load_ = std::async(std::launch::deferred, load, path).share();
    return load_.get();
}

} // namespace

void prepareClipModule(const QString &modulePath)
{
    std::shared_future<Module> &load_ = loading(modulePath);
    if (!load_.valid())
        load_ = std::async(std::launch::async, load, modulePath).share();
}

bool clipModuleReady(const QString &modulePath)
{
    const std::shared_future<Module> &load_ = loading(modulePath);
    return load_.valid() && load_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

std::unique_ptr<clip::SoundPlayer> createModuleSoundPlayer(const QString &modulePath)
{
    const clip::CreateSoundFunction create = loaded(modulePath).createSound;
    return std::unique_ptr<clip::SoundPlayer>(create ? create() : nullptr);
}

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
        const clip::CreateFunction create = loaded(modulePath_).create;
        if (!create) {
            const QFileInfo info(fileName_);
            if (!info.exists() && !info.isSymLink()) // a link that leads nowhere is there
                throw Failure(mediatext::notFound);
            QFile file(fileName_);
            if (!info.isFile() || !file.open(QIODevice::ReadOnly))
                throw Failure(mediatext::notReadable);
            throw Failure(mediatext::notDecodable);
        }
        player_.reset(create());
        player_->setDisplay(display_);
        player_->setDisplayRect(rect_);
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
    case clip::OpenResult::NoAnswer:
        throw Failure(mediatext::noAnswer);
    case clip::OpenResult::NoSoundDevice:
        // A sound that would play but for the missing device: the system has
        // no message of its own for that.
        throw Failure(mediatext::unknown);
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

void QtMediaPlayer::setOnEnd(std::function<void()> onEnd)
{
    onEnd_ = std::move(onEnd);
    if (player_)
        player_->setOnEnd(onEnd_);
}

clip::Status QtMediaPlayer::status() const
{
    return player_ ? player_->status() : clip::Status();
}

QString defaultClipModule()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velkclip"));
}

void QtMediaFactory::prepare()
{
    prepareClipModule(modulePath_);
}

std::unique_ptr<MediaPlayer> QtMediaFactory::create()
{
    return std::make_unique<QtMediaPlayer>(modulePath_);
}

} // namespace tk
