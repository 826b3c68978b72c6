// The stand-in's HTTPS hosts: served under the authority made at their start, and the other-name variant
// refused by a verifying client.

#include "server/TlsHosts.h"
#include "server/StandInServer.h"
#include "tests/server/HttpClient.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

namespace {

// A verifying GET that trusts only `caPem`; without one, a GET that takes any certificate.
servertest::HttpReply tlsHostsGet(const std::string& url, const std::string& caPem) {
    servertest::HttpClient client;
    return caPem.empty() ? client.getUnverified(url) : client.getTrusting(url, caPem);
}

TEST(TlsHostsTest, HostsBoundBeforeTheStandInServesAnswerOnceItDoes) {
    server::StandInServer standIn;
    ASSERT_TRUE(standIn.listen());
    auto& tls = standIn.tls();
    ASSERT_TRUE(tls.bind());
    const std::string url = tls.baseUrl(server::TlsHosts::Host::Web) + "/oauth/login_success.html";
    // The first handshake comes before anything made the authority: it makes the certificate itself.
    auto unverified = std::async(std::launch::async, [url] { return tlsHostsGet(url, ""); });
    ASSERT_TRUE(tls.waitForHeldRequests(server::TlsHosts::Host::Web, 1, std::chrono::seconds(20)));
    auto page = std::async(std::launch::async, [url, ca = tls.authority().caPem()] { return tlsHostsGet(url, ca); });

    ASSERT_TRUE(standIn.serve());
    for (auto* reply : {&unverified, &page}) {
        const servertest::HttpReply answered = reply->get();
        EXPECT_EQ(answered.code, CURLE_OK);
        EXPECT_EQ(answered.status, 200);
    }
}

// The program holds the web host's port (bound, not listening, the address reused) until the host listens.
TEST(TlsHostsTest, TheWebHostListensOnAPortHeldForItUntilThen) {
    const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(held, 0);
    const int yes = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::setsockopt(held, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes), 0);
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);

    server::StandInServer standIn;
    ASSERT_TRUE(standIn.listen());
    auto& tls = standIn.tls();
    ASSERT_TRUE(tls.bind(port));
    ::close(held);
    ASSERT_TRUE(standIn.serve());
    EXPECT_EQ(tls.port(server::TlsHosts::Host::Web), port);
    const auto page = tlsHostsGet("https://127.0.0.1:" + std::to_string(port) + "/oauth/login_success.html",
                                  tls.authority().caPem());
    EXPECT_EQ(page.code, CURLE_OK);
    EXPECT_EQ(page.status, 200);
}

TEST(TlsHostsTest, WebAndImageHostsAnswerOverTlsAndTheOtherNameIsRefused) {
    server::StandInServer standIn;
    ASSERT_TRUE(standIn.start());
    auto& tls = standIn.tls();
    ASSERT_TRUE(tls.start());
    ASSERT_TRUE(tls.authority().valid());
    const std::string ca = tls.authority().caPem();
    ASSERT_EQ(ca.rfind("-----BEGIN CERTIFICATE-----", 0), 0u);

    const auto page = tlsHostsGet(tls.baseUrl(server::TlsHosts::Host::Web) + "/oauth/login_success.html", ca);
    EXPECT_EQ(page.code, CURLE_OK);
    EXPECT_EQ(page.status, 200);

    const std::string voice = "/voice/tls_host_1s.mp3";
    const auto played = tlsHostsGet(tls.baseUrl(server::TlsHosts::Host::Image) + voice, ca);
    EXPECT_EQ(played.code, CURLE_OK);
    EXPECT_EQ(played.status, 200);
    EXPECT_EQ(played.body.size(), standIn.voiceHost().voice(voice)->size());

    const auto refused = tlsHostsGet(tls.baseUrl(server::TlsHosts::Host::ImageOtherName) + voice, ca);
    EXPECT_EQ(refused.code, CURLE_PEER_FAILED_VERIFICATION);

    // stop() closes the TLS ports too.
    standIn.stop();
    EXPECT_FALSE(tls.listening());
    EXPECT_TRUE(tls.baseUrl(server::TlsHosts::Host::Web).empty());
}

// The emoticon code service has a listener of its own beside the API.
TEST(StandInEmoticonTest, TheCodeServiceAnswersOnItsOwnPort) {
    server::StandInServer standIn;
    ASSERT_TRUE(standIn.start());
    ASSERT_TRUE(standIn.emoticonUrl().starts_with("http://127.0.0.1:"));
    const auto reply = servertest::HttpClient().get(standIn.emoticonUrl() + "/getcodeurl/ios/unknown");
    EXPECT_EQ(reply.code, CURLE_OK);
    const std::string& body = reply.body;
    EXPECT_NE(body.find("\"error_code\":20000"), std::string::npos) << body;
}

} // namespace
