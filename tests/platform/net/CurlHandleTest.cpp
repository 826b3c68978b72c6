#include "platform/net/CurlHandle.h"
#include "platform/net/HostResolver.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A loopback server on a free port, stopped when the fixture goes away.
class LoopbackServer {
public:
    LoopbackServer() {
        server_.Get("/ip_json.php", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("Set-Cookie", "lang=zh; path=/");
            response.set_header("Set-Cookie", "PHPSESSID=abc123; path=/");
            response.set_content("203.0.113.7", "text/plain");
        });
        server_.Get("/moved", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/ip_json.php");
        });
        server_.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("not here", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        // The socket listens from bind on, so requests queue until the accept loop runs.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LoopbackServer() {
        while (!server_.is_running()) {
            std::this_thread::yield(); // stop() before the loop starts would be lost
        }
        server_.stop();
        thread_.join();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

TEST(CurlHandleTest, GetReturnsBodyStatusAndHeaders) {
    LoopbackServer server;
    const net::HttpResponse response = net::CurlHandle::get(server.url("/ip_json.php"), 5);
    EXPECT_TRUE(response.completed());
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.bodyText(), "203.0.113.7");
    EXPECT_EQ(response.header("content-type"), "text/plain");
    EXPECT_EQ(response.joinedHeader("SET-COOKIE"), "lang=zh; path=/, PHPSESSID=abc123; path=/");
    EXPECT_FALSE(response.header("X-None").has_value());

    const net::HttpResponse redirected = net::CurlHandle::get(server.url("/moved"), 5);
    EXPECT_EQ(redirected.status, 200);
    EXPECT_EQ(redirected.bodyText(), "203.0.113.7");
    EXPECT_FALSE(redirected.header("Location").has_value()) << "only the final response's headers are kept";

    const net::HttpResponse missing = net::CurlHandle::get(server.url("/missing"), 5);
    EXPECT_TRUE(missing.completed()) << "an HTTP error status is still a completed transfer";
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.bodyText(), "not here");
}

TEST(CurlHandleTest, FailedTransfersHaveNoStatus) {
    int closedPort = 0;
    {
        LoopbackServer server; // take a port, then free it again
        closedPort = std::stoi(server.url("").substr(std::string("http://127.0.0.1:").size()));
    }
    for (const std::string& url :
         {"http://127.0.0.1:" + std::to_string(closedPort) + "/", std::string("not a url"), std::string("")}) {
        const net::HttpResponse response = net::CurlHandle::get(url, 5);
        EXPECT_FALSE(response.completed()) << url;
        EXPECT_EQ(response.status, 0);
        EXPECT_FALSE(response.error.empty());
    }
}

TEST(HostResolverTest, ResolvesAndCanBeReplaced) {
    const auto loopback = net::HostResolver::resolveIPv4("127.0.0.1");
    ASSERT_TRUE(loopback.has_value());
    EXPECT_EQ(loopback->front(), "127.0.0.1");
    EXPECT_FALSE(net::HostResolver::resolveIPv4("no-such-host.invalid").has_value());

    net::HostResolver::setResolver([](std::string_view host) -> std::optional<std::vector<std::string>> {
        if (host == "diag.example") {
            return std::vector<std::string>{"10.0.0.1", "127.0.0.1"};
        }
        return std::nullopt;
    });
    EXPECT_EQ(net::HostResolver::resolveIPv4("diag.example"), (std::vector<std::string>{"10.0.0.1", "127.0.0.1"}));
    EXPECT_FALSE(net::HostResolver::resolveIPv4("127.0.0.1").has_value());
    net::HostResolver::setResolver({});
    EXPECT_TRUE(net::HostResolver::resolveIPv4("127.0.0.1").has_value());

    for (const std::string& address : net::HostResolver::localAddresses()) {
        EXPECT_NE(address, "127.0.0.1");
        EXPECT_NE(address, "::1");
    }
}

} // namespace
