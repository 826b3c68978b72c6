#include "platform/net/NetworkThread.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

// One exchange whose end is waited for on the thread that added it.
class Exchange : public net::MultiTransfer {
public:
    void done(int code) override {
        {
            std::lock_guard lock(mutex_);
            code_ = code;
            ended_ = true;
        }
        ended.notify_all();
    }
    // The libcurl result, or -1 when it has not ended within `seconds`.
    int waitForEnd(double seconds) {
        std::unique_lock lock(mutex_);
        return ended.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return ended_; }) ? code_ : -1;
    }

private:
    void bodyReceived(std::span<const uint8_t>) override {}
    std::condition_variable ended;
    std::mutex mutex_;
    bool ended_ = false;
    int code_ = 0;
};

// Transfers are added from several threads, each adding its next one the moment its last ended: a command then
// often meets the thread on its way into the poll. A command that does not wake it would wait for the hour-long
// idle poll, so every transfer must end within seconds.
TEST(NetworkThreadTest, TransfersAddedWhileTheThreadGoesToSleepAllRun) {
    httplib::Server server;
    server.Get("/ping", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("pong", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    net::UrlRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/ping";

    constexpr int kThreads = 4;
    constexpr int kEach = 50;
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> adders;
    for (int t = 0; t < kThreads; ++t) {
        adders.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                auto exchange = std::make_shared<Exchange>();
                exchange->configure(exchange->handle, request);
                net::NetworkThread::sharedInstance().add(exchange);
                if (exchange->waitForEnd(10) != 0) {
                    ++failures[t];
                    break;
                }
            }
        });
    }
    for (auto& adder : adders) {
        adder.join();
    }
    while (!server.is_running()) {
        std::this_thread::yield(); // stop() before the loop starts would be lost
    }
    server.stop();
    serving.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t << ": transfers that did not end, or failed";
    }
}

} // namespace
