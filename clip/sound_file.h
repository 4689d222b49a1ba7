// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A whole sound file decoded into memory, for the ghost's sound. Runs on the
// caller's thread (the sound player's decoding thread); reading and decoding
// are bounded in time and in length, so a crafted file costs at most those
// bounds.

#include "clip/budget.h"

#include <QByteArray>

#include <atomic>
#include <optional>

namespace clip {

// How long opening and decoding may take in all.
inline constexpr int soundDecodeLimitMs = 2000;

// The samples of the WAV file at path (the name as the file system has it),
// in Pcm's format; nothing when it has no sound that can be played: not a
// WAV, no samples, or a rate or channel count out of the module's bounds
// (clip/sound_limits.h). Once
// abandoned (set by another thread) turns true, it stops soon with nothing.
std::optional<QByteArray> decodeSoundFile(const QByteArray &path, const std::atomic<bool> *abandoned = nullptr);

} // namespace clip
