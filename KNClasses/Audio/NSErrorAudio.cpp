/*
 * Builds a net::Error whose info dictionary carries the message; domain and code pass through
 * unchanged.
 */
#include "KNClasses/Audio/NSErrorAudio.h"

net::Error NSErrorAudio::errorWithDomain(std::string_view domain, int64_t code, std::string_view message) {
    base::Value info;
    info.set(std::string(net::kLocalizedDescriptionKey), base::Value(message));
    return net::Error(std::string(domain), code, std::move(info));
}
