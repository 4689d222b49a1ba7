// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the clip module's reading: a clip from memory through an
// AVIOContext, the demuxer with its limits, both decoders for a few rounds of
// a tick's budget with the sound converted as the player converts it (into
// the module's one sound format, whatever rate, format or layout each chunk
// comes in), a rewind and the close. A crash, a leak, undefined behaviour or
// a read that runs away with memory is a finding.

#include "clip/decoders.h"
#include "clip/demuxer.h"

#include <cstdint>
#include <cstring>

namespace {

struct Input {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
};

int readInput(void *opaque, uint8_t *out, int size)
{
    auto *input = static_cast<Input *>(opaque);
    const size_t n = std::min(size_t(size), input->size - input->at);
    if (n == 0)
        return AVERROR_EOF;
    std::memcpy(out, input->data + input->at, n);
    input->at += n;
    return int(n);
}

int64_t seekInput(void *opaque, int64_t offset, int whence)
{
    auto *input = static_cast<Input *>(opaque);
    if (whence & AVSEEK_SIZE)
        return int64_t(input->size);
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
        break;
    case SEEK_CUR:
        base = int64_t(input->at);
        break;
    case SEEK_END:
        base = int64_t(input->size);
        break;
    default:
        return -1;
    }
    if (offset > int64_t(input->size) - base || offset < -base)
        return -1;
    input->at = size_t(base + offset);
    return int64_t(input->at);
}

// Reads every byte the decoders produced, so the sanitizers see them used.
uint8_t sum(const uint8_t *bytes, size_t size)
{
    uint8_t total = 0;
    for (size_t i = 0; i < size; ++i)
        total = uint8_t(total + bytes[i]);
    return total;
}

volatile uint8_t seen;

void pictures(clip::PictureDecoder &decoder, clip::Demuxer &demuxer)
{
    if (!decoder.isOpen())
        return;
    if (const clip::Frame frame = decoder.next(demuxer); frame && frame->data[0] && frame->linesize[0] > 0)
        seen = sum(frame->data[0], size_t(frame->linesize[0]));
}

// The sound of one tick: as much as the round's reads bring.
void sounds(clip::SoundDecoder &decoder, clip::Demuxer &demuxer)
{
    const clip::SoundDecoder::Sink sink = [](const char *bytes, qsizetype size, qint64) {
        seen = sum(reinterpret_cast<const uint8_t *>(bytes), size_t(size));
    };
    while (decoder.isOpen() && decoder.decodeNext(demuxer, sink)) {}
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // As the module sets FFmpeg up for the process.
    av_log_set_level(AV_LOG_QUIET);
    av_max_alloc(size_t(clip::budget::largestAllocation));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input input{data, size};
    constexpr int bufferSize = 4096;
    auto *buffer = static_cast<unsigned char *>(av_malloc(bufferSize));
    if (!buffer)
        return 0;
    const clip::IO io(avio_alloc_context(buffer, bufferSize, 0, &input, readInput, nullptr, seekInput));
    if (!io) {
        av_free(buffer);
        return 0;
    }
    clip::Demuxer demuxer; // goes before the reader it reads through
    if (demuxer.open(io.get(), QDeadlineTimer(2000)) != clip::OpenResult::Opened)
        return 0;
    clip::PictureDecoder picture;
    clip::SoundDecoder sound;
    if (const AVStream *stream = demuxer.stream(clip::Demuxer::Picture);
        stream && picture.open(*stream, demuxer.pictureHeader()) != clip::OpenResult::Opened)
        demuxer.dropStream(clip::Demuxer::Picture);
    // The module's one sound format (Pcm: 48 kHz, stereo, 16-bit), which the
    // player has its sound decoded into.
    if (const AVStream *stream = demuxer.stream(clip::Demuxer::Sound);
        stream && !(sound.open(*stream) && sound.setOutput(AV_SAMPLE_FMT_S16, 48000, 2))) {
        sound.close();
        demuxer.dropStream(clip::Demuxer::Sound);
    }
    for (int round = 0; round < 8; ++round) {
        demuxer.allowReading(clip::budget::bytesPerStep, QDeadlineTimer(QDeadlineTimer::Forever));
        pictures(picture, demuxer);
        sounds(sound, demuxer);
    }
    if (demuxer.rewind()) {
        picture.restart();
        sound.restart();
        demuxer.allowReading(clip::budget::bytesPerStep, QDeadlineTimer(QDeadlineTimer::Forever));
        pictures(picture, demuxer);
        sounds(sound, demuxer);
    }
    return 0;
}
