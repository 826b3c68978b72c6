/*
 * Runs net::UrlConnection against a real HTTP server on the loopback interface and checks the
 * order of the events it hands out, its state and its error codes. A test builds a connection from
 * a request and the handlers of a Recorder, starts it, and turns the run loop until the recorder
 * has seen an end. The server answers on its own threads, and a gate guarded by a mutex lets the
 * test thread hold back part of a body. The time-out is reached by moving the fixture's clock with
 * advanceBy, not by waiting.
 */
#include "platform/net/UrlConnection.h"

#include "tests/support/RunLoopFixture.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A loopback server whose "/slow" body waits, half sent, until the test opens the gate.
class GatedServer {
public:
    // The routes are registered before the listening thread starts, so no request can meet a
    // half-filled table.
    GatedServer() {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("hello, streaming world", "text/plain");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("not here", "text/plain");
        });
        // The provider is called again with a growing offset until all 8000 bytes are written. The
        // call at offset 0 sends the 4000 'a' bytes and returns; the call at offset 4000 blocks on
        // the gate, then sends the 4000 'b' bytes.
        server_.Get("/slow", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(kSlowBody.size(), "application/octet-stream",
                                          [this](size_t offset, size_t, httplib::DataSink& sink) {
                                              const size_t half = kSlowBody.size() / 2;
                                              if (offset < half) {
                                                  sink.write(kSlowBody.data(), half);
                                                  return true;
                                              }
                                              // False makes httplib abandon the body. That happens
                                              // when the server is being destroyed with the gate
                                              // still shut, and it frees the thread that would
                                              // otherwise block for good.
                                              if (!waitForGate()) {
                                                  return false;
                                              }
                                              sink.write(kSlowBody.data() + half, kSlowBody.size() - half);
                                              return true;
                                          });
        });
        // The length of 4 is known up front, so the head goes out with it while the provider is
        // still waiting. A client therefore sees a complete head and no body until the gate opens.
        server_.Get("/gated", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(4, "application/octet-stream",
                                          [this](size_t, size_t, httplib::DataSink& sink) {
                                              if (!waitForGate()) {
                                                  return false;
                                              }
                                              sink.write("body", 4);
                                              return true;
                                          });
        });
        server_.Get("/moved",
                    [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/hello"); });
        // Promises 100 bytes, sends 50, then gives up on the next call, so the client loses the
        // connection in the middle of a body whose length it knows.
        server_.Get("/truncated", [](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(100, "application/octet-stream",
                                          [](size_t offset, size_t, httplib::DataSink& sink) {
                                              if (offset == 0) {
                                                  // The temporary string lives until the end of this
                                                  // statement, which covers the write that reads from
                                                  // it.
                                                  sink.write(std::string(50, 'x').data(), 50);
                                              }
                                              return false;
                                          });
        });
        server_.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(request.method + " " + request.body, "text/plain");
        });
        // One request per connection, so that stopping never waits out a kept-alive connection.
        server_.set_keep_alive_max_count(1);
        // Binding happens here rather than on the thread, so port_ is set before url() can be
        // called.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    // The order matters. Waiting handlers are released first, since a worker blocked on the gate
    // would keep the server from finishing. Then the loop waits until the server runs, because a
    // stop() that came before that could be lost and leave join() waiting. The join comes last, as
    // the thread uses server_ through the captured pointer.
    ~GatedServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        while (!server_.is_running()) {
            std::this_thread::yield();
        }
        server_.stop();
        thread_.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // The gate is never shut again: after this call later requests for "/slow" and "/gated" run
    // through without waiting.
    void openGate() {
        {
            // Changing the flag under the mutex keeps a waiter from missing the wake-up between
            // testing its condition and going to sleep.
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

    inline static const std::string kSlowBody = std::string(4000, 'a') + std::string(4000, 'b');

private:
    // Called on a server thread. The result tells the two wake-up reasons apart: true means the
    // gate is open and the rest may be sent, false means only that the server is shutting down.
    bool waitForGate() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_ || stopping_; });
        return open_;
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    // Guards open_ and stopping_, which the test thread sets and the server threads read.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    bool stopping_ = false;
};

// What a connection told its handlers, in order.
struct Recorder {
    std::vector<std::string> events;
    std::optional<net::UrlResponse> response;
    std::string body;
    std::optional<net::Error> error;

    // The handlers hold a pointer to this recorder, so it must stay where it is and outlive any
    // delivery by the connection that was given them.
    net::UrlConnection::Handlers handlers() {
        return {.response =
                    [this](const net::UrlResponse& head) {
                        events.push_back("response");
                        response = head;
                    },
                .data =
                    [this](std::span<const uint8_t> chunk) {
                        // How many chunks a body is split into depends on the network, so a run of
                        // chunks counts as one "data". A body in three pieces still gives
                        // "response", "data", "finish", and the tests can compare whole lists.
                        if (events.empty() || events.back() != "data") {
                            events.push_back("data");
                        }
                        body.append(chunk.begin(), chunk.end());
                    },
                .finish = [this] { events.push_back("finish"); },
                .failure =
                    [this](const net::Error& failure) {
                        events.push_back("failure");
                        error = failure;
                    }};
    }
    // Looks only at the last event, so anything recorded after "finish" or "failure" would make
    // this false again.
    bool ended() const { return !events.empty() && (events.back() == "finish" || events.back() == "failure"); }
};

net::UrlRequest get(std::string url, double timeout = 60) {
    net::UrlRequest request;
    request.url = std::move(url);
    request.timeoutInterval = timeout;
    return request;
}

class UrlConnectionTest : public testsupport::RunLoopFixture {
protected:
    // Both members outlive the connections, which are locals of the test bodies, so the handlers'
    // pointer to the recorder stays good.
    GatedServer server;
    Recorder recorder;
};

TEST_F(UrlConnectionTest, StreamsHeadBodyAndEndInOrder) {
    auto connection = net::UrlConnection::create(get(server.url("/hello")), recorder.handlers());
    connection->start();
    ASSERT_TRUE(runUntil([&] { return recorder.ended(); }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"response", "data", "finish"}));
    EXPECT_EQ(recorder.body, "hello, streaming world");
    EXPECT_EQ(recorder.response->status, 200);
    // "hello, streaming world" is 22 bytes long, and the length is already known from the head.
    EXPECT_EQ(recorder.response->expectedContentLength, 22);
    EXPECT_EQ(recorder.response->header("content-type"), "text/plain");
    EXPECT_EQ(connection->state(), net::UrlConnection::State::Finished);
}

TEST_F(UrlConnectionTest, TheHeadArrivesBeforeAnyByteOfTheBody) {
    auto connection = net::UrlConnection::create(get(server.url("/gated")), recorder.handlers());
    connection->start();
    // Stopping at the first event is no race: the server cannot write a body byte while the gate
    // is shut, so the list can hold nothing but "response".
    ASSERT_TRUE(runUntil([&] { return !recorder.events.empty(); }));
    EXPECT_EQ(recorder.events, std::vector<std::string>{"response"});
    EXPECT_EQ(recorder.response->expectedContentLength, 4);
    server.openGate();
    ASSERT_TRUE(runUntil([&] { return recorder.ended(); }));
    EXPECT_EQ(recorder.body, "body");

    // The redirect is followed without being reported. Its own answer adds no event, and the
    // single response carries the status and the URL of the final "/hello".
    Recorder redirected;
    auto moved = net::UrlConnection::create(get(server.url("/moved")), redirected.handlers());
    moved->start();
    ASSERT_TRUE(runUntil([&] { return redirected.ended(); }));
    EXPECT_EQ(redirected.events, (std::vector<std::string>{"response", "data", "finish"}));
    EXPECT_EQ(redirected.response->status, 200);
    EXPECT_EQ(redirected.response->url, server.url("/hello"));
    EXPECT_EQ(redirected.body, "hello, streaming world");
}

TEST_F(UrlConnectionTest, ErrorStatusIsAResponseNotAFailure) {
    auto connection = net::UrlConnection::create(get(server.url("/missing")), recorder.handlers());
    connection->start();
    ASSERT_TRUE(runUntil([&] { return recorder.ended(); }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"response", "data", "finish"}));
    // The 404 is delivered like any other head, with its body and a "finish" after it; judging the
    // status is left to the caller.
    EXPECT_EQ(recorder.response->status, 404);
}

TEST_F(UrlConnectionTest, PostSendsTheBody) {
    const std::string text = "a=1&b=2";
    auto connection = net::UrlConnection::create(
        [&] {
            net::UrlRequest request = get(server.url("/echo"));
            request.httpMethod = "POST";
            request.body = base::Bytes(text.begin(), text.end());
            return request;
        }(),
        recorder.handlers());
    connection->start();
    ASSERT_TRUE(runUntil([&] { return recorder.ended(); }));
    // The server echoes the method and the body it received, so one string checks both.
    EXPECT_EQ(recorder.body, "POST a=1&b=2");
}

TEST_F(UrlConnectionTest, TransportFailuresCarryUrlErrorCodes) {
    struct Case {
        std::string url;
        net::URLErrorCode code;
    };
    // A port held bound without listening: nobody answers there, and no other program can take it meanwhile (a
    // port let go could be another test's server by the time the connection is made).
    struct HeldPort {
        int fd;
        // A destructor does the closing, so the descriptor is also released when a failed ASSERT
        // leaves the test early.
        ~HeldPort() { ::close(fd); }
    } const held{::socket(AF_INET, SOCK_STREAM, 0)};
    ASSERT_GE(held.fd, 0);
    // The zeroed port asks the system to pick a free one; getsockname then reads back which it
    // was, in network byte order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(held.fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(held.fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/hello";
    // The cases fail at different points: within the body, on connecting, and on the scheme. The
    // truncated one may report a head and data first, so only the last event is compared.
    for (const Case& test : {Case{server.url("/truncated"), net::URLErrorCode::NetworkConnectionLost},
                             Case{refused, net::URLErrorCode::CannotConnectToHost},
                             Case{"notascheme://x", net::URLErrorCode::UnsupportedURL}}) {
        // Each case needs a fresh recorder, because a used one would already count as ended and
        // the wait would return at once.
        Recorder failing;
        auto connection = net::UrlConnection::create(get(test.url), failing.handlers());
        connection->start();
        ASSERT_TRUE(runUntil([&] { return failing.ended(); })) << test.url;
        EXPECT_EQ(failing.events.back(), "failure") << test.url;
        EXPECT_TRUE(failing.error->isURLError(test.code)) << test.url << " " << failing.error->code();
    }
}

TEST_F(UrlConnectionTest, DefaultModeWaitsWhileTrackingAndCommonDoesNot) {
    Recorder common;
    // Set before either connection starts, so no event of the Default one can slip through.
    loop().setMode(base::RunLoopMode::Tracking);
    auto low = net::UrlConnection::create(get(server.url("/hello")), recorder.handlers());
    auto normal = net::UrlConnection::create(get(server.url("/hello")), common.handlers());
    low->start(base::RunLoopMode::Default);
    normal->start(base::RunLoopMode::Common);
    ASSERT_TRUE(runUntil([&] { return common.ended(); }));
    // The low-priority transfer ends on the network thread; its events wait for the mode.
    ASSERT_TRUE(runUntil([&] { return low->transferEnded(); }));
    // Lets the loop deliver all it can in Tracking mode. With the transfer known to be over, an
    // empty list then means the events are held back, not that they are late.
    runUntilIdle();
    EXPECT_TRUE(recorder.events.empty());
    // The state follows the delivery of events, not the network: it stays Running until the loop
    // has handed over the end.
    EXPECT_EQ(low->state(), net::UrlConnection::State::Running);
    // Going back to Default releases the held events, still in their order.
    loop().setMode(base::RunLoopMode::Default);
    ASSERT_TRUE(runUntil([&] { return recorder.ended(); }));
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"response", "data", "finish"}));
}

TEST_F(UrlConnectionTest, StalledBodyTimesOutOnTheClock) {
    auto connection = net::UrlConnection::create(get(server.url("/slow"), 15), recorder.handlers());
    connection->start();
    // The clock is not advanced before the first 4000 bytes are in, so the 15 seconds are measured
    // from a known point: 14.9 is just short of them, and 0.2 more makes 15.1.
    ASSERT_TRUE(runUntil([&] { return recorder.body.size() == GatedServer::kSlowBody.size() / 2; }));
    advanceBy(14.9);
    EXPECT_FALSE(recorder.ended());
    advanceBy(0.2);
    // Checked without turning the loop any further, since advancing the clock past the limit must
    // deliver the failure by itself.
    ASSERT_TRUE(recorder.ended());
    EXPECT_TRUE(recorder.error->isURLError(net::URLErrorCode::TimedOut));
    // Lets the server send the second half to a connection that has already failed; the event list
    // must not grow.
    server.openGate();
    runUntilIdle();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"response", "data", "failure"}))
        << "nothing arrives after the time-out";
}

TEST_F(UrlConnectionTest, CancelAndReleaseStopEveryHandler) {
    auto connection = net::UrlConnection::create(get(server.url("/slow")), recorder.handlers());
    connection->start();
    ASSERT_TRUE(runUntil([&] { return !recorder.body.empty(); }));
    connection->cancel();
    // Taken right after the cancel. Once the gate opens the server can complete the body, and a
    // connection still delivering would add "finish" to this list.
    const auto seen = recorder.events;
    server.openGate();

    Recorder dropped;
    auto released = net::UrlConnection::create(get(server.url("/slow")), dropped.handlers());
    released->start();
    // Gives up the test's only reference straight after the start. Releasing a connection has to
    // silence its handlers just as cancel() does.
    released.reset();

    runUntilIdle();
    EXPECT_EQ(recorder.events, seen);
    EXPECT_EQ(connection->state(), net::UrlConnection::State::Cancelled);
    EXPECT_TRUE(dropped.events.empty());
}

} // namespace
