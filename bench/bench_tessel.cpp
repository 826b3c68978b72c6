// The hybrid pages' hot paths, each beside the bare work underneath.
//
// Page cache: 1,000 cached answers through the web views' cache interface, once read from disk (the memory part
// emptied first) and once from memory, beside reading the same MD5-named files directly.
//
// Bridge: 200 commands from the flush (the queue read in the page) through the plug-in to the callback
// written into the page, beside the page evaluating the same queue read and the same callback scripts directly.
#include "KNClasses/Floors/TesselPage/TesPlugin.h"
#include "KNClasses/Floors/TesselPage/TesselBaseViewController.h"

#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/Tessel/TesPluginResult.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLCache.h"

#include "bench/BenchMain.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/RunLoop.h"
#include "platform/web/WebView.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kAnswers = 1000;
constexpr int kCommands = 200;

// --- Page cache

struct CachedPages {
    testsupport::TempDir folder;
    std::shared_ptr<TesselURLCache> cache;
    std::vector<net::UrlRequest> requests;
    std::vector<std::filesystem::path> files;

    CachedPages() {
        cache = std::make_shared<TesselURLCache>(64u << 20, 512u << 20, folder.path());
        for (int i = 0; i < kAnswers; ++i) {
            net::UrlRequest request;
            request.url = "http://m.kelvor.com/static/part" + std::to_string(i) + ".css";
            base::Bytes body(4096);
            for (size_t b = 0; b < body.size(); ++b) {
                body[b] = static_cast<uint8_t>('a' + (b * 7 + i) % 26);
            }
            if (!cache->saveData(body, request.url, std::string("text/css"), std::string("utf-8"))) {
                throw std::runtime_error("cannot write the cache");
            }
            files.push_back(cache->getFilePathForFileName(TesselURLCache::getFileNameForURLString(request.url)));
            requests.push_back(std::move(request));
        }
    }
    static CachedPages& sharedInstance() {
        static CachedPages pages;
        return pages;
    }
};

void BM_PageCacheFromDisk(benchmark::State& state) {
    CachedPages& pages = CachedPages::sharedInstance();
    for (auto _ : state) {
        state.PauseTiming();
        pages.cache->didReceiveMemoryWarning();
        state.ResumeTiming();
        for (const net::UrlRequest& request : pages.requests) {
            benchmark::DoNotOptimize(pages.cache->cachedResponseForRequest(request));
        }
    }
}
BENCHMARK(BM_PageCacheFromDisk)->Unit(benchmark::kMillisecond);

void BM_PageCacheFromMemory(benchmark::State& state) {
    CachedPages& pages = CachedPages::sharedInstance();
    for (const net::UrlRequest& request : pages.requests) {
        (void)pages.cache->cachedResponseForRequest(request);
    }
    for (auto _ : state) {
        for (const net::UrlRequest& request : pages.requests) {
            benchmark::DoNotOptimize(pages.cache->cachedResponseForRequest(request));
        }
    }
}
BENCHMARK(BM_PageCacheFromMemory)->Unit(benchmark::kMillisecond);

void BM_BareCacheFileRead(benchmark::State& state) {
    CachedPages& pages = CachedPages::sharedInstance();
    for (auto _ : state) {
        for (const std::filesystem::path& file : pages.files) {
            benchmark::DoNotOptimize(base::AtomicFile::read(file));
        }
    }
}
BENCHMARK(BM_BareCacheFileRead)->Unit(benchmark::kMillisecond);

// --- Bridge

class BenchEchoPlugin : public TesPlugin {
public:
    BenchEchoPlugin(const std::shared_ptr<TesselBaseViewController>& page, std::optional<base::Value> settings)
        : TesPlugin(page, std::move(settings)) {
        registerCommand("echo", [this](base::Array& arguments, base::Dictionary& options) {
            writeJavascript(TesPluginResult(TesPluginResult::kOK, base::Value(options))
                                .toSuccessCallbackString(arguments.front().asString().value_or("")));
        });
    }
};

// The bundle is the source tree's, whichever folder the program is started from.
const bool kBundleFromSources = [] {
    KLBundle::setResourcePath(testsupport::sourcePath("resources"));
    return true;
}();

std::string bridgeScript() {
    const auto script = TesselSettings::shareInstance().getBundleData("tessel", "js");
    if (!script) {
        throw std::runtime_error("no bridge script in the bundle");
    }
    return std::string(script->begin(), script->end());
}

// Queues the commands without asking for a flush, as a page does while a flush runs.
const std::string kFillQueue = "Tessel.commandQueueFlushing = true; var got = 0;"
                               "for (var i = 0; i < " +
                               std::to_string(kCommands) +
                               "; i++) { Tessel.exec(function () { got++; }, null, "
                               "'bench.echo', 'echo', [], {n: i}); }";

struct BridgePage {
    std::shared_ptr<TesselBaseViewController> page;

    BridgePage() {
        TesPlugin::registerClass("BenchEchoPlugin", [](const std::shared_ptr<TesselBaseViewController>& page,
                                                       const std::optional<base::Value>& settings) {
            return std::make_shared<BenchEchoPlugin>(page, settings);
        });
        base::Value plugins = TesselSettings::shareInstance().pluginSettings();
        base::Dictionary table = plugins.isDictionary() ? plugins.asDictionary() : base::Dictionary{};
        table.set("bench.echo", base::Value("BenchEchoPlugin"));
        TesselSettings::shareInstance().setPluginSettings(base::Value(std::move(table)));
        page = std::make_shared<TesselBaseViewController>();
        (void)page->view();
        // The page is one of the product's hosts: the bridge answers no other document.
        const std::string address =
            "http://" + TesselSettings::shareInstance().defaultHost().value_or("m.kelvor.com") + "/bench.html";
        page->webView()->loadHTMLString("<html><head><title>bench</title></head><body></body></html>", address);
        base::RunLoop::main().runUntil([&] { return !page->webView()->isLoading(); }, 10);
        page->webView()->stringByEvaluatingJavaScriptFromString(bridgeScript());
    }
    static BridgePage& sharedInstance() {
        static BridgePage bridge;
        return bridge;
    }
};

void BM_BridgeThroughPlugin(benchmark::State& state) {
    BridgePage& bridge = BridgePage::sharedInstance();
    const auto& web = bridge.page->webView();
    for (auto _ : state) {
        state.PauseTiming();
        web->stringByEvaluatingJavaScriptFromString(kFillQueue);
        state.ResumeTiming();
        bridge.page->flushCommandQueue();
    }
    if (web->stringByEvaluatingJavaScriptFromString("got") != std::to_string(kCommands)) {
        state.SkipWithError("not every command was answered");
    }
}
BENCHMARK(BM_BridgeThroughPlugin)->Unit(benchmark::kMillisecond);

// The same queue read and callback scripts evaluated in the page directly, without the flush and the plug-in.
void BM_BarePageEvaluations(benchmark::State& state) {
    BridgePage& bridge = BridgePage::sharedInstance();
    const auto& web = bridge.page->webView();
    // The callback scripts the plug-in writes, made once.
    std::vector<std::string> callbacks;
    for (int i = 0; i < kCommands; ++i) {
        callbacks.push_back(
            TesPluginResult(TesPluginResult::kOK, base::Value(base::Dictionary{{"n", base::Value(int64_t{i})}}))
                .toSuccessCallbackString("bench.echo" + std::to_string(i + 1)));
    }
    // A fresh bridge each round numbers its callbacks from 1 again, as the scripts above expect.
    const std::string fresh = "window.Tessel = undefined;" + bridgeScript() + kFillQueue;
    for (auto _ : state) {
        state.PauseTiming();
        web->stringByEvaluatingJavaScriptFromString(fresh);
        state.ResumeTiming();
        benchmark::DoNotOptimize(web->stringByEvaluatingJavaScriptFromString("Tessel.getAndClearQueuedCommands()"));
        for (const std::string& script : callbacks) {
            web->stringByEvaluatingJavaScriptFromString(script);
        }
    }
    if (web->stringByEvaluatingJavaScriptFromString("got") != std::to_string(kCommands)) {
        state.SkipWithError("not every callback reached the page");
    }
}
BENCHMARK(BM_BarePageEvaluations)->Unit(benchmark::kMillisecond);

} // namespace

CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true")
