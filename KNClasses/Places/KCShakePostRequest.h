#pragma once
// The shake service's calls: plain GETs to its own base address whose parameters are path segments (no API
// parameters, no signature, no session key), and how a reply body is read. A body is gunzipped when it can be
// and parsed as a JSON object from UTF-8, else read once more as Mac Roman; what reads in neither way is a reply
// without "rt" (a negative answer, never no answer at all); a reply holding "error_code" is an error, an empty
// body the error 1 "系统服务出错，请稍候重试(-1)".
//
// The paths and the decoding are pure (any thread); a request is made, sent and answered on the main run loop,
// and its operation's handlers hold it until its one answer.

#include "KCCommon/KCError.h"
#include "KCCommon/Netvane/NetvaneEngine.h"

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// A request made without a host and without headers of its own: it watches no reachability.
class KCShakePostRequest : public NetvaneEngine {
public:
    using Completion = std::function<void(const base::Value& reply)>;
    using ErrorBlock = std::function<void(const KCError& error)>;

    static std::shared_ptr<KCShakePostRequest> simpleRequest() { return std::make_shared<KCShakePostRequest>(); }
    void setOnCompletion(Completion block) { onCompletion_ = std::move(block); }
    void setOnError(ErrorBlock block) { onError_ = std::move(block); }
    // GET "<shake host>/<path>"; the query is not sent (the service reads path segments only).
    void sendQuery(const std::optional<base::Dictionary>& query, std::string_view path);
    void cancelRequest();
    const std::shared_ptr<NetvaneOperation>& operation() const { return operation_; }

    // "shake/<ticket>/<uid>/<milliseconds as %g>/poi/<longitude %f>/<latitude %f>".
    static std::string shakePath(std::string_view ticket, int64_t userId, double milliseconds, double longitude,
                                 double latitude);
    static std::string matchPath(int64_t userId);
    static std::string addFriendPath(int64_t userId, int64_t friendId);
    static std::string addResultPath(int64_t userId, int64_t friendId);

    // The dictionary a body reads as (empty when it reads in neither way), or the error 1 for an empty body. A
    // reply holding "error_code" reads whole: the request hands it to onError as the error's userInfo.
    static base::Result<base::Value> decode(std::span<const uint8_t> body);

private:
    void deliver(const base::Result<base::Value>& read);
    void fail(const KCError& error);

    std::shared_ptr<NetvaneOperation> operation_;
    Completion onCompletion_;
    ErrorBlock onError_;
};
