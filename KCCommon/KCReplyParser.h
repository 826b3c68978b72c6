#pragma once
// How the request layers read an API reply: inflated when it is gzip (else taken as it came; one that would
// inflate past the cap is refused unread), read as UTF-8 text and parsed as JSON; a text that does not parse
// is tried once more from the raw bytes read as Mac Roman, with its texts then turned back into what the
// server sent.
//
// A text beginning with "[" is an array: the single calls take its first element as the result (an empty
// array gives an empty dictionary), the batch call keeps it whole. Any other text must be a JSON object.
//
// Not for: deciding what a result means (error codes, callbacks); each request layer does that.

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <span>

class KCReplyParser {
public:
    enum class Failure {
        Empty,    // no bytes at all
        NotUtf8,  // the (inflated) body is no UTF-8 text
        NotJson,  // neither as UTF-8 nor as Mac Roman
        TooLarge, // compressed, and inflating past NSDataExtension::kMaxInflatedSize
    };
    friend constexpr std::string_view statusDomain(Failure) { return "reply"; }
    using Result = base::Result<base::Value>;
    enum class Arrays { FirstElement, Whole };

    static Result parse(std::span<const uint8_t> reply, Arrays arrays);
};
