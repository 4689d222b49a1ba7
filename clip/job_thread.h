// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A thread of the module that runs jobs, one after the other, in the order
// they were posted. Its owner ends it: the jobs already posted run, then the
// thread ends and is joined.
//
// Threads: post from any thread; the jobs run on the job thread, which has an
// event loop of its own for the Qt objects they make there (sinks, timers).
// Jobs come in a queue of its own under a std::mutex; Qt's event queue only
// wakes the thread and carries no data, so the race checker sees every
// hand-over.

#include <QThread>

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

class QAbstractEventDispatcher;

namespace clip {

class JobThread final : public QThread {
public:
    // Starts the thread; returns once it can take jobs (its own first steps,
    // no other process).
    explicit JobThread(const QString &name);
    ~JobThread() override;
    JobThread(const JobThread &) = delete;
    JobThread &operator=(const JobThread &) = delete;

    void post(std::function<void()> job);
    bool isCurrent() const { return QThread::currentThread() == this; }
    // Runs the jobs posted so far and ends the thread. True once it has ended;
    // false when a job still runs after waitMs (negative: no limit) (one held inside another
    // process's library call, which only that process can end).
    bool finish(int waitMs);

protected:
    void run() override;

private:
    void runJobs();

    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
    std::promise<QAbstractEventDispatcher *> started_;
    QAbstractEventDispatcher *dispatcher_ = nullptr; // set before the constructor returns
};

// Ends a job thread for its owner, waiting at most waitMs (negative: until it
// has ended). A thread that does not end in time is held by another process
// and is left to the end of the process: deleting a running thread would
// abort, and waiting would hang the game on its way out. Only Qt
// Multimedia's sound (clip/qt_sink.h) and a decode stuck in a read can be
// held so; the libpulse device bounds every wait, and its audio thread is
// always joined (audioEndWaitMs).
struct JobThreadEnd {
    int waitMs;
    void operator()(JobThread *thread) const
    {
        if (thread->finish(waitMs))
            delete thread;
    }
};
using OwnedJobThread = std::unique_ptr<JobThread, JobThreadEnd>;

} // namespace clip
