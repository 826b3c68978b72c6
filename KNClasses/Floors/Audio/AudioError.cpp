/*
 * Builds the audio engine's failure statuses, one builder per domain, and turns a status into
 * text, falling back to the platform's wording when it has no message.
 */
#include "KNClasses/Floors/Audio/AudioError.h"

#include "platform/net/Error.h"

base::Status AudioError::player(int64_t code, std::string_view message) {
    return {kPlayerDomain, code, std::string(message)};
}

base::Status AudioError::recorder(int64_t code, std::string_view message) {
    return {kRecorderDomain, code, std::string(message)};
}

base::Status AudioError::streamer(int64_t code) {
    return {kStreamerDomain, code};
}

std::string AudioError::description(const base::Status& error) {
    return error.message().empty() ? net::Error(error.domain(), error.code()).localizedDescription() : error.message();
}
