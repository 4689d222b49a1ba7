// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/sequence_header.h"

#include <QByteArray>

#include <algorithm>

namespace clip {

namespace {

// More than any sequence header needs; a unit is read no further.
constexpr qsizetype longestHeader = 4096;
// The most frames either codec's decoded picture buffer holds.
constexpr int mostKeptFrames = 16;

// Reads a unit's bits, its emulation prevention bytes taken out. Reading
// past the end sets failed() and yields zeros.
class Bits {
public:
    Bits(const uint8_t *unit, qsizetype size)
    {
        int zeros = 0;
        for (qsizetype i = 0; i < size && bytes_.size() < longestHeader; ++i) {
            if (zeros >= 2 && unit[i] == 3) {
                zeros = 0;
                continue;
            }
            zeros = unit[i] == 0 ? zeros + 1 : 0;
            bytes_ += char(unit[i]);
        }
    }
    bool failed() const { return failed_; }
    quint32 bits(int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 1 | bit();
        return value;
    }
    void skip(int count)
    {
        for (int i = 0; i < count; ++i)
            bit();
    }
    bool flag() { return bit() != 0; }
    // Exp-Golomb, unsigned and signed.
    quint32 ue()
    {
        int zeros = 0;
        while (!failed_ && bit() == 0)
            if (++zeros > 31)
                failed_ = true;
        if (failed_)
            return 0;
        return quint32((quint64(1) << zeros) - 1 + bits(zeros));
    }
    qint32 se()
    {
        const quint32 code = ue();
        return code & 1 ? qint32((code + 1) / 2) : -qint32(code / 2);
    }
    // An unsigned value no larger than most, or a failed read.
    int ue(quint32 most)
    {
        const quint32 value = ue();
        if (value > most)
            failed_ = true;
        return failed_ ? 0 : int(value);
    }

private:
    quint32 bit()
    {
        if (at_ >= bytes_.size() * 8) {
            failed_ = true;
            return 0;
        }
        const quint32 value = (quint8(bytes_[at_ / 8]) >> (7 - at_ % 8)) & 1;
        ++at_;
        return value;
    }

    QByteArray bytes_;
    qsizetype at_ = 0;
    bool failed_ = false;
};

// H.264's decoded picture buffer by level (level_idc), in macroblocks.
int dpbMacroblocks(int level)
{
    switch (level) {
    case 9:
    case 10:
        return 396;
    case 11:
        return 900;
    case 12:
    case 13:
    case 20:
        return 2376;
    case 21:
        return 4752;
    case 22:
    case 30:
        return 8100;
    case 31:
        return 18000;
    case 32:
        return 20480;
    case 40:
    case 41:
        return 32768;
    case 42:
        return 34816;
    case 50:
        return 110400;
    case 51:
    case 52:
        return 184320;
    case 60:
    case 61:
    case 62:
        return 696320;
    default:
        return -1;
    }
}

void skipScalingList(Bits &bits, int size)
{
    int last = 8, next = 8;
    for (int i = 0; i < size && !bits.failed(); ++i) {
        if (next != 0)
            next = (last + bits.se() + 256) % 256;
        last = next == 0 ? last : next;
    }
}

void skipHrd(Bits &bits)
{
    const int count = bits.ue(31) + 1;
    bits.skip(8);
    for (int i = 0; i < count && !bits.failed(); ++i) {
        bits.ue();
        bits.ue();
        bits.skip(1);
    }
    bits.skip(20);
}

// H.264's sequence parameter set, after its unit's header byte.
std::optional<SequenceHeader> h264Header(Bits bits)
{
    SequenceHeader header;
    const int profile = int(bits.bits(8));
    bits.skip(8); // constraint flags
    const int level = int(bits.bits(8));
    bits.ue(31); // the set's number
    int lumaDepth = 8, chromaDepth = 8;
    switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135:
        header.chroma = bits.ue(3);
        if (header.chroma == 3)
            bits.skip(1);
        lumaDepth = 8 + bits.ue(6);
        chromaDepth = 8 + bits.ue(6);
        bits.skip(1);
        if (bits.flag())
            for (int i = 0; i < (header.chroma != 3 ? 8 : 12); ++i)
                if (bits.flag())
                    skipScalingList(bits, i < 6 ? 16 : 64);
        break;
    default:
        break;
    }
    header.bitDepth = std::max(lumaDepth, chromaDepth);
    bits.ue(12); // the frame number's length
    switch (bits.ue(2)) {
    case 0:
        bits.ue(12);
        break;
    case 1: {
        bits.skip(1);
        bits.se();
        bits.se();
        const int cycle = bits.ue(255);
        for (int i = 0; i < cycle && !bits.failed(); ++i)
            bits.se();
        break;
    }
    default:
        break;
    }
    const int references = bits.ue(mostKeptFrames);
    bits.skip(1);
    const int widthMbs = bits.ue(1023) + 1;
    const int heightUnits = bits.ue(1023) + 1;
    const bool framesOnly = bits.flag();
    if (!framesOnly)
        bits.skip(1);
    bits.skip(1);
    if (bits.flag())
        for (int i = 0; i < 4; ++i)
            bits.ue();
    const int heightMbs = heightUnits * (framesOnly ? 1 : 2);
    header.width = widthMbs * 16;
    header.height = heightMbs * 16;

    // The stream says how many frames its decoder keeps in its usability
    // information; a stream that does not keeps what its level allows.
    int kept = -1;
    if (bits.flag()) {
        if (bits.flag() && bits.bits(8) == 255) // aspect ratio
            bits.skip(32);
        if (bits.flag()) // overscan
            bits.skip(1);
        if (bits.flag()) { // video signal
            bits.skip(4);
            if (bits.flag())
                bits.skip(24);
        }
        if (bits.flag()) { // chroma location
            bits.ue();
            bits.ue();
        }
        if (bits.flag()) // timing
            bits.skip(65);
        const bool nalHrd = bits.flag();
        if (nalHrd)
            skipHrd(bits);
        const bool vclHrd = bits.flag();
        if (vclHrd)
            skipHrd(bits);
        if (nalHrd || vclHrd)
            bits.skip(1);
        bits.skip(1);
        if (bits.flag()) { // bitstream restriction
            bits.skip(1);
            for (int i = 0; i < 4; ++i)
                bits.ue();
            const int reorder = bits.ue(mostKeptFrames);
            const int buffering = bits.ue(mostKeptFrames);
            kept = std::max(reorder, buffering);
        }
    }
    if (bits.failed())
        return std::nullopt;
    if (kept < 0) {
        const int dpb = dpbMacroblocks(level);
        kept = dpb < 0 ? mostKeptFrames : std::min(mostKeptFrames, dpb / (widthMbs * heightMbs));
    }
    header.keptFrames = std::max(kept, references);
    return header;
}

void skipProfileTierLevel(Bits &bits, int subLayers)
{
    bits.skip(88 + 8); // the general profile, tier and level
    bool profile[8] = {}, level[8] = {};
    for (int i = 0; i < subLayers; ++i) {
        profile[i] = bits.flag();
        level[i] = bits.flag();
    }
    if (subLayers > 0)
        bits.skip(2 * (8 - subLayers));
    for (int i = 0; i < subLayers; ++i)
        bits.skip((profile[i] ? 88 : 0) + (level[i] ? 8 : 0));
}

// HEVC's sequence parameter set, after its unit's two header bytes.
std::optional<SequenceHeader> hevcHeader(Bits bits)
{
    SequenceHeader header;
    bits.skip(4);
    const int subLayers = int(bits.bits(3));
    bits.skip(1);
    if (subLayers > 6)
        return std::nullopt;
    skipProfileTierLevel(bits, subLayers);
    bits.ue(15); // the set's number
    header.chroma = bits.ue(3);
    if (header.chroma == 3)
        bits.skip(1);
    header.width = bits.ue(16888);
    header.height = bits.ue(16888);
    if (bits.flag())
        for (int i = 0; i < 4; ++i)
            bits.ue();
    const int lumaDepth = 8 + bits.ue(8);
    const int chromaDepth = 8 + bits.ue(8);
    header.bitDepth = std::max(lumaDepth, chromaDepth);
    bits.ue(12); // the picture order count's length
    // Per sub-layer, or once for all; the highest layer's counts hold for
    // the whole stream.
    const bool perLayer = bits.flag();
    int buffering = 0, reorder = 0;
    for (int i = perLayer ? 0 : subLayers; i <= subLayers; ++i) {
        buffering = bits.ue(15) + 1; // with the picture decoded into
        reorder = bits.ue(15);
        bits.ue();
    }
    if (bits.failed() || header.width <= 0 || header.height <= 0)
        return std::nullopt;
    // The buffer's size counts the picture decoded into; FFmpeg's decoder
    // makes that picture before it lets the oldest go, and so keeps as many
    // besides it.
    header.keptFrames = std::max(buffering, reorder);
    return header;
}

// The sequence header in one unit, header bytes included; nothing when the
// unit is another.
std::optional<SequenceHeader> headerOfUnit(AVCodecID codec, const uint8_t *unit, qsizetype size)
{
    if (size < 2)
        return std::nullopt;
    if (codec == AV_CODEC_ID_H264 && (unit[0] & 0x1f) == 7)
        return h264Header(Bits(unit + 1, size - 1));
    if (codec == AV_CODEC_ID_HEVC && ((unit[0] >> 1) & 0x3f) == 33)
        return hevcHeader(Bits(unit + 2, size - 2));
    return std::nullopt;
}

// The first header among count units from at, each after its 16-bit length;
// at is left after the last unit read.
std::optional<SequenceHeader> headerOfUnits(AVCodecID codec, const uint8_t *bytes, qsizetype size, qsizetype &at,
                                            int count)
{
    for (int i = 0; i < count && at + 2 <= size; ++i) {
        const qsizetype length = bytes[at] << 8 | bytes[at + 1];
        at += 2;
        if (at + length > size) {
            at = size;
            return std::nullopt;
        }
        if (auto header = headerOfUnit(codec, bytes + at, length))
            return header;
        at += length;
    }
    return std::nullopt;
}

// The units of the MP4 style's configuration records: H.264's parameter
// sets after a count, HEVC's in arrays that each give their own count.
std::optional<SequenceHeader> headerOfRecord(AVCodecID codec, const uint8_t *bytes, qsizetype size)
{
    if (codec == AV_CODEC_ID_H264) {
        qsizetype at = 5;
        if (at >= size)
            return std::nullopt;
        const int sets = bytes[at++] & 0x1f;
        return headerOfUnits(codec, bytes, size, at, sets);
    }
    qsizetype at = 22;
    if (at >= size)
        return std::nullopt;
    const int arrays = bytes[at++];
    for (int a = 0; a < arrays && at + 3 <= size; ++a) {
        const int units = bytes[at + 1] << 8 | bytes[at + 2];
        at += 3;
        if (auto header = headerOfUnits(codec, bytes, size, at, units))
            return header;
    }
    return std::nullopt;
}

} // namespace

std::optional<SequenceHeader> sequenceHeaderIn(AVCodecID codec, const uint8_t *bytes, qsizetype size)
{
    if ((codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_HEVC) || !bytes || size < 4)
        return std::nullopt;
    // A configuration record starts with its version, 1; start codes with 0.
    if (bytes[0] == 1)
        return headerOfRecord(codec, bytes, size);
    for (qsizetype at = 0; at + 3 <= size; ++at) {
        if (bytes[at] != 0 || bytes[at + 1] != 0 || bytes[at + 2] != 1)
            continue;
        const qsizetype start = at + 3;
        qsizetype end = start;
        while (end + 3 <= size && !(bytes[end] == 0 && bytes[end + 1] == 0 && bytes[end + 2] <= 1))
            ++end;
        if (end + 3 > size)
            end = size;
        if (auto header = headerOfUnit(codec, bytes + start, end - start))
            return header;
        at = end - 1;
    }
    return std::nullopt;
}

} // namespace clip
