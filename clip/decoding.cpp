// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/decoding.h"

namespace clip {

namespace {

// The longest sleep between steps while nothing asks for one (refills the
// sound and keeps it with the clock).
constexpr int longestWaitMs = 250;
// The picture follows the sound's clock when they drift further apart.
constexpr qint64 driftUs = 100'000;

} // namespace

Decoding::Decoding(Shared &shared, QObject *owner, const std::atomic<bool> &stop, AudioThread &audio)
    : shared_(shared), stop_(stop), output_(owner, audio)
{
    soundSink_ = [this](const char *bytes, qsizetype size, qint64 startUs) { output_.append(bytes, size, startUs); };
    demuxer_.setStopFlag(&stop_);
}

OpenResult Decoding::open(const QByteArray &fileName, QDeadlineTimer deadline, qint64 positionUs)
{
    if (const OpenResult opened = demuxer_.open(fileName, deadline); opened != OpenResult::Opened)
        return opened;
    // A picture that cannot be decoded, or not within the clip's budget, is
    // no clip to play, whatever its sound.
    if (const AVStream *stream = demuxer_.stream(Demuxer::Picture); stream) {
        if (const OpenResult opened = picture_.open(*stream, demuxer_.pictureHeader()); opened != OpenResult::Opened)
            return opened;
    }
    openSound();

    // The first picture, or without a picture the first sound: a clip that
    // has neither cannot play. A picture stream that has packets and gives
    // no picture from them fails the clip, as one the decoder refuses; one
    // without any packet leaves the sound to play alone.
    if (picture_.isOpen()) {
        const AVRational rate = demuxer_.frameRate();
        frameUs_ = rate.num > 0 ? av_rescale(1'000'000, rate.den, rate.num) : 0;
        pending_ = nextFrame();
        if (!pending_ && !demuxer_.timedOut() && !stopped()) {
            if (picture_.tooLarge())
                return OpenResult::TooLarge;
            if (picture_.failed())
                return OpenResult::NotDecodable;
            picture_.close();
            demuxer_.dropStream(Demuxer::Picture);
        }
    }
    if (!picture_.isOpen() && sound_.isOpen()) {
        while (!output_.fed() && !demuxer_.timedOut() && !stopped() && sound_.decodeNext(demuxer_, soundSink_)) {}
        if (!output_.fed()) {
            sound_.close();
            demuxer_.dropStream(Demuxer::Sound);
        }
    }
    if (demuxer_.timedOut() || stopped())
        return OpenResult::NoAnswer;
    if (!picture_.isOpen() && !sound_.isOpen())
        return OpenResult::NotDecodable;
    demuxer_.setDeadline(QDeadlineTimer::Forever);

    // Where the file can seek, from the key frame before that clip time (the
    // steps decode on from there, and the player passes over what is
    // overdue); otherwise from the start.
    if (positionUs > 0 && demuxer_.seek(positionUs)) {
        output_.clear();
        picture_.restart();
        sound_.restart();
        pending_.reset();
        endUs_ = 0;
    }
    return OpenResult::Opened;
}

// The sound decoder and the output's format. When the sound cannot be
// decoded, or converted for the output (clip/sound_limits.h), the clip has
// no sound and plays its picture.
void Decoding::openSound()
{
    const AVStream *stream = demuxer_.stream(Demuxer::Sound);
    if (!stream)
        return;
    const QAudioFormat &format = output_.format();
    if (!sound_.open(*stream)
        || !sound_.setOutput(sampleFormatOf(format.sampleFormat()), format.sampleRate(), format.channelCount())) {
        sound_.close();
        demuxer_.dropStream(Demuxer::Sound);
    }
}

// The next picture in order, its end counted into the clip's.
Frame Decoding::nextFrame()
{
    Frame frame = picture_.next(demuxer_);
    if (frame)
        endUs_ = qMax(endUs_, demuxer_.microseconds(*frame, Demuxer::Picture) + frameUs_);
    return frame;
}

Decoding::Step Decoding::step()
{
    Step result;
    qint64 now = 0;
    bool running = false;
    QSize pixels;
    qreal ratio = 1;
    bool room = false;
    {
        const std::lock_guard lock(shared_.mutex);
        now = shared_.clock.position();
        running = shared_.clock.running();
        pixels = shared_.pixels;
        ratio = shared_.ratio;
        room = shared_.pictures.size() < size_t(budget::queuedPictures);
    }
    if (running && sound_.isOpen() && !soundStarted_) {
        output_.start(now);
        soundStarted_ = true;
    }
    if (running && followSound(now))
        result.told |= ClockMoved;
    demuxer_.allowReading(budget::bytesPerStep, QDeadlineTimer(budget::msPerStep));

    // Pictures wait for a view to be made for, or for the clock: one that
    // plays without a view still passes through the queue, to keep time.
    std::optional<Picture> made;
    bool progress = false;
    if (room && (running || !pixels.isEmpty()))
        progress = stepPicture(pixels, ratio, made);
    while (!stopped() && sound_.isOpen() && output_.endUs() < now + budget::soundAheadUs
           && sound_.decodeNext(demuxer_, soundSink_)) {}
    endUs_ = qMax(endUs_, output_.endUs());
    if (running)
        output_.passed(now);

    const bool pictureDone = !picture_.isOpen() || (picture_.ended() && !pending_);
    const bool soundDone = !sound_.isOpen() || sound_.ended();
    {
        const std::lock_guard lock(shared_.mutex);
        if (made) {
            shared_.pictures.push_back(std::move(*made));
            result.told |= Pictures;
        }
        room = shared_.pictures.size() < size_t(budget::queuedPictures);
        if (pictureDone && soundDone && !shared_.decodedToEnd) {
            shared_.decodedToEnd = true;
            shared_.endUs = endUs_;
            result.told |= Ended;
        }
    }
    // On at once while pictures are wanted and coming, or the read budget ran
    // out before what was asked for; otherwise the player wakes the thread
    // when it takes a picture, and the sound is seen to in a while.
    const bool more = (progress && !pictureDone && room) || demuxer_.readingSpent();
    result.waitMs = more && !stopped() ? 0 : longestWaitMs;
    return result;
}

// The next frame, converted for the view. Every frame is converted, an
// overdue one too (the player passes it over): converting costs far less
// than decoding, and a frame let go at once leaves the decoder one buffer to
// use again, where holding frames back to skip would cost one of 24 MiB
// and more for each at 4096 x 4096. False when the file holds the frames
// back for now (the read budget, the other stream's queue) or has no more.
bool Decoding::stepPicture(QSize pixels, qreal ratio, std::optional<Picture> &made)
{
    if (!picture_.isOpen())
        return false;
    if (!pending_)
        pending_ = nextFrame();
    if (!pending_ || stopped())
        return false;
    made = Picture{converter_.convert(*pending_, pixels, ratio), demuxer_.microseconds(*pending_, Demuxer::Picture)};
    pending_.reset();
    return true;
}

// Keeps picture and sound together while the sound plays: a sound ahead of
// the picture moves the clock on; a sound behind it (an output that started
// late or stalled) skips what is overdue, so the picture never stands still
// for the sound. A sound that no longer moves while it should is given up,
// and the clock goes on alone. True when the clock was moved.
bool Decoding::followSound(qint64 &now)
{
    const std::optional<qint64> heard = output_.heard();
    if (!heard)
        return false;
    if (now - *heard > driftUs) {
        output_.skipTo(now, *heard);
        return false;
    }
    if (*heard - now <= driftUs)
        return false;
    const std::lock_guard lock(shared_.mutex);
    shared_.clock.setTo(*heard);
    now = *heard;
    return true;
}

} // namespace clip
