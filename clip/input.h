// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening a file from outside for FFmpeg. The game's clips and its sound lie
// in a folder a parent may fill with anything: the name may be a folder, a
// named pipe nobody writes to, a device, a symbolic link that loops. The file
// is opened here, without waiting on whatever is behind the name, and read
// only when it is a regular file; FFmpeg then reads it through this handle
// and never opens a name itself.
//
// Threads: no Qt object; used by one thread at a time.

#include "clip/av_handle.h"
#include "toolkit/clip_module.h"

#include <QByteArray>

#include <utility>
#include <vector>

namespace clip {

using tk::clip::OpenResult;

class Input {
public:
    Input() = default;
    ~Input() { close(); }
    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    // Opens the file by the name the file system has for it, absolute or
    // relative to the current folder: NotFound when there is none, and
    // NotReadable for anything that cannot be read or is not a regular file.
    OpenResult open(const QByteArray &fileName);
    void close();
    // FFmpeg's reader of the open file, null while none is open. It stays the
    // input's: give it to a format context with AVFMT_FLAG_CUSTOM_IO.
    AVIOContext *io() const { return io_.get(); }
    // Asked before every read of FFmpeg's reader: once it answers non-zero,
    // reads fail. FFmpeg asks a format context's own callback only between
    // its steps, and some of its readers scan a file byte by byte within one.
    void setInterrupt(AVIOInterruptCB interrupt) { interrupt_ = interrupt; }

    // Up to size bytes at offset, read aside from FFmpeg's reader.
    QByteArray readAt(qint64 offset, qint64 size) const;
    // Bytes the file reads as if they stood at their offset.
    using Overlay = std::pair<qint64, QByteArray>;
    // A new reader from the file's start, for another format context, that
    // reads the file with those bytes in place.
    bool restart(std::vector<Overlay> overlays);

private:
    static int read(void *input, uint8_t *buffer, int size);
    static int64_t seek(void *input, int64_t offset, int whence);

    bool makeReader();

    int fd_ = -1;
    IO io_;
    qint64 position_ = 0; // where the reader's next read begins
    std::vector<Overlay> overlays_;
    AVIOInterruptCB interrupt_{nullptr, nullptr};
};

} // namespace clip
