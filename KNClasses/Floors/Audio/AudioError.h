#pragma once
// Why the audio engine failed: a base::Status of the player's, the recorder's or the streamer's domain.
// Operations that can fail return AudioResult<T>; delegates hear the same status. Notices carry its domain, code
// and description.

#include "platform/base/Status.h"

#include <cstdint>
#include <string>
#include <string_view>

struct AudioError {
    static constexpr std::string_view kPlayerDomain = "AudioPlayer";
    static constexpr std::string_view kRecorderDomain = "AudioRecorder";
    static constexpr std::string_view kStreamerDomain = "AudioStreamer";

    static base::Status player(int64_t code, std::string_view message);
    static base::Status recorder(int64_t code, std::string_view message);
    // Without a message: the streamer's codes are described by the platform's generic text.
    static base::Status streamer(int64_t code);

    // The message, else the platform's generic text naming domain and code.
    static std::string description(const base::Status& error);
};

template <class T = void> using AudioResult = base::Result<T>;
