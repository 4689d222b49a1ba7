// SPDX-License-Identifier: GPL-3.0-or-later
#include "clip/sound_sink.h"

#if VELK_PULSE
#include "clip/pulse_sink.h"
#else
#include "clip/qt_sink.h"
#endif

namespace clip {

// Hands the caller a device it owns; VELK_PULSE decides at compile time which backend makes it.
std::unique_ptr<SoundDevice> makeSoundDevice()
{
#if VELK_PULSE
    return makePulseSoundDevice();
#else
    return makeQtSoundDevice();
#endif
}

} // namespace clip
