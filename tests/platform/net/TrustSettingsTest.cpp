// HTTPS through the extra trusted authority: verification stays on, so only the authority's certificates for
// the right name are accepted.

#include "platform/net/TrustSettings.h"
#include "platform/net/UrlConnection.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/ResetRegistry.h"
#include "server/HttpListener.h"
#include "server/TlsAuthority.h"
#include "tests/support/RunLoopFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>

namespace {

// What one fetch brought back. The status stays empty when no response head arrived, which tells a
// refused handshake from an HTTP error.
struct TrustFetch {
    std::optional<long> status;
    std::string body;
    std::optional<net::Error> error;
};

// Each test gets a fresh fixture and so an authority of its own, which nothing trusts until the
// test hands its file to TrustSettings.
class TrustSettingsTest : public testsupport::RunLoopFixture {
protected:
    // A listener answering "/hello" over TLS with the identity.
    std::unique_ptr<server::HttpListener> serve(server::TlsAuthority::Identity identity) {
        auto listener = std::make_unique<server::HttpListener>(
            "tls",
            [](httplib::Server& server) {
                server.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
                    response.set_content("hello over tls", "text/plain");
                });
            },
            server::TlsAuthority::serverFactory(std::move(identity)), 2);
        // Port 0 lets the system pick a free one; fetch() reads it back from the listener.
        EXPECT_TRUE(listener->start("127.0.0.1", 0));
        return listener;
    }

    // Requests "/hello" and turns the run loop until the connection ends. The host can be varied
    // while the listener stays the same, which tests the name in the certificate apart from its
    // signer.
    TrustFetch fetch(const server::HttpListener& listener, const std::string& host = "127.0.0.1") {
        TrustFetch result;
        bool ended = false;
        net::UrlRequest request;
        request.url = "https://" + host + ":" + std::to_string(listener.port()) + "/hello";
        request.timeoutInterval = 15;
        auto connection = net::UrlConnection::create(
            request, {.response = [&](const net::UrlResponse& head) { result.status = head.status; },
                      .data = [&](std::span<const uint8_t> chunk) { result.body.append(chunk.begin(), chunk.end()); },
                      .finish = [&] { ended = true; },
                      .failure =
                          [&](const net::Error& error) {
                              result.error = error;
                              ended = true;
                          }});
        connection->start();
        // The callbacks write to locals by reference, so the function must not return before the
        // connection has ended; finish and failure both set the flag.
        EXPECT_TRUE(runUntil([&] { return ended; }));
        return result;
    }

    // Returns the path so that a call can go straight into setExtraCaFile().
    std::filesystem::path writeCa(const server::TlsAuthority& authority, const std::string& name = "ca.pem") {
        const auto file = dir.path() / name;
        EXPECT_TRUE(authority.writeCaFile(file));
        return file;
    }

    testsupport::TempDir dir;
    server::TlsAuthority authority;
};

TEST_F(TrustSettingsTest, AuthorityMadeAtRunTimeIsTrustedOnlyOnceSet) {
    ASSERT_TRUE(authority.valid());
    auto listener = serve(authority.issue({"127.0.0.1", "localhost"}));

    // The same listener and certificate are used before and after the setting, so the authority
    // file is all that differs between refusal and success.
    const TrustFetch before = fetch(*listener);
    ASSERT_TRUE(before.error);
    EXPECT_EQ(before.error->code(), static_cast<int64_t>(net::URLErrorCode::ServerCertificateUntrusted));
    // The handshake fails before any HTTP is exchanged, so there is no status to report.
    EXPECT_FALSE(before.status);

    ASSERT_TRUE(net::TrustSettings::setExtraCaFile(writeCa(authority)));
    EXPECT_EQ(net::TrustSettings::extraCaFile(), dir.path() / "ca.pem");
    // The certificate was issued for both names, so either must be accepted.
    for (const std::string host : {"127.0.0.1", "localhost"}) {
        const TrustFetch after = fetch(*listener, host);
        EXPECT_FALSE(after.error) << host;
        EXPECT_EQ(after.status, 200) << host;
        EXPECT_EQ(after.body, "hello over tls") << host;
    }
}

TEST_F(TrustSettingsTest, WrongNameSelfSignedAndOtherAuthoritiesAreRefused) {
    // With this authority trusted, the refusals below must come from the certificates themselves
    // and not from a missing setting.
    ASSERT_TRUE(net::TrustSettings::setExtraCaFile(writeCa(authority)));
    server::TlsAuthority stranger;
    // One case per reason: the right signer with the wrong name, the right name with no authority
    // behind it, and the right name signed by an authority that was not set.
    const struct {
        const char* what;
        server::TlsAuthority::Identity identity;
    } cases[] = {
        {"names another host", authority.issue({"other.invalid"})},
        {"signed by nobody", server::TlsAuthority::selfSigned("127.0.0.1")},
        {"another authority", stranger.issue({"127.0.0.1"})},
    };
    for (const auto& refused : cases) {
        // A certificate that could not be made would also fail the fetch, so its presence is
        // checked first.
        ASSERT_TRUE(refused.identity) << refused.what;
        auto listener = serve(refused.identity);
        const TrustFetch result = fetch(*listener);
        ASSERT_TRUE(result.error) << refused.what;
        EXPECT_EQ(result.error->code(), static_cast<int64_t>(net::URLErrorCode::ServerCertificateUntrusted))
            << refused.what;
        EXPECT_TRUE(result.body.empty()) << refused.what;
    }
}

TEST_F(TrustSettingsTest, ATransferWaitsForAnAuthorityFileStillBeingWritten) {
    auto listener = serve(authority.issue({"127.0.0.1"}));
    // A writer that gives up, or writes nothing, leaves nothing trusted and no transfer waiting for good.
    std::optional<std::promise<std::filesystem::path>> abandoned(std::in_place);
    // The future has to be taken from the promise before the promise is destroyed. The second case
    // is deferred, so its empty path is produced when somebody first waits for it.
    const struct {
        const char* what;
        std::shared_future<std::filesystem::path> file;
    } cases[] = {
        {"gave up", abandoned->get_future().share()},
        {"wrote nothing", std::async(std::launch::deferred, [] { return std::filesystem::path(); }).share()},
    };
    // Destroying a promise without a value stores a broken_promise error in the shared state, so a
    // waiter wakes with an exception instead of blocking.
    abandoned.reset();
    for (const auto& c : cases) {
        net::TrustSettings::setExtraCaFile(c.file);
        const TrustFetch untrusted = fetch(*listener);
        ASSERT_TRUE(untrusted.error) << c.what;
        EXPECT_EQ(untrusted.error->code(), static_cast<int64_t>(net::URLErrorCode::ServerCertificateUntrusted))
            << c.what;
        // After either outcome the setting must read as unset, not as an empty path.
        EXPECT_FALSE(net::TrustSettings::extraCaFile()) << c.what;
    }

    // Written by the first that needs it, on the transfer's thread: trusted only when the transfer waits for it.
    net::TrustSettings::setExtraCaFile(std::async(std::launch::deferred, [this] { return writeCa(authority); }).share());
    // A deferred task runs inside the first get() or untimed wait(); a timed wait would return
    // without running it. The task uses the fixture's authority and directory, which stay alive
    // because fetch() returns after the transfer has ended.
    const TrustFetch trusted = fetch(*listener);
    EXPECT_FALSE(trusted.error);
    EXPECT_EQ(trusted.status, 200);
    EXPECT_EQ(net::TrustSettings::extraCaFile(), dir.path() / "ca.pem");
}

TEST_F(TrustSettingsTest, UnreadableOrEmptyFileKeepsTheEarlierSetting) {
    const auto good = writeCa(authority);
    ASSERT_TRUE(net::TrustSettings::setExtraCaFile(good));
    ASSERT_TRUE(base::AtomicFile::write(dir.path() / "junk.pem", std::string_view("not a certificate")));
    // Two ways to fail: a file that exists but holds no certificate, and one that does not exist.
    // Both return false and leave the earlier path in place.
    EXPECT_FALSE(net::TrustSettings::setExtraCaFile(dir.path() / "junk.pem"));
    EXPECT_FALSE(net::TrustSettings::setExtraCaFile(dir.path() / "missing.pem"));
    EXPECT_EQ(net::TrustSettings::extraCaFile(), good);

    auto listener = serve(authority.issue({"127.0.0.1"}));
    // A real transfer shows that the earlier authority is still in use, not merely still reported.
    EXPECT_EQ(fetch(*listener).status, 200);

    net::TrustSettings::clearExtraCaFile();
    EXPECT_FALSE(net::TrustSettings::extraCaFile());
    // An empty host name yields no identity.
    EXPECT_FALSE(server::TlsAuthority().issue({""}));

    // A test's authority ends with the test: the reset between tests forgets it.
    ASSERT_TRUE(net::TrustSettings::setExtraCaFile(good));
    // The setting belongs to the process, not to the fixture, so without a reset the next test
    // would start out trusting this authority.
    base::ResetRegistry::sharedInstance().resetAll();
    EXPECT_FALSE(net::TrustSettings::extraCaFile());
}

} // namespace
