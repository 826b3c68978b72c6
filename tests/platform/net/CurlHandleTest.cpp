/*
 * Runs blocking transfers and host lookups against a real HTTP server on the loopback interface,
 * so that headers, redirects, bodies and cookies are checked as they cross a socket. The server's
 * echo route turns what arrived into one line of text, which send() hands back for comparison with
 * a literal. A transfer goes in a set order: configure() puts the request on the handle, then
 * perform() runs it and feeds the body to the collector. The cookie store and the resolver are
 * shared by the whole process, so tests that change them put them back before they end.
 */
#include "platform/net/CurlHandle.h"
#include "platform/net/CookieStore.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/HostResolver.h"

#include <curl/curl.h>
#include <httplib.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// A loopback server on a free port, stopped when the fixture goes away.
class LoopbackServer {
public:
    LoopbackServer() {
        // Two headers of one name are kept as two lines here, which lets the tests check both how
        // repeated headers are joined and how several cookies are stored from one reply.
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
        // What arrived: method, Content-Length (or "none"), body and Cookie header.
        auto echo = [](const httplib::Request& request, httplib::Response& response) {
            // An absent header and a length of zero must read differently: a POST without a body
            // gives "0", a GET gives "none".
            const std::string length =
                request.has_header("Content-Length") ? request.get_header_value("Content-Length") : "none";
            response.set_content(request.method + " " + length + " [" + request.body + "] " +
                                     request.get_header_value("Cookie"),
                                 "text/plain");
        };
        server_.Get("/echo", echo);
        // Redirects to the same server under its other name, so the host changes while the
        // listener stays the same. port_ is read when a request comes in, since it is still 0 when
        // this handler is registered.
        server_.Get("/elsewhere", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("http://localhost:" + std::to_string(port_) + "/echo");
        });
        server_.Post("/echo", echo);
        server_.Put("/echo", echo);
        server_.Delete("/echo", echo);
        // Binding here, before the thread starts, means port_ is set by the time a handler or
        // url() reads it.
        port_ = server_.bind_to_any_port("127.0.0.1");
        // The socket listens from bind on, so requests queue until the accept loop runs.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LoopbackServer() {
        while (!server_.is_running()) {
            std::this_thread::yield(); // stop() before the loop starts would be lost
        }
        // stop() makes listen_after_bind() return, which lets the join finish; destroying a thread
        // that is still joinable would end the process.
        server_.stop();
        thread_.join();
    }
    // The path is appended as it stands, so it brings its own leading slash; an empty one gives
    // just scheme, address and port.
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
    // The lookup ignores case, and the two values are joined with a comma in the order the server
    // sent them.
    EXPECT_EQ(response.joinedHeader("SET-COOKIE"), "lang=zh; path=/, PHPSESSID=abc123; path=/");
    EXPECT_FALSE(response.header("X-None").has_value());

    // The redirect is followed within the one call, so status and body are those of the second
    // reply.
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
    // The explicit std::string around the literals gives the braced list a single element type,
    // which the loop needs to deduce it.
    for (const std::string& url :
         {"http://127.0.0.1:" + std::to_string(closedPort) + "/", std::string("not a url"), std::string("")}) {
        const net::HttpResponse response = net::CurlHandle::get(url, 5);
        EXPECT_FALSE(response.completed()) << url;
        EXPECT_EQ(response.status, 0);
        EXPECT_FALSE(response.error.empty());
    }
}

// The body collected whole.
class Collector : public net::CurlTransfer {
public:
    std::string body;

private:
    // A body may arrive in several chunks, so each is appended rather than assigned.
    void bodyReceived(std::span<const uint8_t> chunk) override { body.append(chunk.begin(), chunk.end()); }
};

// Runs one request to its end on the calling thread. A failure comes back as text too, so a
// mismatch in the caller's comparison shows the reason. The collector is new for each call, so no
// body runs into the next, and it has to live until perform() returns because it receives the
// chunks meanwhile.
std::string send(net::CurlHandle& handle, const net::UrlRequest& request) {
    Collector collector;
    collector.configure(handle, request);
    const int result = handle.perform();
    return result == 0 ? collector.body
                       : "failed: " + net::CurlTransfer::errorForResult(result, request.url).localizedDescription();
}

TEST(CurlTransferTest, BodiesGoWithTheMethodsThatTakeThem) {
    struct Case {
        std::string method;
        std::optional<std::string> body;
        std::string arrived;
    };
    LoopbackServer server;
    net::CurlHandle handle; // one handle for all: each transfer starts from a clean slate
    // Expected text follows the echo route: method, length, body in brackets, then cookies.
    // {"POST", "a=1"} gives "POST 3 [a=1] ", whose trailing space stands before an empty cookie
    // list. The order helps as well: DELETE follows a PUT with a body, so a body left on the
    // handle would show.
    for (const Case& test : {Case{"POST", "a=1", "POST 3 [a=1] "}, Case{"POST", std::nullopt, "POST 0 [] "},
                             Case{"POST", "", "POST 0 [] "}, Case{"PUT", "x", "PUT 1 [x] "},
                             Case{"DELETE", std::nullopt, "DELETE none [] "}, Case{"GET", "ignored", "GET none [] "}}) {
        net::UrlRequest request;
        request.url = server.url("/echo");
        request.httpMethod = test.method;
        // Without a value the request's body stays unset, which is a different input from an empty
        // one; for POST both must arrive with length 0.
        if (test.body) {
            request.body = base::Bytes(test.body->begin(), test.body->end());
        }
        EXPECT_EQ(send(handle, request), test.arrived) << test.method << " " << test.body.value_or("(none)");
    }
}

// A reused handle goes back to the idle ones with nothing of its last owner set on it, and serves the next.
TEST(CurlTransferTest, AReusedHandleComesBackClearedForItsNextOwner) {
    LoopbackServer server;
    net::UrlRequest request;
    request.url = server.url("/echo");
    request.httpMethod = "POST";
    request.body = base::Bytes{'a', '=', '1'};
    CURL* raw = nullptr;
    {
        // The inner scope ends this owner's use, which is what makes the handle available to the
        // next one.
        net::CurlHandle first(net::CurlHandle::kReused);
        ASSERT_TRUE(first.valid());
        raw = first.raw();
        EXPECT_EQ(send(first, request), "POST 3 [a=1] ");
    }
    net::CurlHandle next(net::CurlHandle::kReused);
    EXPECT_EQ(next.raw(), raw) << "the idle handle is taken again";
    // Performed without configure() on purpose: libcurl reports this code when no URL is set,
    // whereas a leftover URL would let the transfer run.
    EXPECT_EQ(next.perform(), CURLE_URL_MALFORMAT) << "no URL of the last owner's is left on it";
    request.httpMethod = "GET";
    request.body.reset();
    // Going from a POST with a body to a plain GET shows that the method and the body were cleared
    // too.
    EXPECT_EQ(send(next, request), "GET none [] ");
}

TEST(CurlTransferTest, RequestsCarryTheStoredCookiesOfTheirHost) {
    LoopbackServer server;
    auto& cookies = net::CookieStore::sharedInstance();
    cookies.setCookie({.name = "sid", .value = "abc", .domain = "127.0.0.1"});
    // Belongs to another domain, so it must be missing from each request below.
    cookies.setCookie({.name = "t", .value = "elsewhere", .domain = ".example.com"});
    net::CurlHandle handle;
    net::UrlRequest request;
    request.url = server.url("/echo");
    EXPECT_EQ(send(handle, request), "GET none [] sid=abc");
    EXPECT_EQ(net::CurlHandle::get(server.url("/echo"), 5).bodyText(), "GET none [] sid=abc");
    // sid=abc is still in the store at this point, so the expected text shows the header replacing
    // the stored cookie, not joining it.
    request.headers = {{"Cookie", "mine=1"}};
    EXPECT_EQ(send(handle, request), "GET none [] mine=1") << "a request's own cookies stand alone";
    request.headers.clear();
    request.url = server.url("/elsewhere");
    EXPECT_EQ(send(handle, request), "GET none [] ") << "another host reached by a redirect gets no cookie";
    request.url = server.url("/echo");
    cookies.deleteAllCookies();
    EXPECT_EQ(send(handle, request), "GET none [] ") << "no cookie left over from the last transfer";

    // What a server sets goes along from then on.
    request.url = server.url("/ip_json.php");
    // The body does not matter here; the call is made for the two Set-Cookie headers, which end up
    // in the shared store.
    send(handle, request);
    request.url = server.url("/echo");
    // Just the name and value pairs are sent back, without "path=/", in the order they were set.
    EXPECT_EQ(send(handle, request), "GET none [] lang=zh; PHPSESSID=abc123");
    // The store outlives this test, so its cookies would otherwise go along with later requests to
    // the same address.
    cookies.deleteAllCookies();
}

TEST(HostResolverTest, ResolvesAndCanBeReplaced) {
    const auto loopback = net::HostResolver::resolveIPv4("127.0.0.1");
    ASSERT_TRUE(loopback.has_value());
    EXPECT_EQ(loopback->front(), "127.0.0.1");
    // The .invalid ending is reserved and never names a real host, so the lookup has to fail.
    EXPECT_FALSE(net::HostResolver::resolveIPv4("no-such-host.invalid").has_value());

    net::HostResolver::setResolver([](std::string_view host) -> std::optional<std::vector<std::string>> {
        if (host == "diag.example") {
            return std::vector<std::string>{"10.0.0.1", "127.0.0.1"};
        }
        return std::nullopt;
    });
    EXPECT_EQ(net::HostResolver::resolveIPv4("diag.example"), (std::vector<std::string>{"10.0.0.1", "127.0.0.1"}));
    EXPECT_FALSE(net::HostResolver::resolveIPv4("127.0.0.1").has_value());
    // An empty function brings the built-in lookup back; without this the replacement would stay
    // for the rest of the process.
    net::HostResolver::setResolver({});
    EXPECT_TRUE(net::HostResolver::resolveIPv4("127.0.0.1").has_value());

    // An empty list passes as well, so the test also holds on a machine with no network.
    for (const std::string& address : net::HostResolver::localAddresses()) {
        EXPECT_NE(address, "127.0.0.1");
        EXPECT_NE(address, "::1");
    }
}

} // namespace
