// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/avi_header.h"

#include <QtEndian>

namespace clip::avi {

namespace {

// The header list is read whole up to this size; FFmpeg reads a longer one,
// but no file of the game's kind comes near it.
constexpr qint64 longestHeaderList = 1024 * 1024;
// The top-level chunks looked at for the header and the "movi" list, and
// the chunks of that list looked through for a stream's first.
constexpr int topChunks = 64;
constexpr int movieChunks = 4096;

quint32 le32At(const QByteArray &bytes, qsizetype at)
{
    return at >= 0 && at + 4 <= bytes.size() ? qFromLittleEndian<quint32>(bytes.constData() + at) : 0;
}

// The chunk's size with its padding to an even length.
qint64 padded(quint32 size)
{
    return qint64(size) + (size & 1);
}

// The streams of the header list's content, which starts at base in the file.
std::vector<Stream> streamsOf(const QByteArray &list, qint64 base)
{
    std::vector<Stream> streams;
    for (qsizetype at = 0; at + 8 <= list.size();) {
        const qint64 size = padded(le32At(list, at + 4));
        if (list.mid(at, 4) == "LIST" && list.mid(at + 8, 4) == "strl") {
            const qsizetype end = qsizetype(qMin<qint64>(list.size(), at + 8 + size));
            std::optional<Stream> stream;
            for (qsizetype in = at + 12; in + 8 <= end;) {
                const quint32 part = le32At(list, in + 4);
                const QByteArray id = list.mid(in, 4);
                if (id == "strh" && !stream && part >= 4 && list.mid(in + 8, 4) != "pads")
                    stream = Stream{list.mid(in + 8, 4)};
                if (id == "strf" && stream && stream->type == "auds" && part >= 8 && stream->rateAt < 0
                    && in + 16 <= end) {
                    stream->rate = le32At(list, in + 12);
                    stream->rateAt = base + in + 12;
                }
                in += 8 + qsizetype(padded(part));
            }
            if (stream)
                streams.push_back(*stream);
        }
        at += 8 + qsizetype(size);
    }
    return streams;
}

} // namespace

std::optional<Header> readHeader(const ReadAt &read)
{
    const QByteArray riff = read(0, 12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "AVI ")
        return std::nullopt;
    const qint64 end = 8 + qint64(le32At(riff, 4));
    Header header;
    bool listed = false;
    qint64 at = 12;
    for (int chunk = 0; chunk < topChunks && at + 12 <= end && !(listed && header.chunksAt >= 0); ++chunk) {
        const QByteArray head = read(at, 12);
        if (head.size() < 12)
            break;
        const quint32 size = le32At(head, 4);
        if (head.startsWith("LIST") && head.mid(8, 4) == "hdrl" && !listed) {
            header.streams = streamsOf(read(at + 12, qBound<qint64>(0, qint64(size) - 4, longestHeaderList)), at + 12);
            listed = true;
        } else if (head.startsWith("LIST") && head.mid(8, 4) == "movi" && header.chunksAt < 0) {
            header.chunksAt = at + 12;
            header.chunksEnd = at + 8 + size;
        }
        at += 8 + padded(size);
    }
    if (!listed)
        return std::nullopt;
    return header;
}

QByteArray firstChunk(const ReadAt &read, const Header &header, int stream, qint64 size)
{
    if (header.chunksAt < 0 || stream < 0 || stream > 99)
        return {};
    const QByteArray number = QByteArray::number(stream).rightJustified(2, '0');
    qint64 at = header.chunksAt;
    for (int chunk = 0; chunk < movieChunks && at + 8 <= header.chunksEnd; ++chunk) {
        const QByteArray head = read(at, 12);
        if (head.size() < 8)
            break;
        const quint32 part = le32At(head, 4);
        // The chunks of a "rec " list are read as if they stood outside it.
        if (head.startsWith("LIST") && head.mid(8, 4) == "rec ") {
            at += 12;
            continue;
        }
        if (head.startsWith(number) && (head.mid(2, 2) == "dc" || head.mid(2, 2) == "db") && part > 0)
            return read(at + 8, qMin<qint64>(part, size));
        at += 8 + padded(part);
    }
    return {};
}

} // namespace clip::avi
