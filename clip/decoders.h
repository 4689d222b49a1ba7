// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clip's two decoders. Each takes its packets from the demuxer and stops
// when it has none now (see Demuxer::next), so the caller's budget bounds the
// work of every call.
//
// Threads: no Qt object; used by one thread at a time (the player's decoding
// thread; the fuzz target's).

#include "clip/av_handle.h"
#include "clip/budget.h"
#include "clip/demuxer.h"
#include "clip/sequence_header.h"
#include "clip/sound_convert.h"

#include <functional>
#include <memory>
#include <optional>

namespace clip {

// A decoder context for the stream on one thread, or null when the stream
// cannot be decoded. Pictures beyond budget::largestPicture are refused by
// the decoder.
Codec openDecoder(const AVStream &stream);

// The pictures of a stream, decoded within the picture budget
// (clip/budget.h): its needs are counted from what the stream declares
// before the decoder opens, counted again with the decoder's own figures and
// the first picture's real format, and the decoder's frames are counted as
// they are made: a frame that would take them past what the needs allow is
// not made, and the decoder takes it for a broken picture.
class PictureDecoder {
public:
    PictureDecoder() = default;
    ~PictureDecoder() { close(); }
    PictureDecoder(const PictureDecoder &) = delete;
    PictureDecoder &operator=(const PictureDecoder &) = delete;

    // The stream's decoder, with the stream's sequence header where it has
    // one: Opened, TooLarge past the budget, or NotDecodable.
    OpenResult open(const AVStream &stream, const std::optional<SequenceHeader> &header);
    void close();
    bool isOpen() const { return bool(codec_); }
    // The next picture in order; null when there is none now (the demuxer
    // holds back) or any more (ended()).
    Frame next(Demuxer &demuxer);
    bool ended() const { return ended_; }
    // The decoder took packets and gave no picture from its first ones: the
    // stream cannot be read, whatever it says it is.
    bool failed() const { return ended_ && pictures_ == 0 && packets_ > 0; }
    // A picture came in a format or size whose decoder is past the budget.
    bool tooLarge() const { return tooLarge_; }
    // Starts again, after the demuxer's rewind.
    void restart();

    struct Account;

private:
    bool fits(const AVFrame &frame);

    // Declared before the decoder, which goes first: its threads may be
    // making a frame until then.
    std::shared_ptr<Account> account_;
    Codec codec_;
    budget::PictureNeeds needs_;
    // Broken packets in a row, however many calls and steps they are read in.
    int broken_ = 0;
    qint64 packets_ = 0;  // packets given to the decoder since it opened
    qint64 pictures_ = 0; // and pictures it gave
    bool flushed_ = false;
    bool ended_ = false;
    bool tooLarge_ = false;
};

class SoundDecoder {
public:
    // Receives decoded sound in the output format, with the clip time of its
    // first sample.
    using Sink = std::function<void(const char *bytes, qsizetype size, qint64 startUs)>;

    bool open(const AVStream &stream);
    void close() { *this = SoundDecoder(); }
    bool isOpen() const { return bool(codec_); }
    int sampleRate() const { return codec_->sample_rate; }
    int channels() const { return codec_->ch_layout.nb_channels; }
    // The format the sound is converted into; false when it cannot be, or
    // when the sound as the decoder announces it cannot be converted. A
    // chunk that comes in another rate, sample format or layout later is
    // converted all the same (see SoundConverter).
    bool setOutput(AVSampleFormat format, int sampleRate, int channels);
    // Decodes one packet of sound (or, at the end, what the decoder still
    // holds) into the sink. False when there is no packet now, or none any
    // more (ended()).
    bool decodeNext(Demuxer &demuxer, const Sink &sink);
    bool ended() const { return ended_; }
    void restart();

private:
    void receive(Demuxer &demuxer, const Sink &sink);

    Codec codec_;
    SoundConverter converter_;
    bool ended_ = false;
    bool refused_ = false; // a chunk past budget::soundChunkBytes came
};

} // namespace clip
