// Signed API calls ("user/getInfo") against the stand-in server, one after another: through the client's request
// frame (common parameters, signing, the engine's queue and worker, the hop back to the main run loop, gzip
// inflation and JSON parsing) beside the bare libraries doing the same work for each call: the body built and
// signed with libcrypto's MD5, posted with libcurl on one keep-alive handle, inflated with zlib and parsed with
// simdjson.
//
// A third run hands each bare call to a worker thread and back, as the client's calls cross to its network
// thread: what that crossing alone costs here.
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
#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <linux/futex.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <thread>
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

// The setup, or null when the benchmark cannot run (said on `state`).
const Setup* readySetup(benchmark::State& state) {
    if (!setup().ready) {
        state.SkipWithError("the stand-in server did not start or refused the sign-in");
        return nullptr;
    }
    return &setup();
}

void BM_SignedCallsThroughTheClient(benchmark::State& state) {
    const Setup* env = readySetup(state);
    if (!env) {
        return;
    }
    const base::Dictionary params = env->params();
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

// One call's work on the bare libraries: the body built and signed, posted on one keep-alive handle, the reply
// inflated and parsed. send() may run on another thread than build() and read().
class BareCalls {
public:
    explicit BareCalls(const Setup& env)
        : curl_(curl_easy_init(), curl_easy_cleanup), secret_(KCRequestSupport::defaultSecret()),
          url_(KCRequestSupport::methodURL("user/getInfo")) {
        // The pairs every call carries, as the client's configuration gives them; the call id is each call's own.
        base::Dictionary common = env.params();
        KCRequestSupport::addCommonParameters(common,
                                              {"api_key", "v", "uniq_id", "format", "client_info", "gz", "misc"});
        for (const auto& [key, value] : common) {
            fixed_.emplace_back(std::string(key), std::string(value.asString().value_or(std::to_string(
                                                      value.asInt64().value_or(0)))));
        }
        // The header lines the client's calls carry, so that the server reads the same requests from both sides.
        headers_ = curl_slist_append(nullptr, "Accept-Language: zh-CN, en-us");
        headers_ = curl_slist_append(headers_, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
        curl_easy_setopt(curl_.get(), CURLOPT_URL, url_.c_str());
        curl_easy_setopt(curl_.get(), CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(curl_.get(), CURLOPT_WRITEFUNCTION, appendReply);
        curl_easy_setopt(curl_.get(), CURLOPT_WRITEDATA, &reply_);
        curl_easy_setopt(curl_.get(), CURLOPT_ACCEPT_ENCODING, "");
        // As the client's handles are set: no signal handlers swapped around each transfer.
        curl_easy_setopt(curl_.get(), CURLOPT_NOSIGNAL, 1L);
    }
    ~BareCalls() { curl_slist_free_all(headers_); }
    BareCalls(const BareCalls&) = delete;
    BareCalls& operator=(const BareCalls&) = delete;

    void build() {
        auto fields = fixed_;
        fields.emplace_back("call_id", std::to_string(++callId_));
        body_ = signedBody(std::move(fields), secret_);
        reply_.clear();
    }
    void send() {
        curl_easy_setopt(curl_.get(), CURLOPT_POSTFIELDS, body_.c_str());
        long status = 0;
        sent_ = curl_easy_perform(curl_.get()) == CURLE_OK &&
                curl_easy_getinfo(curl_.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    }
    bool read() {
        simdjson::dom::element answer;
        const auto text = sent_ ? gunzipped(reply_) : std::nullopt;
        return text && !parser_.parse(*text).get(answer) && !answer["user_name"].error();
    }

private:
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl_;
    std::vector<std::pair<std::string, std::string>> fixed_;
    const std::string secret_;
    const std::string url_;
    curl_slist* headers_ = nullptr;
    std::string body_;
    std::string reply_;
    bool sent_ = false;
    simdjson::dom::parser parser_;
    int64_t callId_ = 1000000;
};

void BM_SameCallsThroughBareLibraries(benchmark::State& state) {
    const Setup* env = readySetup(state);
    if (!env) {
        return;
    }
    BareCalls calls(*env);
    for (auto _ : state) {
        calls.build();
        calls.send();
        if (!calls.read()) {
            state.SkipWithError("a call failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The same, each call sent from a worker thread and its end handed back, as the client's calls cross to its
// network thread and back: an eventfd the worker polls, a futex word the caller sleeps on. What that crossing
// alone costs on this machine, beside the client's whole path.
void BM_SameCallsHandedToAWorker(benchmark::State& state) {
    const Setup* env = readySetup(state);
    if (!env) {
        return;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC);
    if (wake < 0) {
        state.SkipWithError("no eventfd to wake the worker with");
        return;
    }
    BareCalls calls(*env);
    std::atomic<uint32_t> asked{0}; // the call built: the worker's to send
    std::atomic<uint32_t> ended{0};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        for (;;) {
            pollfd ready{wake, POLLIN, 0};
            uint64_t count = 0;
            if (::poll(&ready, 1, -1) < 0 || ::read(wake, &count, sizeof count) < 0 || stop.load()) {
                return;
            }
            (void)asked.load(std::memory_order_acquire);
            calls.send();
            ended.fetch_add(1);
            ::syscall(SYS_futex, &ended, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
        }
    });
    const uint64_t one = 1;
    for (auto _ : state) {
        calls.build();
        asked.fetch_add(1, std::memory_order_release);
        const uint32_t seen = ended.load();
        if (::write(wake, &one, sizeof one) < 0) {
            state.SkipWithError("the worker cannot be woken");
            break;
        }
        while (ended.load() == seen) {
            ::syscall(SYS_futex, &ended, FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
        }
        if (!calls.read()) {
            state.SkipWithError("a call failed");
            break;
        }
    }
    stop.store(true);
    (void)!::write(wake, &one, sizeof one);
    worker.join();
    ::close(wake);
    state.SetItemsProcessed(state.iterations());
}

// Each round runs for seconds (thousands of calls); five rounds of each side alternate in random order, and
// the medians are the figures to compare.
void measured(benchmark::internal::Benchmark* run) {
    run->MeasureProcessCPUTime()
        ->UseRealTime()
        ->MinTime(2.0)
        ->Repetitions(5)
        ->ReportAggregatesOnly()
        ->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_SignedCallsThroughTheClient)->Apply(measured);
BENCHMARK(BM_SameCallsThroughBareLibraries)->Apply(measured);
BENCHMARK(BM_SameCallsHandedToAWorker)->Apply(measured);

} // namespace

CLIENT_BENCHMARK_MAIN("--benchmark_enable_random_interleaving=true");
