// Signed API calls ("user/getInfo") against the stand-in server on loopback, one after another: through the
// client's request frame (common parameters, signing, the engine's queue and worker, the hop back to the main
// run loop, gzip inflation and JSON parsing) beside libcurl posting the same signed bodies on one keep-alive
// handle and keeping the raw reply. The ratio of calls per second shows what the client's layers cost per call.
//
// A call's work is spread over the main thread, the engine's worker and the server's threads, so the figures
// are read on the real clock: the main thread's CPU time would count only the part it does itself.
#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCRequestSupport.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/Categories/NSDataExtension.h"
#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KVKeyChain.h"
#include "KNClasses/Settings/KNActionLogManager.h"
#include "core/KCConfig.h"

#include "bench/BenchMain.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Keychain.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/RunLoop.h"
#include "server/StandInServer.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The bare side's distinct bodies (each with its own call id), used in turn.
constexpr int kBodies = 1000;
constexpr uint64_t kMember = 200000001;

// The stand-in, a signed-in member and a configuration pointing at the stand-in, made once.
struct Setup {
    testsupport::TempDir dir;
    server::StandInServer server;
    server::Session session;
    bool ready = false;

    Setup() {
        base::FileLocations::setShared(base::FileLocations(dir.path()));
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        KVKeyChain::setKeychain(std::make_shared<base::Keychain>(dir.path() / "Keychain"));
        if (!server.start()) {
            return;
        }
        const std::string host = "127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api));
        setenv("KELVOR_API_HOST", host.c_str(), 1);
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        session = server.signIn(kMember);
        auto user = KCMainUser::getInstance();
        user->setUserId(static_cast<int64_t>(kMember));
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
        KNActionLogManager::getInstance();
        ready = true;
    }

    base::Dictionary params() const {
        return {{"session_key", base::Value(session.sessionKey)}, {"uid", base::Value(std::to_string(kMember))}};
    }
};

Setup& setup() {
    static base::NoDestructor<Setup> shared; // lives until exit, with the server's threads
    return *shared;
}

void BM_SignedCallsThroughTheClient(benchmark::State& state) {
    Setup& env = setup();
    if (!env.ready) {
        state.SkipWithError("the stand-in server did not start");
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
        if (!base::RunLoop::main().runUntil([&] { return done; }, 10.0) || failed) {
            state.SkipWithError("a call failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

size_t appendReply(char* data, size_t size, size_t count, void* reply) {
    static_cast<std::string*>(reply)->append(data, size * count);
    return size * count;
}

void BM_SameBodiesThroughBareCurl(benchmark::State& state) {
    Setup& env = setup();
    if (!env.ready) {
        state.SkipWithError("the stand-in server did not start");
        return;
    }
    // The bodies the client posts: its common parameters and its signature.
    std::vector<std::string> bodies;
    bodies.reserve(kBodies);
    const auto encode = KCRequestSupport::formEncoder(KCRequestSupport::defaultSecret());
    for (int i = 0; i < kBodies; ++i) {
        base::Dictionary fields = env.params();
        KCRequestSupport::addCommonParameters(
            fields, {"api_key", "v", "uniq_id", "format", "client_info", "call_id", "gz", "misc"});
        bodies.push_back(encode(fields));
    }
    const std::string url = KCRequestSupport::methodURL("user/getInfo");

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
    std::string reply;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendReply);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(curl.get(), CURLOPT_ACCEPT_ENCODING, "gzip");
    // The stand-in answers a refused signature with 200 too: make sure it serves these bodies in full.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, bodies[0].c_str());
    const auto first = curl_easy_perform(curl.get()) == CURLE_OK
                           ? NSDataExtension::gzipInflate(
                                 std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(reply.data()), reply.size()))
                           : std::nullopt;
    if (!first || std::string_view(reinterpret_cast<const char*>(first->data()), first->size()).find("user_name") ==
                      std::string_view::npos) {
        state.SkipWithError("the stand-in refused the bare bodies");
        curl_slist_free_all(headers);
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        reply.clear();
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, bodies[next].c_str());
        next = (next + 1) % bodies.size();
        long status = 0;
        if (curl_easy_perform(curl.get()) != CURLE_OK ||
            curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200 ||
            reply.empty()) {
            state.SkipWithError("a post failed");
            break;
        }
    }
    curl_slist_free_all(headers);
    state.SetItemsProcessed(state.iterations());
}

// Each round runs for seconds (thousands of calls); five rounds of each side alternate in random order, and
// the median is the figure to compare.
BENCHMARK(BM_SignedCallsThroughTheClient)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SameBodiesThroughBareCurl)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly()
    ->Unit(benchmark::kMicrosecond);

} // namespace

CLIENT_BENCHMARK_MAIN("--benchmark_enable_random_interleaving=true");
