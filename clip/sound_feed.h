// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clip's sound on its way out: the decoded bytes in a feed that a
// QAudioSink pulls, and the sink itself. Whatever goes wrong here costs the
// sound only; the clip plays on as picture only.
//
// Threads: everything runs on the player's thread (the GUI thread), the feed's
// reads by the sink included; each entry point asserts it.

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QIODevice>

#include <memory>
#include <optional>

class QAudioSink;
class QObject;

namespace clip {

// The decoded sound, read by the audio sink as it plays.
class SoundFeed final : public QIODevice {
public:
    SoundFeed() { open(QIODevice::ReadOnly); }
    void append(const char *bytes, qsizetype size);
    void clear();
    // Every byte appended since the last clear, and those read of them.
    qint64 appended() const { return appended_; }
    qint64 consumed() const { return appended_ - unread(); }
    qint64 unread() const { return data_.size() - read_; }
    // Skips up to that many bytes; returns how many.
    qint64 skip(qint64 bytes);
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return unread() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *out, qint64 max) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    void compact();
    QByteArray data_;
    qsizetype read_ = 0;
    qint64 appended_ = 0;
};

class SoundOutput {
public:
    enum class Choice { Ready, NoDevice, Unsupported };

    // owner: the object whose thread and lifetime the sink's signals follow.
    explicit SoundOutput(QObject *owner);
    ~SoundOutput();

    // Picks the device and the format for sound of that rate and channels.
    Choice choose(int sampleRate, int channels);
    const QAudioFormat &format() const { return format_; }

    // Decoded sound in the chosen format; startUs is the clip time of its
    // first byte, used when the feed is empty.
    void append(const char *bytes, qsizetype size, qint64 startUs);
    // The clip time at the end of the sound fed so far (0 before any).
    qint64 endUs() const { return endUs_; }
    qint64 unreadBytes() const { return feed_.unread(); }
    bool fed() const { return feed_.appended() > 0; }
    // Forgets the fed sound and stops the sink (a rewind).
    void clear();

    // Starts the sound at the clip time where the clock stands, or resumes it.
    void start(qint64 positionUs);
    void suspend();
    // The sink goes; the feed stays.
    void drop();

    // The clip time being heard while the sink plays, once its buffer has
    // filled; nothing otherwise. A sound that has stood still too long while
    // it should play is given up here.
    std::optional<qint64> heard();
    // Skips the sound up to that clip time.
    void skipTo(qint64 us, qint64 heardUs);
    // The clock has passed that clip time: without a sink the sound fed up to
    // there will never be heard, and goes.
    void passed(qint64 us);
    // How far the sink has played, in microseconds; -1 without a sink.
    qint64 playedUs() const;
    bool running() const;

private:
    qint64 us(qint64 bytes) const { return bytes / format_.bytesPerFrame() * 1'000'000 / format_.sampleRate(); }
    qint64 bytes(qint64 us) const { return us * format_.sampleRate() / 1'000'000 * format_.bytesPerFrame(); }
    void assertThread() const;

    QObject *owner_;
    QAudioDevice device_;
    QAudioFormat format_;
    SoundFeed feed_;
    qint64 feedStartUs_ = -1; // clip time of the feed's first byte
    qint64 endUs_ = 0;
    std::unique_ptr<QAudioSink> sink_;
    qint64 sinkStartUs_ = 0; // clip time of the first byte the sink took
    qint64 heardUs_ = -1;    // the sound's clock at its last move
    qint64 heardAtMs_ = -1;  // and when that was
};

} // namespace clip
