// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/input.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace clip {

namespace {

// The reader's buffer: FFmpeg's default size.
constexpr int bufferSize = 32 * 1024;

// Why the name could not be opened. A name that is there but leads nowhere
// (a link to itself, or to a file that has gone) cannot be read; only a name
// that is not there at all is not found.
OpenResult resultOf(const QByteArray &fileName, int error)
{
    struct stat link {};
    if (error == ENOENT && ::lstat(fileName.constData(), &link) == 0)
        return OpenResult::NotReadable;
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG ? OpenResult::NotFound
                                                                        : OpenResult::NotReadable;
}

} // namespace

OpenResult Input::open(const QByteArray &fileName)
{
    close();
    // Non-blocking, so that a named pipe or a device answers at once; a
    // regular file reads the same either way, and is read blocking after.
    const int fd = ::open(fileName.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return resultOf(fileName, errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return OpenResult::NotReadable;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        ::close(fd);
        return OpenResult::NotReadable;
    }
    fd_ = fd;
    if (!makeReader()) {
        close();
        return OpenResult::NotDecodable;
    }
    return OpenResult::Opened;
}

bool Input::makeReader()
{
    io_.reset();
    position_ = 0;
    auto *buffer = static_cast<unsigned char *>(av_malloc(bufferSize));
    io_.reset(buffer ? avio_alloc_context(buffer, bufferSize, 0, this, &Input::read, nullptr, &Input::seek) : nullptr);
    if (!io_)
        av_free(buffer);
    return bool(io_) && ::lseek(fd_, 0, SEEK_SET) == 0;
}

void Input::close()
{
    io_.reset();
    overlays_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

QByteArray Input::readAt(qint64 offset, qint64 size) const
{
    QByteArray bytes(qsizetype(qMax<qint64>(0, size)), '\0');
    const ssize_t got = fd_ < 0 ? -1 : ::pread(fd_, bytes.data(), size_t(bytes.size()), off_t(offset));
    bytes.truncate(got > 0 ? qsizetype(got) : 0);
    return bytes;
}

bool Input::restart(std::vector<Overlay> overlays)
{
    overlays_ = std::move(overlays);
    return fd_ >= 0 && makeReader();
}

int Input::read(void *input, uint8_t *buffer, int size)
{
    auto *self = static_cast<Input *>(input);
    if (self->interrupt_.callback && self->interrupt_.callback(self->interrupt_.opaque))
        return AVERROR_EXIT;
    for (;;) {
        const ssize_t got = ::read(self->fd_, buffer, size_t(size));
        if (got > 0) {
            const qint64 from = self->position_, to = from + got;
            for (const auto &[at, bytes] : self->overlays_) {
                const qint64 begin = qMax(from, at), end = qMin(to, at + bytes.size());
                if (begin < end)
                    std::memcpy(buffer + (begin - from), bytes.constData() + (begin - at), size_t(end - begin));
            }
            self->position_ = to;
            return int(got);
        }
        if (got == 0)
            return AVERROR_EOF;
        if (errno != EINTR)
            return AVERROR(errno);
    }
}

int64_t Input::seek(void *input, int64_t offset, int whence)
{
    auto *self = static_cast<Input *>(input);
    const int fd = self->fd_;
    if (whence & AVSEEK_SIZE) {
        // The size as it is now: a file that grows or shrinks while it plays
        // is read as far as it goes.
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
    }
    const off_t to = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    if (to < 0)
        return AVERROR(errno);
    self->position_ = to;
    return int64_t(to);
}

} // namespace clip
