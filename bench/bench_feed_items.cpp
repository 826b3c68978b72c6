// Reply to feed items, the feed's hot path: the demo world's first page (15 feeds) and a mix of 200 feeds read
// from JSON and built into items laid out for the news feed cell, beside simdjson parsing the same bytes and
// the bare graphics layer wrapping the same texts (titles, descriptions, forwarded texts, comments, places,
// footers) in the same width with the skin's status font. Both measure with the installed fonts.
#include "KNClasses/NewsFeedModel/KNNNewsFeedItemFactory.h"

#include "KLBaseLibs/KLBundle.h"
#include "bench/BenchMain.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/Json.h"
#include "platform/gfx/TextMeasure.h"
#include "server/api/FeedApi.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int32_t kCellType = 2;

void prepare() {
    static const bool ready = [] {
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        KCResManager::getInstance();
        return true;
    }();
    (void)ready;
}

// The reply text of `count` feeds of the world, repeated with fresh ids past its end.
std::string replyText(size_t count) {
    const auto& feeds = server::FeedApi::feedWorld()["feeds"].asArray();
    base::Array list;
    for (size_t i = 0; i < count; ++i) {
        base::Value feed = feeds[i % feeds.size()];
        feed.set("id", static_cast<int64_t>(1000 + i));
        list.push_back(std::move(feed));
    }
    base::Value reply;
    reply.set("feed_list", std::move(list));
    reply.set("has_more", 1);
    return base::Json::write(reply);
}

void runItems(benchmark::State& state, size_t count) {
    prepare();
    const std::string text = replyText(count);
    size_t items = 0;
    for (auto _ : state) {
        const base::Value reply = base::Json::read(text).value_or(base::Value());
        items += KNNNewsFeedItemFactory::itemsWithFeeds(reply["feed_list"], kCellType).size();
    }
    benchmark::DoNotOptimize(items);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

// The texts an item lays out, read from simdjson's document.
void collectTexts(simdjson::dom::element feed, std::vector<std::string_view>& texts) {
    for (const char* key : {"title", "description"}) {
        std::string_view text;
        if (!feed[key].get(text) && !text.empty())
            texts.push_back(text);
    }
    std::string_view text;
    if (!feed["status_forward"]["status"].get(text))
        texts.push_back(text);
    if (!feed["place"]["pname"].get(text))
        texts.push_back(text);
    if (!feed["origin_title"].get(text))
        texts.push_back(text);
    simdjson::dom::array comments;
    if (!feed["comment_list"].get(comments)) {
        for (auto comment : comments) {
            if (!comment["content"].get(text))
                texts.push_back(text);
        }
    }
}

void runBare(benchmark::State& state, size_t count) {
    prepare();
    const std::string text = replyText(count);
    const gfx::Font font = *KCResManager::getInstance()->fontForKey("_newsFeedSelfStatus");
    const double width = 264;
    simdjson::dom::parser parser;
    double height = 0;
    std::vector<std::string_view> texts;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(text.data(), text.size()).get(root)) {
            state.SkipWithError("parse failed");
            break;
        }
        simdjson::dom::array feeds;
        if (root["feed_list"].get(feeds))
            break;
        for (auto feed : feeds) {
            texts.clear();
            collectTexts(feed, texts);
            for (std::string_view t : texts) {
                height += gfx::TextMeasure::size(t, font, {width, INFINITY}, gfx::LineBreakMode::CharWrap).height;
            }
        }
    }
    benchmark::DoNotOptimize(height);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

void BM_FirstPageToItems(benchmark::State& state) {
    runItems(state, 15);
}
BENCHMARK(BM_FirstPageToItems)->Unit(benchmark::kMillisecond);

void BM_FirstPageBare(benchmark::State& state) {
    runBare(state, 15);
}
BENCHMARK(BM_FirstPageBare)->Unit(benchmark::kMillisecond);

void BM_MixOf200ToItems(benchmark::State& state) {
    runItems(state, 200);
}
BENCHMARK(BM_MixOf200ToItems)->Unit(benchmark::kMillisecond);

void BM_MixOf200Bare(benchmark::State& state) {
    runBare(state, 200);
}
BENCHMARK(BM_MixOf200Bare)->Unit(benchmark::kMillisecond);

} // namespace

// Rounds of the two sides alternate in random order; the medians are the figures to compare.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
