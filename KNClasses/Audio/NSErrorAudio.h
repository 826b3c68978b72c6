#pragma once
// The errors of the audio engine and of chat media uploads: a domain, a code and the message under the
// localized-description key.

#include "platform/net/Error.h"

#include <string_view>

struct NSErrorAudio {
    static constexpr std::string_view kPlayerDomain = "AudioPlayer";
    static constexpr std::string_view kRecorderDomain = "AudioRecorder";
    static constexpr std::string_view kStreamerDomain = "AudioStreamer";

    static net::Error errorWithDomain(std::string_view domain, int64_t code, std::string_view message);
};
