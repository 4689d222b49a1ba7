// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/decode_thread.h"

#include "clip/free_memory.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

namespace clip {

DecodeThread::DecodeThread(QByteArray fileName, qint64 positionUs, QDeadlineTimer deadline, QSize pixels, qreal ratio,
                           std::vector<std::shared_future<void>> after, AudioThread &audio)
    : fileName_(std::move(fileName))
    , positionUs_(positionUs)
    , deadline_(deadline)
    , after_(std::move(after))
    , audio_(audio)
{
    setObjectName(QStringLiteral("velk clip"));
    shared_.clock.setTo(positionUs);
    shared_.pixels = pixels;
    shared_.ratio = ratio;
    start();
}

DecodeThread::~DecodeThread()
{
    end();
    wait();
    // The thread's last step is done; taking the lock orders it before what
    // goes now.
    const std::lock_guard lock(shared_.mutex);
    shared_.pictures.clear();
}

void DecodeThread::end()
{
    stop_ = true;
    quit();
}

void DecodeThread::wake()
{
    // Before its loop runs the thread looks at Shared by itself; once it has
    // run, the loop ends only by end(), after which nobody wakes it.
    if (QAbstractEventDispatcher *dispatcher = dispatcher_.load())
        dispatcher->wakeUp();
}

void DecodeThread::run()
{
    for (const std::shared_future<void> &before : after_)
        before.wait();
    {
        QObject owner; // of this thread: the sound output lives here
        Decoding decoding(shared_, &owner, stop_, audio_);
        const OpenResult result = stop_ ? OpenResult::NoAnswer : decoding.open(fileName_, deadline_, positionUs_);
        {
            const std::lock_guard lock(shared_.mutex);
            shared_.opened = result;
            shared_.hasPicture = decoding.hasPicture();
        }
        emit opened();
        if (result == OpenResult::Opened && !stop_)
            loop(decoding);
    }
    // The clip's memory goes back to the system here, off the GUI thread.
    returnFreeMemory();
    finishing_.set_value();
    // The last touch of Shared: the joiner takes the lock after it.
    const std::lock_guard lock(shared_.mutex);
}

void DecodeThread::loop(Decoding &decoding)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QTimer pace;
    pace.setSingleShot(true);
    pace.setTimerType(Qt::PreciseTimer);
    // A step runs each time the loop would wait: after the player's wake, the
    // pace timer, or the step before, which wakes the loop again when it left
    // work. quit() ends the loop after the step under way.
    QObject steps;
    QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, &steps,
        [&] {
            if (stop_)
                return;
            if (heldAsked_.load(std::memory_order_relaxed) && heldAsked_.exchange(false))
                answerHeld(decoding);
            const Decoding::Step step = decoding.step();
            if (step.told & Decoding::ClockMoved)
                emit clockMoved();
            if (step.told & Decoding::Pictures)
                emit pictureReady();
            if (step.told & Decoding::Ended)
                emit decodedToEnd();
            if (step.waitMs == 0)
                dispatcher->wakeUp();
            else
                pace.start(step.waitMs);
        },
        Qt::DirectConnection);
    dispatcher_ = dispatcher;
    exec();
    dispatcher_ = nullptr;
}

void DecodeThread::answerHeld(const Decoding &decoding)
{
    const qint64 held = decoding.heldBytes();
    const qint64 sound = decoding.soundBytes();
    const std::lock_guard lock(shared_.mutex);
    heldBytes_ = held;
    soundBytes_ = sound;
    ++answers_;
}

std::optional<OpenResult> DecodeThread::result() const
{
    const std::lock_guard lock(shared_.mutex);
    return shared_.opened;
}

bool DecodeThread::hasPicture() const
{
    const std::lock_guard lock(shared_.mutex);
    return shared_.hasPicture;
}

qint64 DecodeThread::position() const
{
    const std::lock_guard lock(shared_.mutex);
    return shared_.clock.position();
}

void DecodeThread::play(qint64 positionUs)
{
    {
        const std::lock_guard lock(shared_.mutex);
        shared_.clock.setTo(positionUs);
        shared_.clock.start();
    }
    wake();
}

void DecodeThread::setTarget(QSize pixels, qreal ratio)
{
    {
        const std::lock_guard lock(shared_.mutex);
        if (shared_.pixels == pixels && shared_.ratio == ratio)
            return;
        shared_.pixels = pixels;
        shared_.ratio = ratio;
    }
    wake();
}

DecodeThread::Due DecodeThread::takeDue()
{
    Due due;
    {
        const std::lock_guard lock(shared_.mutex);
        due.nowUs = shared_.clock.position();
        std::deque<Picture> &pictures = shared_.pictures;
        while (!pictures.empty() && pictures.front().us <= due.nowUs) {
            due.picture = std::move(pictures.front().image);
            pictures.pop_front();
        }
        if (!pictures.empty())
            due.nextUs = pictures.front().us;
        else if (shared_.decodedToEnd)
            due.endUs = shared_.endUs;
    }
    // Room in the queue: the thread makes the next picture.
    if (due.picture)
        wake();
    return due;
}

} // namespace clip
