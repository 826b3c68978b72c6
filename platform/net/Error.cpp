/*
 * Builds errors whose description lives in the details dictionary and is copied from there into
 * the base status's message.
 */
#include "platform/net/Error.h"

namespace net {

Error Error::urlError(URLErrorCode code, std::string_view url, std::string_view description) {
    base::Value info;
    info.set(std::string(kLocalizedDescriptionKey), base::Value(description));
    if (!url.empty()) {
        info.set(std::string(kErrorFailingURLStringKey), base::Value(url));
    }
    return Error(std::string(kURLErrorDomain), static_cast<int64_t>(code), std::move(info));
}

Error::Error(std::string_view domain, int64_t code, base::Value userInfo)
    : base::Status(domain, code), userInfo_(std::move(userInfo)) {
    // Reads the member, as the parameter has been moved from.
    if (auto text = userInfo_.find(kLocalizedDescriptionKey).asString()) {
        setMessage(std::string(*text));
    }
}

std::string Error::localizedDescription() const {
    if (auto text = userInfo_.find(kLocalizedDescriptionKey).asString(); text && !text->empty()) {
        return std::string(*text);
    }
    // Reached for a missing or empty description; a time-out then reads "(NSURLErrorDomain error
    // -1001.)".
    return "The operation couldn’t be completed. (" + domain() + " error " + std::to_string(code()) + ".)";
}

} // namespace net
