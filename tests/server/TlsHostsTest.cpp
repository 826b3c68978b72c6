// The stand-in's HTTPS hosts: served under the authority made at their start, and the other-name variant
// refused by a verifying client.

#include "server/TlsHosts.h"
#include "server/StandInServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

namespace {

struct TlsHostsReply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

size_t tlsHostsAppend(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// A verifying GET that trusts only `caPem`; without one, a GET that takes any certificate.
TlsHostsReply tlsHostsGet(const std::string& url, const std::string& caPem) {
    TlsHostsReply reply;
    CURL* curl = curl_easy_init();
    curl_blob ca{const_cast<char*>(caPem.data()), caPem.size(), CURL_BLOB_COPY};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (caPem.empty()) {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &ca);
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &tlsHostsAppend);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    reply.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_cleanup(curl);
    return reply;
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
        const TlsHostsReply answered = reply->get();
        EXPECT_EQ(answered.code, CURLE_OK);
        EXPECT_EQ(answered.status, 200);
    }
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
    CURL* curl = curl_easy_init();
    std::string body;
    const std::string url = standIn.emoticonUrl() + "/getcodeurl/ios/unknown";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &tlsHostsAppend);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    EXPECT_EQ(curl_easy_perform(curl), CURLE_OK);
    curl_easy_cleanup(curl);
    EXPECT_NE(body.find("\"error_code\":20000"), std::string::npos) << body;
}

} // namespace
