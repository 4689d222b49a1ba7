// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The parts of an AVI file the module reads itself, beside FFmpeg's reader:
// its streams, numbered as FFmpeg's AVI reader numbers them, with what their
// headers say, and where a stream's first chunk of data lies. Everything is
// read through the caller's function, in small bounded pieces.
//
// Threads: plain functions; the reading function is the caller's.

#include <QByteArray>

#include <functional>
#include <optional>
#include <vector>

namespace clip::avi {

// Up to size bytes of the file at offset; fewer at its end.
using ReadAt = std::function<QByteArray(qint64 offset, qint64 size)>;

struct Stream {
    QByteArray type; // of its stream header: "vids", "auds", ...
    // A sound's sample rate, as its format says, and where in the file it
    // lies (-1: its format holds none).
    quint32 rate = 0;
    qint64 rateAt = -1;
};

struct Header {
    std::vector<Stream> streams;
    // The chunks of the "movi" list, from its first to its end; -1 when the
    // file has none.
    qint64 chunksAt = -1;
    qint64 chunksEnd = -1;
};

// The file's streams, in FFmpeg's numbering: each stream list ("LIST strl")
// that holds a stream header ("strh"), other than a padding stream's, is the
// next stream; lists without one are no stream. Nothing when the file is no
// AVI.
std::optional<Header> readHeader(const ReadAt &read);

// The first bytes (at most size) of the stream's first chunk that holds any;
// empty when none is found near the start of the chunks.
QByteArray firstChunk(const ReadAt &read, const Header &header, int stream, qint64 size);

} // namespace clip::avi
