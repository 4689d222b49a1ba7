// SPDX-License-Identifier: GPL-3.0-or-later
// The ghost's sound on the module's sound path: decoded by FFmpeg into memory
// on the decoding thread, played by the audio thread. All members run on the
// GUI thread.
//
// Each load decodes the file again, and stop lets go of the samples. Kept
// between appearances, the game's 2.wav would hold its decoded samples (Pcm's
// 192 kB a second: 375 KiB for its 2 s) in anonymous memory all game long, to
// save a decode measured at under 25 ms a time on the decoding thread, none
// on the GUI thread; and a file changed on disk meanwhile plays as it is now.

#include "clip/sound_player.h"

#include "clip/audio_output.h"
#include "clip/job_thread.h"
#include "clip/sound_file.h"
#include "clip/told.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <mutex>
#include <optional>

namespace clip {

namespace {

// One decode, shared by the player and the decoding thread. A player that
// goes, stops or loads anew abandons it: the decode stops soon, and its end
// is told to nobody.
struct Decode {
    std::atomic<bool> abandoned{false};
    std::mutex mutex;
    Told *told = nullptr;          // under mutex: told of the end; null once abandoned
    bool done = false;             // under mutex
    std::optional<QByteArray> pcm; // under mutex
};

class SoundPlayer final : public tk::clip::SoundPlayer {
public:
    SoundPlayer(AudioThread &audio, JobThread &decoding) : audio_(audio), decoding_(decoding) {}
    ~SoundPlayer() override { stop(); }

    void load(const QByteArray &path, OnLoaded onLoaded) override
    {
        Q_ASSERT(QThread::currentThread() == owner_);
        stop();
        auto decode = std::make_shared<Decode>();
        decode->told = &told_;
        onLoaded_ = std::move(onLoaded);
        decoding_.post([decode, path] {
            std::optional<QByteArray> pcm = decodeSoundFile(path, &decode->abandoned);
            const std::lock_guard lock(decode->mutex);
            decode->pcm = std::move(pcm);
            decode->done = true;
            // Under the mutex: an abandoned decode is never told.
            if (decode->told)
                decode->told->tell();
        });
        decode_ = std::move(decode);
    }
    void play(bool loop) override
    {
        Q_ASSERT(QThread::currentThread() == owner_);
        output_.reset();
        if (decode_ || lengthMs() <= 0)
            return;
        output_ = std::make_unique<AudioOutput>(audio_);
        output_->setOnFailed(onFailed_);
        output_->setLooping(loop);
        output_->append(pcm_);
        output_->finish();
        output_->start();
    }
    void stop() override
    {
        Q_ASSERT(QThread::currentThread() == owner_);
        output_.reset();
        if (decode_) {
            decode_->abandoned = true;
            const std::lock_guard lock(decode_->mutex);
            decode_->told = nullptr;
        }
        decode_.reset();
        pcm_ = QByteArray();
    }
    void setOnFailed(std::function<void()> onFailed) override
    {
        Q_ASSERT(QThread::currentThread() == owner_);
        onFailed_ = std::move(onFailed);
        if (output_)
            output_->setOnFailed(onFailed_);
    }

private:
    qint64 lengthMs() const { return pcm_.isEmpty() ? -1 : Pcm::us(pcm_.size()) / 1000; }
    // The decode that runs may have ended: its sound is taken and told.
    void collect()
    {
        if (!decode_)
            return;
        {
            const std::lock_guard lock(decode_->mutex);
            if (!decode_->done)
                return; // told by an earlier decode, abandoned since
            pcm_ = std::move(decode_->pcm).value_or(QByteArray());
        }
        decode_.reset();
        if (onLoaded_)
            onLoaded_(lengthMs());
    }

    QThread *const owner_ = QThread::currentThread();
    AudioThread &audio_;
    JobThread &decoding_;
    Told told_{[this] { collect(); }}; // where the decoding thread's news arrive
    std::shared_ptr<Decode> decode_;   // the decode that runs, not yet collected
    OnLoaded onLoaded_;
    QByteArray pcm_;
    std::function<void()> onFailed_;
    std::unique_ptr<AudioOutput> output_;
};

} // namespace

std::unique_ptr<tk::clip::SoundPlayer> createSoundPlayer(AudioThread &audio, JobThread &decoding)
{
    return std::make_unique<SoundPlayer>(audio, decoding);
}

} // namespace clip
