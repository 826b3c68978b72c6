// Opening a page, as a person waits for it: from the tap (a web view made and told to load) to the page's first
// picture. Cold is the first page of the process (WebKit's processes start with it); warm is every later one.
// Beside each, the resident memory of the program and of WebKit's processes: before any page (no WebKit
// process may run then) and with one page open.
#include "bench/BenchMain.h"
#include "platform/base/RunLoop.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A page of the service's kind: a style sheet, a list with pictures drawn by the page, a form.
const std::string kPage =
    R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>应用与游戏</title><style>
body { margin: 0; font: 15px sans-serif; background: #f4f5f7; }
h1 { font-size: 17px; margin: 0; padding: 12px; background: #2f6fc1; color: #fff; }
li { list-style: none; display: flex; padding: 10px; border-bottom: 1px solid #e3e5e8; background: #fff; }
li i { width: 48px; height: 48px; border-radius: 10px; margin-right: 10px; background: linear-gradient(#6ab0ff, #2f6fc1); }
li p { margin: 2px 0; color: #888; font-size: 13px; }
</style></head><body><h1>应用与游戏</h1><ul>)" +
    [] {
        std::string rows;
        for (int i = 0; i < 20; ++i) {
            rows += "<li><i></i><div><b>应用 " + std::to_string(i) + "</b><p>和好友一起玩，好玩的小游戏</p></div></li>";
        }
        return rows;
    }() +
    "</ul><form><input name='q'><button>搜索</button></form></body></html>";

// Resident memory of a process in MiB.
double residentMiB(int pid) {
    std::ifstream status("/proc/" + (pid ? std::to_string(pid) : std::string("self")) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::stod(line.substr(6)) / 1024;
        }
    }
    return 0;
}

double threads() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("Threads:")) {
            return std::stod(line.substr(8));
        }
    }
    return 0;
}

double webKitMiB() {
    double total = 0;
    for (const int pid : web::WebEngine::sharedInstance().helperProcesses()) {
        total += residentMiB(pid);
    }
    return total;
}

// Lets the loop run for a while, as the program's own loop runs between a person's taps.
void idle(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    base::RunLoop::main().runUntil([&] { return std::chrono::steady_clock::now() >= until; }, seconds + 1);
}

// Opens the page in a new view; seconds until its first picture (of the page's document, whether or not its load
// has finished).
double openPage(std::shared_ptr<web::WebView>& view) {
    const auto began = std::chrono::steady_clock::now();
    view = web::WebView::create({0, 0, 320, 504});
    view->loadHTMLString(kPage, "http://m.kelvor.com/apps");
    base::RunLoop::main().runUntil([&] { return view->documentSerial() > 0 && view->pagePicture(); }, 60);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

void BM_PageOpenCold(benchmark::State& state) {
    const double programBefore = residentMiB(0);
    const double threadsBefore = threads();
    const double webKitProcessesBefore = static_cast<double>(web::WebEngine::sharedInstance().helperProcesses().size());
    std::shared_ptr<web::WebView> view;
    for (auto _ : state) {
        state.SetIterationTime(openPage(view));
    }
    state.counters["program_MiB_no_page"] = programBefore;
    state.counters["threads_no_page"] = threadsBefore;
    state.counters["webkit_processes_no_page"] = webKitProcessesBefore;
    state.counters["program_MiB_page"] = residentMiB(0);
    state.counters["webkit_MiB_page"] = webKitMiB();
    state.counters["threads_page"] = threads();
    if (!view->pagePicture()) {
        state.SkipWithError(("no page shown: " + web::WebEngine::sharedInstance().startError()).c_str());
    }
}
// Once: only the process's first page is cold.
BENCHMARK(BM_PageOpenCold)->UseManualTime()->Iterations(1)->Repetitions(1)->Unit(benchmark::kMillisecond);

// A page one tap away: WebKit warmed ahead (as once the feed shows), and a person's second or more between taps.
void BM_PageOpenWarm(benchmark::State& state) {
    web::WebEngine::sharedInstance().prewarm();
    idle(2);
    for (auto _ : state) {
        std::shared_ptr<web::WebView> view;
        state.SetIterationTime(openPage(view));
        state.PauseTiming();
        view.reset();
        idle(1.5);
        state.ResumeTiming();
    }
    std::shared_ptr<web::WebView> shown;
    openPage(shown);
    state.counters["program_MiB_page"] = residentMiB(0);
    state.counters["webkit_MiB_page"] = webKitMiB();
}
BENCHMARK(BM_PageOpenWarm)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=1")
