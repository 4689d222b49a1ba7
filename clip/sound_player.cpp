// SPDX-License-Identifier: GPL-3.0-or-later
// The ghost's sound on the module's sound path: decoded by FFmpeg into memory,
// played by the audio thread. All members run on the GUI thread.

#include "clip/sound_player.h"

#include "clip/audio_output.h"
#include "clip/sound_file.h"

#include <QThread>

#include <memory>

namespace clip {

namespace {

class SoundPlayer final : public tk::clip::SoundPlayer {
public:
    qint64 load(const QByteArray &path) override
    {
        Q_ASSERT(QThread::currentThread() == owner_);
        stop();
        pcm_ = decodeSoundFile(path).value_or(QByteArray());
        return pcm_.isEmpty() ? -1 : Pcm::us(pcm_.size()) / 1000;
    }
    void play(bool loop) override
    {
        Q_ASSERT(QThread::currentThread() == owner_);
        stop();
        if (pcm_.isEmpty())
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
    }
    bool failed() const override
    {
        Q_ASSERT(QThread::currentThread() == owner_);
        return output_ && output_->state() == AudioOutput::State::Failed;
    }

private:
    QThread *const owner_ = QThread::currentThread();
    QByteArray pcm_;
    std::unique_ptr<AudioOutput> output_;
};

} // namespace

tk::clip::SoundPlayer *createSoundPlayer()
{
    return new SoundPlayer;
}

} // namespace clip
