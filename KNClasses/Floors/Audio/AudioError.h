#pragma once
// Why the audio engine failed: a domain, a code and a message. Operations that can fail return
// AudioResult<T>; delegates hear the same error. Notices carry its domain, code and description.

#include "platform/base/Expected.h"

#include <cstdint>
#include <string>
#include <string_view>

struct AudioError {
    static constexpr std::string_view kPlayerDomain = "AudioPlayer";
    static constexpr std::string_view kRecorderDomain = "AudioRecorder";
    static constexpr std::string_view kStreamerDomain = "AudioStreamer";

    std::string domain;
    int64_t code = 0;
    std::string message; // empty for the streamer's codes

    static AudioError player(int64_t code, std::string_view message);
    static AudioError recorder(int64_t code, std::string_view message);
    static AudioError streamer(int64_t code);

    // The message, else the platform's generic text naming domain and code.
    std::string description() const;
};

template <class T = void> using AudioResult = base::Expected<T, AudioError>;
