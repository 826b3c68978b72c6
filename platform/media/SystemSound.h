#pragma once
// Short system sounds and vibration. A sound id is made from a WAV resource; playing it is logged
// ("sound 4097 sub.wav", "vibrate") and, when mixing is on, the sound plays through an output queue like any
// other audio. Main thread only.

#include "platform/device/StandInLog.h"

#include <cstdint>
#include <filesystem>

namespace media {

class SystemSound {
public:
    static constexpr uint32_t kVibrate = 4095;

    static device::StandInLog& log();
    // 0 when the file is not a readable WAV.
    static uint32_t create(const std::filesystem::path& file);
    static void dispose(uint32_t soundId);
    // kVibrate vibrates; an unknown id does nothing.
    static void play(uint32_t soundId);
    // A sound with vibration where the device has it.
    static void playAlert(uint32_t soundId);
    static void setMixIntoOutput(bool mix);
    static void reset();
};

} // namespace media
