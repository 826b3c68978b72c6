// Converting and sorting 5,000 Chinese names by their pinyin, as the friends list does, beside a bare
// std::unordered_map loop over the same table doing the same conversion and sort.
#include "core/Pinyin.h"

#include "KLBaseLibs/KLBundle.h"
#include "bench/BarePinyin.h"
#include "bench/BenchMain.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

std::filesystem::path tablePath() {
    return benchsupport::pinyinTablePath();
}

const std::unordered_map<char16_t, std::string>& bareTable() {
    return benchsupport::barePinyinTable();
}

// Two- and three-character names drawn from the table's characters, with a few Latin and unknown ones.
const std::vector<std::string>& names() {
    // Built once, on the first call, and shared by both benchmarks, so the two sides convert the
    // same strings whichever runs first. The rows point into this list, so it must stay unchanged
    // while they are in use.
    static const auto list = [] {
        std::vector<char16_t> units;
        for (const auto& [unit, pinyin] : bareTable()) {
            units.push_back(unit);
        }
        // Iteration order of an unordered_map is unspecified. Sorting first makes the fixed seed
        // below pick the same names from the same table on every run.
        std::sort(units.begin(), units.end());
        std::mt19937 random(7);
        std::vector<std::string> result;
        for (int i = 0; i < 5000; ++i) {
            std::u16string name;
            const int length = 2 + static_cast<int>(random() % 2);
            for (int k = 0; k < length; ++k) {
                // With an empty table the remainder would divide by zero, so a fixed character
                // stands in.
                name += units.empty() ? u'张' : units[random() % units.size()];
            }
            // Holds for i = 0, 50, ..., 4950, which gives 100 of the 5,000 names a Latin ending.
            if (i % 50 == 0) {
                name += u"Li";
            }
            result.push_back(base::text::fromUtf16(name));
        }
        return result;
    }();
    return list;
}

// Orders rows by the bytes of the converted string alone. Names with equal pinyin end up in no
// particular order, since std::sort is not stable.
void sortByPinyin(std::vector<std::pair<std::string, const std::string*>>& rows) {
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void BM_PinyinCovertAndSort(benchmark::State& state) {
    KLBundle::setResourcePath(tablePath().parent_path());
    Pinyin& pinyin = Pinyin::sharedInstance();
    // Waiting here, before the timed loop, keeps the loading of the map out of the figures.
    if (!pinyin.waitForMap()) {
        state.SkipWithError("no pinyin table among the resources");
        return;
    }
    const auto& list = names();
    for (auto _ : state) {
        // Rows start afresh in each round, because sorting in place would otherwise hand the next
        // round input already in order.
        std::vector<std::pair<std::string, const std::string*>> rows;
        rows.reserve(list.size());
        for (const std::string& name : list) {
            rows.emplace_back(pinyin.covert(name), &name);
        }
        sortByPinyin(rows);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_PinyinCovertAndSort);

void BM_BareMapAndSort(benchmark::State& state) {
    const auto& table = bareTable();
    const auto& list = names();
    if (table.empty()) {
        state.SkipWithError("no pinyin table among the resources");
        return;
    }
    for (auto _ : state) {
        std::vector<std::pair<std::string, const std::string*>> rows;
        rows.reserve(list.size());
        for (const std::string& name : list) {
            std::string converted;
            for (const char16_t unit : base::text::toUtf16(name)) {
                if (const auto found = table.find(unit); found != table.end()) {
                    converted += found->second;
                } else {
                    // A unit without an entry is kept as it is, converted back to UTF-8 on its
                    // own.
                    converted += base::text::fromUtf16(std::u16string_view(&unit, 1));
                }
            }
            rows.emplace_back(std::move(converted), &name);
        }
        sortByPinyin(rows);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_BareMapAndSort);

} // namespace

// Rounds of the two sides alternate in random order; the medians are the figures to compare.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
