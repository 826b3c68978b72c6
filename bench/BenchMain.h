#pragma once
// The main function of a benchmark program. A program names the run settings its figures need (repetitions,
// interleaving, which statistic to read) once, in its own file, so that running it bare or through
// `./run bench` measures the same way; flags given on the command line come after those settings and win.

#include "platform/base/DispatchQueue.h"

#include <benchmark/benchmark.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace benchsupport {

inline int runBenchmarks(int argc, char** argv, std::initializer_list<const char*> settings) {
    std::vector<std::string> texts(settings.begin(), settings.end());
    std::vector<char*> args{argv[0]};
    for (std::string& text : texts) {
        args.push_back(text.data());
    }
    for (int i = 1; i < argc; ++i) {
        args.push_back(argv[i]);
    }
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Work the benchmarks left on the worker queues (JSON reads, pictures) ends before main returns: the
    // statics it uses are destroyed after that.
    base::DispatchQueue::resetForTesting();
    return 0;
}

} // namespace benchsupport

// main() with the program's own settings, e.g. CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5").
#define CLIENT_BENCHMARK_MAIN(...)                                                                                     \
    int main(int argc, char** argv) {                                                                                  \
        return benchsupport::runBenchmarks(argc, argv, {__VA_ARGS__});                                                 \
    }
