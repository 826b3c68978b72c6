// Signed API calls ("user/getInfo") against the stand-in server, one after another: through the client's request
// frame (common parameters, signing, the engine's queue and worker, the hop back to the main run loop, gzip
// inflation and JSON parsing) beside the bare libraries doing the same work for each call: the body built and
// signed with libcrypto's MD5, posted with libcurl on one keep-alive handle, inflated with zlib and parsed with
// simdjson.
//
// The stand-in runs as a program of its own (kelvor-server of this build), as a remote server does, so that the
// measured process holds the client's work alone; both sides talk to the same one. A call's work is spread over
// the main thread and the engine's worker, so CPU time is the whole process's on both sides.
#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCRequestSupport.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KVKeyChain.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "core/KCConfig.h"

#include "bench/BenchMain.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Keychain.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/RunLoop.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/evp.h>
#include <simdjson.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kAccount = "xiaoming@kelvor.test";
constexpr const char* kPassword = "xiaoming123";

// kelvor-server on free ports; it ends when this program does. Answers the API host it printed.
std::optional<std::string> startServer(const std::string& stateDir) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string program = KELVOR_SERVER_PATH, option = "--state-dir", folder = stateDir;
    char* argv[] = {program.data(), option.data(), folder.data(), nullptr};
    pid_t pid = -1;
    const bool spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string printed;
    std::optional<std::string> host;
    constexpr std::string_view kHost = "KELVOR_API_HOST=";
    while (spawned && !host) {
        pollfd ready{out[0], POLLIN, 0};
        char chunk[512];
        if (::poll(&ready, 1, 60000) <= 0) {
            break;
        }
        const ssize_t n = ::read(out[0], chunk, sizeof chunk);
        if (n <= 0) {
            break;
        }
        printed.append(chunk, static_cast<size_t>(n));
        const size_t at = printed.find(kHost);
        const size_t end = at == std::string::npos ? at : printed.find('\n', at);
        if (end != std::string::npos) {
            host = printed.substr(at + kHost.size(), end - at - kHost.size());
        }
    }
    ::close(out[0]);
    return host;
}

// The server, a member signed in through the client's own login call and a configuration pointing at it, once.
struct Setup {
    testsupport::TempDir dir;
    bool ready = false;

    Setup() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        KVKeyChain::setKeychain(std::make_shared<base::Keychain>(dir.path() / "Keychain"));
        const auto host = startServer((dir / "stand-in").string());
        if (!host) {
            return;
        }
        setenv("KELVOR_API_HOST", host->c_str(), 1);
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        KNActionLogManager::sharedInstance();
        base::Value reply;
        auto login = KCBaseRequest::create();
        bool done = false;
        login->setOnCompletion([&](const base::Value& answer) {
            reply = answer;
            done = true;
        });
        login->setOnError([&](const KCError&) { done = true; });
        const base::Dictionary credentials{{"user", base::Value(kAccount)},
                                           {"password", base::Value(NSStringEx::md5(kPassword).value_or(""))}};
        login->sendQuery(credentials, "client/login");
        if (!base::RunLoop::main().runUntil([&] { return done; }, 60.0) || !reply.contains("session_key")) {
            return;
        }
        auto user = KCMainUser::sharedInstance();
        user->setUserId(reply["uid"].asInt64().value_or(0));
        user->setSessionKey(std::string(reply["session_key"].asString().value_or("")));
        user->setUserSecretKey(std::string(reply["secret_key"].asString().value_or("")));
        ready = true;
    }

    base::Dictionary params() const {
        const auto user = KCMainUser::sharedInstance();
        return {{"session_key", base::Value(user->sessionKey())},
                {"uid", base::Value(std::to_string(user->userId().value_or(0)))}};
    }
};

Setup& setup() {
    static base::NoDestructor<Setup> shared; // lives until exit, as the server does
    return *shared;
}

void BM_SignedCallsThroughTheClient(benchmark::State& state) {
    Setup& env = setup();
    if (!env.ready) {
        state.SkipWithError("the stand-in server did not start or refused the sign-in");
        return;
    }
    const base::Dictionary params = env.params();
    for (auto _ : state) {
        auto request = KCBaseRequest::create();
        bool done = false;
        bool failed = false;
        request->setOnCompletion([&](const base::Value& reply) {
            failed = !reply.contains("user_name");
            done = true;
        });
        request->setOnError([&](const KCError&) {
            failed = true;
            done = true;
        });
        request->sendQuery(params, "user/getInfo");
        // As the client's own loop waits: until a post wakes it, with no looks at the flag in between.
        if (!base::RunLoop::main().runUntilWoken([&] { return done; }, 10.0) || failed) {
            state.SkipWithError("a call failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// --- The bare libraries doing a call's work

// As the client's form escapes values: letters, digits and the dot kept, every other byte escaped.
std::string percentEncoded(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < size; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

// The network's rule: the "key=value" texts (values cut to 50 characters) in byte order, the secret after them,
// their MD5 in hex; the form body carries every pair encoded and the signature last.
std::string signedBody(std::vector<std::pair<std::string, std::string>> fields, const std::string& secret) {
    std::vector<std::string> parts;
    parts.reserve(fields.size());
    for (const auto& [key, value] : fields) {
        parts.push_back(key + "=" + value.substr(0, 50));
    }
    std::sort(parts.begin(), parts.end());
    std::string signing;
    for (const auto& part : parts) {
        signing += part;
    }
    signing += secret;
    std::string body;
    for (const auto& [key, value] : fields) {
        body.append(body.empty() ? "" : "&").append(key).append("=").append(percentEncoded(value));
    }
    return body.append("&sig=").append(md5Hex(signing));
}

std::optional<std::string> gunzipped(const std::string& data) {
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    std::string out(std::max<size_t>(data.size() * 4, 4096), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    int result = Z_OK;
    while (result == Z_OK) {
        if (stream.total_out == out.size()) {
            out.resize(out.size() * 2);
        }
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + stream.total_out);
        stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
        result = inflate(&stream, Z_NO_FLUSH);
    }
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return result == Z_STREAM_END ? std::optional(std::move(out)) : std::nullopt;
}

size_t appendReply(char* data, size_t size, size_t count, void* reply) {
    static_cast<std::string*>(reply)->append(data, size * count);
    return size * count;
}

void BM_SameCallsThroughBareLibraries(benchmark::State& state) {
    Setup& env = setup();
    if (!env.ready) {
        state.SkipWithError("the stand-in server did not start or refused the sign-in");
        return;
    }
    // The pairs every call carries, as the client's configuration gives them; the call id is each call's own.
    base::Dictionary common = env.params();
    KCRequestSupport::addCommonParameters(common, {"api_key", "v", "uniq_id", "format", "client_info", "gz", "misc"});
    std::vector<std::pair<std::string, std::string>> fixed;
    for (const auto& [key, value] : common) {
        fixed.emplace_back(std::string(key), std::string(value.asString().value_or(std::to_string(
                                                 value.asInt64().value_or(0)))));
    }
    const std::string secret = KCRequestSupport::defaultSecret();
    const std::string url = KCRequestSupport::methodURL("user/getInfo");

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    // The header lines the client's calls carry, so that the server reads the same requests from both sides.
    curl_slist* headers = curl_slist_append(nullptr, "Accept-Language: zh-CN, en-us");
    headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
    std::string reply;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendReply);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl.get(), CURLOPT_ACCEPT_ENCODING, "");
    // As the client's handles are set: no signal handlers swapped around each transfer.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    simdjson::dom::parser parser;
    int64_t callId = 1000000;
    for (auto _ : state) {
        auto fields = fixed;
        fields.emplace_back("call_id", std::to_string(++callId));
        const std::string body = signedBody(std::move(fields), secret);
        reply.clear();
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
        long status = 0;
        simdjson::dom::element answer;
        const auto text = curl_easy_perform(curl.get()) == CURLE_OK &&
                                  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                                  status == 200
                              ? gunzipped(reply)
                              : std::nullopt;
        if (!text || parser.parse(*text).get(answer) || answer["user_name"].error()) {
            state.SkipWithError("a call failed");
            break;
        }
    }
    curl_slist_free_all(headers);
    state.SetItemsProcessed(state.iterations());
}

// Each round runs for seconds (thousands of calls); five rounds of each side alternate in random order, and
// the medians are the figures to compare.
BENCHMARK(BM_SignedCallsThroughTheClient)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameCallsThroughBareLibraries)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMicrosecond);

} // namespace

CLIENT_BENCHMARK_MAIN("--benchmark_enable_random_interleaving=true");
