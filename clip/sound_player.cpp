// SPDX-License-Identifier: GPL-3.0-or-later
// The ghost's sound on the module's sound path: decoded by FFmpeg into memory
// on a decoding thread, played by the audio thread. All members run on the
// GUI thread.
//
// Each load decodes the file again, and stop lets go of the samples. Kept
// between appearances, the game's 2.wav would hold its decoded samples (Pcm's
// 192 kB a second: 375 KiB for its 2 s) in anonymous memory all game long, to
// save a decode measured at under 25 ms a time on the decoding thread, none
// on the GUI thread; and a file changed on disk meanwhile plays as it is now.

#include "clip/sound_player.h"

#include "clip/audio_output.h"
#include "clip/sound_file.h"

#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

namespace clip {

namespace {

// One decode, shared by the player and its decoding thread. The thread is
// detached: a player that goes, or loads anew, abandons the decode and never
// waits for it; the thread ends within the decode's bounds.
struct Decode {
    std::atomic<bool> abandoned{false};
    std::mutex mutex;
    bool done = false;             // under mutex
    std::optional<QByteArray> pcm; // under mutex
};

class SoundPlayer final : public tk::clip::SoundPlayer {
public:
    ~SoundPlayer() override { stop(); }

    void load(const QByteArray &path) override
    {
        Q_ASSERT(QThread::currentThread() == owner_);
        stop();
        // A decode ends within its time limit, except where the system's open
        // itself never returns (a named pipe nobody writes to): then its
        // thread stays. So a few decodes at most run at once; beyond them
        // the sound is silent, and a crafted file cannot pile up threads.
        if (running_->load() >= mostRunning)
            return;
        auto decode = std::make_shared<Decode>();
        ++*running_;
        try {
            std::thread([decode, path, running = running_] {
                std::optional<QByteArray> pcm = decodeSoundFile(path, &decode->abandoned);
                {
                    const std::lock_guard lock(decode->mutex);
                    decode->pcm = std::move(pcm);
                    decode->done = true;
                }
                --*running;
            }).detach();
        } catch (const std::system_error &) {
            --*running_;
            return; // no thread to decode on: silence
        }
        decode_ = std::move(decode);
    }
    qint64 lengthMs() override
    {
        Q_ASSERT(QThread::currentThread() == owner_);
        if (decode_) {
            const std::lock_guard lock(decode_->mutex);
            if (!decode_->done)
                return decoding;
            pcm_ = std::move(decode_->pcm).value_or(QByteArray());
        }
        decode_.reset();
        return pcm_.isEmpty() ? -1 : Pcm::us(pcm_.size()) / 1000;
    }
    void play(bool loop) override
    {
        Q_ASSERT(QThread::currentThread() == owner_);
        output_.reset();
        if (lengthMs() <= 0)
            return;
        output_ = std::make_unique<AudioOutput>();
        output_->setLooping(loop);
        output_->append(pcm_);
        output_->finish();
        output_->start();
    }
    void stop() override
    {
        Q_ASSERT(QThread::currentThread() == owner_);
        output_.reset();
        if (decode_)
            decode_->abandoned = true;
        decode_.reset();
        pcm_ = QByteArray();
    }
    bool failed() const override
    {
        Q_ASSERT(QThread::currentThread() == owner_);
        return output_ && output_->state() == AudioOutput::State::Failed;
    }
    bool playing() const override
    {
        Q_ASSERT(QThread::currentThread() == owner_);
        return output_ != nullptr;
    }

private:
    QThread *const owner_ = QThread::currentThread();
    std::shared_ptr<Decode> decode_; // the decode that runs or has not been collected
    // Decode threads not yet ended, abandoned ones included.
    std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
    static constexpr int mostRunning = 2;
    QByteArray pcm_;
    std::unique_ptr<AudioOutput> output_;
};

} // namespace

tk::clip::SoundPlayer *createSoundPlayer()
{
    return new SoundPlayer;
}

} // namespace clip
