#pragma once
// The push channel of the stand-in: where a phone, by its device token, takes the pushes that wait for it
// (PushQueue). A long poll: "GET /push/<token>?after=<id>" acknowledges what the phone took up to that id and
// answers the later pushes, at once when some wait, else as soon as one comes or after kPollWait ("wait=<s>"
// shortens it), as {"pushes": [{"id": n, "payload": {...}}, ...]}. A token that is not 64 lower-case hexadecimal digits
// gets 404.
//
// Not for: which member a token belongs to ("push/addToken" tells the queue).

#include "server/HttpListener.h"
#include "server/chat/PushQueue.h"

#include <chrono>
#include <functional>

namespace server {

struct PushHost {
    static constexpr std::chrono::seconds kPollWait{20};
    // `acknowledged` is called after a poll that acknowledged pushes (the state to be kept may have changed).
    static HttpListener::Routes routes(PushQueue& queue, std::function<void()> acknowledged);
};

} // namespace server
