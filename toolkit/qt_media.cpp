// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_media.h"

#include "toolkit/clip_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLibrary>
#include <QThread>

#include <future>
#include <map>
#include <set>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tk {

namespace {

// The module, once loaded: its entry point (null when the module or FFmpeg's
// libraries are missing) and the file mappings the load added, FFmpeg's
// libraries and their hundred dependencies.
struct Module {
    clip::CreateFunction create = nullptr;
    std::vector<std::pair<quintptr, quintptr>> mappings;
};

#ifdef __linux__
// The file mappings of the process, by address range.
std::set<std::pair<quintptr, quintptr>> fileMappings()
{
    std::set<std::pair<quintptr, quintptr>> mappings;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return mappings;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        if (!line.contains('/'))
            continue;
        const QList<QByteArray> ends = line.left(line.indexOf(' ')).split('-');
        bool ok1 = false, ok2 = false;
        const quintptr start = ends.value(0).toULongLong(&ok1, 16);
        const quintptr end = ends.value(1).toULongLong(&ok2, 16);
        if (ok1 && ok2 && end > start)
            mappings.insert({start, end});
    }
    return mappings;
}
#endif

// Reading the libraries' symbol and relocation tables at the load, and the
// work of opening a clip, leave pages of their files in memory that playing
// never needs again. They are handed back to the system after the load, after
// each open and when a clip stops; whatever is needed comes back from the
// files at its next use. Pages written by the process stay, so nothing is lost.
void releasePages(const Module &module)
{
#if defined(__linux__) && defined(MADV_PAGEOUT)
    for (const auto &[start, end] : module.mappings)
        madvise(reinterpret_cast<void *>(start), end - start, MADV_PAGEOUT);
#else
    Q_UNUSED(module);
#endif
}

// Loads the module and resolves its entry point. The module stays loaded
// until the process ends: its players may outlive any one window. Runs on the
// loading thread that prepare starts, or on the GUI thread at the first open
// when nothing prepared it; it touches nothing but its own result.
Module load(const QString &path)
{
    Module module;
#ifdef __linux__
    const auto before = fileMappings();
#endif
    QLibrary library(path);
    module.create = reinterpret_cast<clip::CreateFunction>(library.resolve(clip::createSymbol));
#ifdef __linux__
    if (module.create) {
        for (const auto &range : fileMappings())
            if (!before.count(range))
                module.mappings.push_back(range);
        releasePages(module);
    }
#endif
    return module;
}

// One load per module path, started by prepare or by the first open. The map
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
    const clip::OpenResult result = player_->open(QDir::current().absoluteFilePath(fileName_));
    releasePages(loaded(modulePath_));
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
    if (player_) {
        player_->stop();
        releasePages(loaded(modulePath_));
    }
}

QtMediaFactory::QtMediaFactory()
    : modulePath_(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velkclip")))
{}

void QtMediaFactory::prepare()
{
    std::shared_future<Module> &load_ = loading(modulePath_);
    if (!load_.valid())
        load_ = std::async(std::launch::async, load, modulePath_).share();
}

std::unique_ptr<MediaPlayer> QtMediaFactory::create()
{
    return std::make_unique<QtMediaPlayer>(modulePath_);
}

} // namespace tk
