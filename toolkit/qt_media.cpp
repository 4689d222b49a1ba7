// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_media.h"

#include "toolkit/clip_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLibrary>

#include <future>
#include <map>
#include <set>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace tk {

namespace {

#ifdef __linux__
// The file mappings of the process, by start address.
std::set<QByteArray> fileMappings()
{
    std::set<QByteArray> mappings;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return mappings;
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (line.contains('/'))
            mappings.insert(line.left(line.indexOf(' ')));
    return mappings;
}

// Loading the module maps FFmpeg's libraries and their hundred dependencies,
// and reading their symbol and relocation tables leaves pages in memory that
// playing never needs again. They are handed back to the system; whatever a
// clip does need comes back on its first use. Written pages without a file
// behind them stay, so nothing is lost.
void releaseLoadedPages(const std::set<QByteArray> &before)
{
#ifdef MADV_PAGEOUT
    for (const QByteArray &range : fileMappings()) {
        if (before.count(range))
            continue;
        const QList<QByteArray> ends = range.split('-');
        bool ok1 = false, ok2 = false;
        const quintptr start = ends.value(0).toULongLong(&ok1, 16);
        const quintptr end = ends.value(1).toULongLong(&ok2, 16);
        if (ok1 && ok2 && end > start)
            madvise(reinterpret_cast<void *>(start), end - start, MADV_PAGEOUT);
    }
#else
    Q_UNUSED(before);
#endif
}
#endif

// Loads the module and resolves its entry point: null when the module or
// FFmpeg's libraries are missing. The module stays loaded until the process
// ends: its players may outlive any one window.
clip::CreateFunction load(const QString &path)
{
#ifdef __linux__
    const std::set<QByteArray> before = fileMappings();
#endif
    QLibrary library(path);
    const auto create = reinterpret_cast<clip::CreateFunction>(library.resolve(clip::createSymbol));
#ifdef __linux__
    if (create)
        releaseLoadedPages(before);
#endif
    return create;
}

// One load per module path, started by prepare or by the first open.
std::shared_future<clip::CreateFunction> &loading(const QString &path)
{
    static std::map<QString, std::shared_future<clip::CreateFunction>> loads;
    return loads[path];
}

clip::CreateFunction entryPoint(const QString &path)
{
    std::shared_future<clip::CreateFunction> &load_ = loading(path);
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

void QtMediaFactory::prepare()
{
    std::shared_future<clip::CreateFunction> &load_ = loading(modulePath_);
    if (!load_.valid())
        load_ = std::async(std::launch::async, load, modulePath_).share();
}

std::unique_ptr<MediaPlayer> QtMediaFactory::create()
{
    return std::make_unique<QtMediaPlayer>(modulePath_);
}

} // namespace tk
