// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/job_thread.h"

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>

namespace clip {

JobThread::JobThread(const QString &name)
{
    setObjectName(name);
    std::future<QAbstractEventDispatcher *> dispatcher = started_.get_future();
    start();
    dispatcher_ = dispatcher.get();
}

JobThread::~JobThread()
{
    // Owners end the thread first (JobThreadEnd); this only makes sure.
    if (isRunning())
        finish(-1);
}

void JobThread::run()
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QObject jobs;
    QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, &jobs, [this] { runJobs(); }, Qt::DirectConnection);
    started_.set_value(dispatcher);
    exec();
    runJobs();
}

void JobThread::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    dispatcher_->wakeUp();
}

void JobThread::runJobs()
{
    for (;;) {
        std::function<void()> job;
        {
            const std::lock_guard lock(mutex_);
            if (jobs_.empty())
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

bool JobThread::finish(int waitMs)
{
    if (isRunning())
        post([this] { exit(); });
    if (!wait(waitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(waitMs)))
        return false;
    // The thread took its last job under the mutex; taking it here, after the
    // join, shows the race checker what Qt's join does not.
    const std::lock_guard lock(mutex_);
    return true;
}

} // namespace clip
