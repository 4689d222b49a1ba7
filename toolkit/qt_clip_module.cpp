// SPDX-License-Identifier: GPL-3.0-or-later
#include "toolkit/qt_clip_module.h"

#include "toolkit/clip_module.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QThread>

namespace tk {

namespace {

// Loads the library and resolves its entry point; null when the module or
// FFmpeg's libraries are missing. The library stays loaded until the process
// ends: the module's code runs as long as the process does.
void *resolve(const QString &path)
{
    QLibrary library(path);
    return reinterpret_cast<void *>(library.resolve(clip::createSymbol));
}

} // namespace

ClipModule::ClipModule(QString path) : path_(std::move(path)) {}

ClipModule::~ClipModule()
{
    module_.reset();
    if (loader_)
        loader_->wait();
}

void ClipModule::prepare()
{
    if (loader_ || collected_)
        return;
    loader_.reset(QThread::create([this] { create_ = resolve(path_); }));
    loader_->setObjectName(QStringLiteral("velk module load"));
    QObject::connect(loader_.get(), &QThread::finished, &told_, [this] { collect(); });
    loader_->start();
}

void ClipModule::collect()
{
    if (collected_)
        return;
    if (loader_)
        loader_->wait(); // it has ended, or is about to: it only returns
    else
        create_ = resolve(path_);
    collected_ = true;
    if (const auto create = reinterpret_cast<clip::CreateFunction>(create_))
        module_.reset(create());
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto &[context, then] : waiting)
        if (context)
            whenLoaded(context, std::move(then));
}

void ClipModule::whenLoaded(QObject *context, std::function<void(clip::Module *)> then)
{
    if (collected_) {
        // Always from the event loop, whoever asked and whenever.
        QMetaObject::invokeMethod(
            context, [this, then = std::move(then)] { then(module_.get()); }, Qt::QueuedConnection);
        return;
    }
    waiting_.emplace_back(context, std::move(then));
    prepare();
}

clip::Module *ClipModule::module()
{
    collect();
    return module_.get();
}

QString defaultClipModule()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("velkclip"));
}

} // namespace tk
