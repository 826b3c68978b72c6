// A listener's workers are made as requests come: an idle listener holds only its listening thread, and up to
// its limit of requests are served at the same time.
#include "server/HttpListener.h"
#include "tests/server/HttpClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <vector>

namespace servertest {
namespace {

size_t threadsOfThisProcess() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

TEST(HttpListener, AnIdleListenerHoldsOneThreadAndServesUpToItsLimitAtOnce) {
    constexpr int kLimit = 3;
    std::mutex mutex;
    std::condition_variable changed;
    int inside = 0;
    bool released = false;
    server::HttpListener listener(
        "hold",
        [&](httplib::Server& s) {
            s.Get("/hold", [&](const httplib::Request&, httplib::Response& response) {
                std::unique_lock lock(mutex);
                ++inside;
                changed.notify_all();
                changed.wait(lock, [&] { return released; });
                response.set_content("ok", "text/plain");
            });
        },
        kLimit);
    const size_t before = threadsOfThisProcess();
    ASSERT_TRUE(listener.start("127.0.0.1", 0));
    EXPECT_EQ(threadsOfThisProcess(), before + 1);

    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/hold";
    std::vector<std::future<HttpReply>> replies;
    for (int i = 0; i < kLimit; ++i)
        replies.push_back(std::async(std::launch::async, [url] { return HttpClient().get(url); }));
    {
        std::unique_lock lock(mutex);
        // Real time only bounds a broken pool; the requests arrive at once.
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return inside == kLimit; }))
            << inside << " of " << kLimit << " requests served at once";
        released = true;
        changed.notify_all();
    }
    for (auto& reply : replies)
        EXPECT_EQ(reply.get().body, "ok");
    listener.stop();
}

} // namespace
} // namespace servertest
