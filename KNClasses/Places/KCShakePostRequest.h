#pragma once
// The shake service's calls: plain GETs to its own base address whose parameters are path segments (no API
// parameters, no signature, no session key), and how a reply body is read. A body is gunzipped when it can be
// and parsed as a JSON object from UTF-8, else read once more as Mac Roman; what reads in neither way is a reply
// without "rt" (a negative answer, never no answer at all); a reply holding "error_code" is an error, an empty
// body the error 1 "系统服务出错，请稍候重试(-1)".
//
// Any thread: nothing is shared.

#include "KCCommon/KCError.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

struct KCShakeReply {
    // The decoded reply; an empty dictionary when nothing could be read.
    base::Value reply;
    std::optional<KCError> error;
};

class KCShakePostRequest {
public:
    // "shake/<ticket>/<uid>/<milliseconds as %g>/poi/<longitude %f>/<latitude %f>".
    static std::string shakePath(std::string_view ticket, int64_t userId, double milliseconds, double longitude,
                                 double latitude);
    static std::string matchPath(int64_t userId);
    static std::string addFriendPath(int64_t userId, int64_t friendId);
    static std::string addResultPath(int64_t userId, int64_t friendId);

    static KCShakeReply decode(std::span<const uint8_t> body);
};
