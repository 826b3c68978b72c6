// kelvor-server as a program: it prints where it serves, serves, stops on SIGTERM, and keeps its state in the
// folder it is given.
#include "tests/server/ChildProcess.h"
#include "tests/server/HttpClient.h"
#include "tests/server/StandInFixture.h"

#include "tests/support/TempDir.h"

#include "server/ApiSignature.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

namespace servertest {
namespace {

struct Printed {
    std::string apiUrl;
    std::string failoverUrl;
};

// "api_url=…\nfailover_url=…\n", read with a deadline.
std::optional<Printed> readUrls(ChildProcess& program) {
    // The two URLs must be the program's first two lines, in this order; a line that is late or
    // has another prefix makes the result nullopt, and the calling test stops at its ASSERT_TRUE.
    auto api = program.readLine(10);
    auto failover = program.readLine(10);
    if (!api || !failover || !api->starts_with("api_url=") || !failover->starts_with("failover_url="))
        return std::nullopt;
    // The offsets are the prefix lengths: "api_url=" has 8 characters and "failover_url=" has 13,
    // so only the URL after each remains.
    return Printed{api->substr(8), failover->substr(13)};
}

TEST(ProgramTest, ServesUntilTerminated) {
    servertest::ChildProcess program(KELVOR_SERVER_PATH, {});
    ASSERT_TRUE(program.started());
    auto urls = readUrls(program);
    ASSERT_TRUE(urls);

    HttpClient http;
    // No member is signed in yet, so the request is signed with the app's secret. The failover
    // address must hand out the same API URL that the program printed.
    base::Value list =
        jsonOf(http.post(urls->failoverUrl + "/mcsurl/get", signedBody(withCommon({}), kAppSecret)).body);
    EXPECT_EQ(list["mcs_url_list"][0]["mcs_url"].asString(), urls->apiUrl);
    // An exit status of 0 means the program handled SIGTERM and ended by itself instead of being
    // killed by the signal.
    EXPECT_EQ(program.signalAndWait(SIGTERM), 0);
}

// A port nothing listens on now.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Zero-initialised, so sin_port is 0 and bind lets the kernel choose an unused port;
    // getsockname then writes the chosen one back into address. The socket is closed before
    // returning so that the program can bind the port itself.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The kernel reports the port in network byte order, while the command line needs the ordinary
    // number.
    return ntohs(address.sin_port);
}

TEST(ProgramTest, PrintsEveryListenerAndTheClientsVariablesOnThePortsItIsGiven) {
    const int web = freePort();
    const int emoticon = freePort();
    const int push = freePort();
    servertest::ChildProcess program(KELVOR_SERVER_PATH,
                                     {"--web-port", std::to_string(web), "--emoticon-port", std::to_string(emoticon),
                                      "--push-port", std::to_string(push)});
    ASSERT_TRUE(program.started());
    std::map<std::string, std::string> printed;
    // Reads until every line this test checks has come, whatever else the program prints between them.
    const auto missing = [&printed] {
        // Holds each name the checks below look up. A name used there but absent here might be
        // read before its line arrived, and operator[] would then quietly give an empty string.
        for (const char* name :
             {"api_url", "chat_port", "web_url", "emoticon_url", "KELVOR_WEB_HOST", "KELVOR_ACCOUNT_SECURITY_HOST",
              "KELVOR_TESSEL_HOST", "KELVOR_EMOTICON_HOST", "KELVOR_APP_CENTER_HOST", "KELVOR_MOBILE_WEB_HOST",
              "KELVOR_DIAGNOSIS_HOST", "KELVOR_API_HOST", "KELVOR_CHAT_PORT", "KELVOR_SHAKE_HOST", "push_url",
              "KELVOR_PUSH_HOST", "KELVOR_STORE_HOST"}) {
            if (!printed.contains(name)) {
                return true;
            }
        }
        return false;
    };
    while (missing()) {
        const auto line = program.readLine(10);
        // Leaves the test when no line comes in time, since the next statement dereferences it;
        // the count shows how many names had arrived by then.
        ASSERT_TRUE(line) << printed.size() << " lines";
        // Splits at the first '=', so a value may contain more of them. A line with no '=' is
        // stored whole as both name and value: find gives npos, and npos + 1 wraps to 0.
        printed[line->substr(0, line->find('='))] = line->substr(line->find('=') + 1);
    }
    const std::string webHost = "127.0.0.1:" + std::to_string(web);
    const std::string emoticonHost = "127.0.0.1:" + std::to_string(emoticon);
    EXPECT_EQ(printed["web_url"], "http://" + webHost);
    EXPECT_EQ(printed["emoticon_url"], "http://" + emoticonHost);
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"KELVOR_WEB_HOST", webHost},
             {"KELVOR_ACCOUNT_SECURITY_HOST", webHost},
             {"KELVOR_TESSEL_HOST", webHost},
             {"KELVOR_EMOTICON_HOST", emoticonHost},
             {"KELVOR_APP_CENTER_HOST", webHost},
             {"KELVOR_STORE_HOST", webHost},
             {"KELVOR_MOBILE_WEB_HOST", "localhost:" + std::to_string(web)},
             {"KELVOR_DIAGNOSIS_HOST", "localhost:" + std::to_string(web)},
             {"KELVOR_API_HOST", printed["api_url"].substr(7, printed["api_url"].size() - 7 - 4)},
             {"KELVOR_CHAT_PORT", printed["chat_port"]},
             {"push_url", "http://127.0.0.1:" + std::to_string(push)},
             {"KELVOR_PUSH_HOST", "127.0.0.1:" + std::to_string(push)}}) {
        EXPECT_EQ(printed[name], value) << name;
    }
    // The shake service listens on a port of its own.
    EXPECT_TRUE(printed["KELVOR_SHAKE_HOST"].starts_with("127.0.0.1:"));
    EXPECT_NE(printed["KELVOR_SHAKE_HOST"], webHost);
    // Both listen where they were told.
    HttpClient http;
    // Any status but 0 will do, because the point is that the web port answers, not what it serves
    // at the root.
    EXPECT_NE(http.get(printed["web_url"] + "/").status, 0);
    EXPECT_EQ(http.get(printed["emoticon_url"] + "/getcodeurl/ios/abc").status, 200);
    // wait=0 asks the push channel to answer at once instead of holding the request open until a
    // push comes.
    EXPECT_EQ(http.get(printed["push_url"] + "/push/" + std::string(64, 'a') + "?wait=0").status, 200);
    EXPECT_EQ(http.get(printed["web_url"] + "/app/591823046/review").status, 200) << "the store's review page";
    EXPECT_EQ(program.signalAndWait(SIGTERM), 0);
}

// The HTTP status of a GET that trusts only the authority in `caFile`; 0 when the exchange failed.
long verifiedGetStatus(const std::string& url, const std::string& caFile) {
    // getTrusting is given the file's contents, not its path, so the whole file is read into
    // memory first.
    std::ifstream in(caFile, std::ios::binary);
    const std::string ca((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto reply = servertest::HttpClient().getTrusting(url, ca);
    return reply.ok() ? reply.status : 0;
}

// A client pointed at the program reaches the sign-in pages over TLS through the authority it names.
TEST(ProgramTest, PrintsTheSignInPagesTlsHostAndTheAuthorityToTrust) {
    std::map<std::string, std::string> printed;
    // Declared outside the block because the folder is checked only after the program has ended.
    std::string folder;
    {
        servertest::ChildProcess program(KELVOR_SERVER_PATH, {});
        ASSERT_TRUE(program.started());
        // Reading stops at KELVOR_CA_FILE, so the login and OAuth hosts must be printed before it;
        // if they came later, login would be empty and the starts_with check below would fail.
        while (!printed.contains("KELVOR_CA_FILE")) {
            const auto line = program.readLine(10);
            ASSERT_TRUE(line) << printed.size() << " lines";
            printed[line->substr(0, line->find('='))] = line->substr(line->find('=') + 1);
        }
        const std::string login = printed["KELVOR_LOGIN_HOST"];
        EXPECT_EQ(printed["KELVOR_OAUTH_HOST"], login);
        ASSERT_TRUE(login.starts_with("127.0.0.1:"));
        const std::string page = "https://" + login + "/oauth/login_success.html";
        EXPECT_EQ(verifiedGetStatus(page, printed["KELVOR_CA_FILE"]), 200);
        // The system's authorities alone do not vouch for it.
        EXPECT_EQ(verifiedGetStatus(page, "/dev/null"), 0);
        folder = std::filesystem::path(printed["KELVOR_CA_FILE"]).parent_path().string();
        // Waits for the exit, so that the check after the block sees what the program left behind.
        EXPECT_EQ(program.signalAndWait(SIGTERM), 0);
    }
    // A folder the program made for itself goes with it.
    EXPECT_FALSE(std::filesystem::exists(folder));
}

// Three runs share one folder: the first signs a member in, the second must accept that session
// without a new login, and the third, started with --start-clean, must refuse it.
TEST(ProgramTest, StateFolderKeepsASignedInMemberAcrossRuns) {
    // Declared before the programs, so it is destroyed after the last of them, which is still
    // using the folder when the test ends.
    testsupport::TempDir dir;
    const std::string folder = (dir / "stand-in").string();
    HttpClient http;
    // Takes the URLs as a parameter because each run prints its own, while the session key and
    // secret stay those of the first run.
    auto userInfo = [&](const Printed& urls, const std::string& sessionKey, const std::string& secret) {
        return jsonOf(
            http.post(urls.apiUrl + "/user/getInfo", signedBody(withCommon({{"session_key", sessionKey}}), secret))
                .body);
    };

    std::string sessionKey;
    std::string secret;
    {
        servertest::ChildProcess program(KELVOR_SERVER_PATH, {"--state-dir", folder});
        auto urls = readUrls(program);
        ASSERT_TRUE(urls);
        // Signed with the app's secret, as the session's own secret arrives only in this reply;
        // the password travels as its MD5 hex digest.
        base::Value login =
            jsonOf(http.post(urls->apiUrl + "/client/login",
                             signedBody(withCommon({{"user", "lina@kelvor.test"},
                                                    {"password", server::ApiSignature::md5Hex("lina2012")}}),
                                        kAppSecret))
                       .body);
        // A refused login has no session_key, which becomes an empty string here and stops the
        // test at the assertion below.
        sessionKey = std::string(login["session_key"].asString().value_or(""));
        secret = std::string(login["secret_key"].asString().value_or(""));
        ASSERT_FALSE(sessionKey.empty());
        // The first run must have exited before the second opens the same folder.
        EXPECT_EQ(program.signalAndWait(SIGTERM), 0);
    }
    {
        servertest::ChildProcess program(KELVOR_SERVER_PATH, {"--state-dir", folder});
        auto urls = readUrls(program);
        ASSERT_TRUE(urls);
        EXPECT_EQ(userInfo(*urls, sessionKey, secret)["user_name"].asString(), "李娜");
    }
    servertest::ChildProcess program(KELVOR_SERVER_PATH, {"--state-dir", folder, "--start-clean"});
    auto urls = readUrls(program);
    ASSERT_TRUE(urls);
    // The call that returned the member's name in the second run now gets an error, with the same
    // key and secret.
    EXPECT_EQ(userInfo(*urls, sessionKey, secret)["error_code"].asInt64(), 102);
}

} // namespace
} // namespace servertest
