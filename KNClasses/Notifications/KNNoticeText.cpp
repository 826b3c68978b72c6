/*
 * Reads loosely typed notice values as text and provides the serial queue for filing work.
 */
#include "KNClasses/Notifications/KNNoticeText.h"
#include "platform/base/NumberCast.h"

#include <cstdint>

namespace kn_notices {

std::string valueText(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (value.isInt64()) {
        return std::to_string(*value.asInt64());
    }
    if (value.isDouble()) {
        // Drops the fraction, so 3.9 gives "3"; a number too large for 64 bits is clamped.
        return std::to_string(base::saturatingCast<int64_t>(*value.asDouble()));
    }
    return {};
}

// Returns a reference into the argument, which has to outlive it. An empty array comes back as
// itself.
const base::Value& firstOf(const base::Value& value) {
    return value.isArray() && !value.asArray().empty() ? value.asArray().front() : value;
}

std::vector<std::string> idTexts(const base::Value& id) {
    std::vector<std::string> ids;
    // Wraps a single id so that one loop serves both shapes: [7, "a", null] gives "7" and "a".
    const base::Array one{id};
    for (const base::Value& each : id.isArray() ? id.asArray() : one) {
        if (auto text = valueText(each); !text.empty()) {
            ids.push_back(std::move(text));
        }
    }
    return ids;
}

const base::DispatchQueue& filingQueue() {
    static const base::DispatchQueue queue = base::DispatchQueue::createSerial("notices");
    return queue;
}

} // namespace kn_notices
