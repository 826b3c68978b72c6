#include "KNClasses/Floors/Audio/AudioError.h"

#include "platform/net/Error.h"

AudioError AudioError::player(int64_t code, std::string_view message) {
    return {std::string(kPlayerDomain), code, std::string(message)};
}

AudioError AudioError::recorder(int64_t code, std::string_view message) {
    return {std::string(kRecorderDomain), code, std::string(message)};
}

AudioError AudioError::streamer(int64_t code) {
    return {std::string(kStreamerDomain), code, {}};
}

std::string AudioError::description() const {
    return message.empty() ? net::Error(domain, code).localizedDescription() : message;
}
