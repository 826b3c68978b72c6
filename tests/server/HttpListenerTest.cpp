// A listener's workers are made as requests come: an idle listener holds only its listening thread, and up to
// its limit of requests are served at the same time. A listener bound before its routes are in place holds what
// arrives until then.
#include "server/HttpListener.h"
#include "tests/server/HttpClient.h"
#include "tests/server/RawConnection.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace servertest {
namespace {

// The threads serving a listener of that name ("si:<name>", its workers "si:<name>.w"); threads parked after
// earlier listeners' work are not among them.
size_t threadsServing(const std::string& name) {
    size_t count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string shown;
        std::getline(comm, shown);
        count += shown.starts_with("si:" + name) ? 1 : 0;
    }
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
    EXPECT_EQ(threadsServing("hold"), 0u);
    ASSERT_TRUE(listener.start("127.0.0.1", 0));
    EXPECT_EQ(threadsServing("hold"), 1u);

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

server::HttpListener::Routes answering(std::string body) {
    return [body](httplib::Server& s) {
        s.Get("/early", [body](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, "text/plain");
        });
    };
}

TEST(HttpListener, ARequestThatArrivesBeforeTheRoutesWaitsForThemAndIsAnswered) {
    server::HttpListener listener("held", answering("from the routes"), 2);
    ASSERT_TRUE(listener.bind("127.0.0.1", 0));
    ASSERT_GT(listener.port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/early";
    auto reply = std::async(std::launch::async, [url] { return HttpClient().get(url); });
    ASSERT_TRUE(listener.waitForHeldRequests(1, std::chrono::seconds(30)));

    ASSERT_TRUE(listener.serve());
    const HttpReply answered = reply.get();
    EXPECT_EQ(answered.status, 200);
    EXPECT_EQ(answered.body, "from the routes");
    // Later requests find the routes at once.
    EXPECT_EQ(HttpClient().get(url).body, "from the routes");
    listener.stop();
}

// Whether the listener has taken the connection from the client's port: its end is among this process's sockets.
bool taken(int listenerPort, int clientPort) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::stoi(entry.path().filename().string());
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localLength = sizeof local;
        socklen_t peerLength = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 && local.sin_family == AF_INET &&
            ntohs(local.sin_port) == listenerPort && ntohs(peer.sin_port) == clientPort)
            return true;
    }
    return false;
}

// httplib gives up on a connection whose first request has not come within its keep-alive wait; a client busy
// with other connections can write a request later than that, and would get nothing back.
TEST(HttpListener, AConnectionReachesAWorkerOnlyWithItsRequestSoALateRequestIsAnswered) {
    server::HttpListener listener("late", answering("answered"), 2);
    ASSERT_TRUE(listener.start("127.0.0.1", 0));
    RawConnection late(listener.port());
    ASSERT_TRUE(late.connected());
    // A request on a later connection is answered: the listener has taken what came before it, if anything.
    EXPECT_EQ(HttpClient().get("http://127.0.0.1:" + std::to_string(listener.port()) + "/early").body, "answered");
    EXPECT_FALSE(taken(listener.port(), late.localPort())) << "a connection with no request holds a worker";

    ASSERT_TRUE(late.send("GET /early HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    const auto reply = late.readUntil("answered");
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->starts_with("HTTP/1.1 200")) << *reply;
    listener.stop();
}

TEST(HttpListener, StoppedBeforeItsRoutesItEndsTheRequestsThatWaited) {
    server::HttpListener listener("held", answering("never"), 2);
    ASSERT_TRUE(listener.bind("127.0.0.1", 0));
    const int port = listener.port();
    auto reply = std::async(std::launch::async,
                            [port] { return HttpClient().get("http://127.0.0.1:" + std::to_string(port) + "/early"); });
    ASSERT_TRUE(listener.waitForHeldRequests(1, std::chrono::seconds(30)));

    listener.stop(); // returns: the waiting worker was let go and joined
    EXPECT_NE(reply.get().body, "never");
    EXPECT_FALSE(listener.serve());
    // The port is free again.
    server::HttpListener again("again", answering("again"), 2);
    EXPECT_TRUE(again.start("127.0.0.1", port));
}

} // namespace
} // namespace servertest
