/*
 * Serves the long poll through which a phone collects its pushes. The returned function registers
 * one GET handler on the server; the handler reads the token from the path, asks the queue for
 * what follows the given id, waiting if need be, and writes the result as JSON. The queue is held
 * by reference and must outlive the server's handlers.
 */
#include "server/PushHost.h"

#include "platform/base/Json.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace server {

HttpListener::Routes PushHost::routes(PushQueue& queue, std::function<void()> acknowledged) {
    return [&queue, acknowledged = std::move(acknowledged)](httplib::Server& server) {
        server.Get(R"(/push/([0-9a-f]{64}))", [&queue, acknowledged](const httplib::Request& request,
                                                                     httplib::Response& response) {
            const std::string token = request.matches[1];
            uint64_t after = 0;
            const std::string given = request.get_param_value("after");
            // Text that is no number leaves the value as it was: 0 here, which acknowledges
            // nothing below, and the full wait further down.
            std::from_chars(given.data(), given.data() + given.size(), after);
            int64_t seconds = kPollWait.count();
            if (const std::string wait = request.get_param_value("wait"); !wait.empty()) {
                std::from_chars(wait.data(), wait.data() + wait.size(), seconds);
            }
            // With the limit of 20 seconds, "wait=5" gives 5, "wait=60" gives 20 and "wait=-3"
            // gives 0.
            const auto wait = std::chrono::seconds(std::clamp<int64_t>(seconds, 0, kPollWait.count()));
            base::Array pushes;
            for (auto& push : queue.takeAfter(token, after, wait)) {
                pushes.push_back(base::Dictionary{{"id", base::Value(static_cast<int64_t>(push.id))},
                                                  {"payload", std::move(push.payload)}});
            }
            // What the phone acknowledged is gone from its mailbox: kept so, should the server start again.
            if (after != 0 && acknowledged) {
                acknowledged();
            }
            response.set_content(base::Json::write(base::Value(base::Dictionary{{"pushes", std::move(pushes)}})),
                                 "application/json");
        });
    };
}

} // namespace server
