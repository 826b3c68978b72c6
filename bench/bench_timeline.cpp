// Opening a home's timeline: one 15-entry "status/gets" page, the world's status texts with fresh ids, read
// from JSON and built into the home's status items with their texts laid out at the cell width, beside
// simdjson reading the same bytes and the bare graphics layer laying out the same texts as plain styled text
// with the skin's fonts: each status wrapped at the cell width, its time on one line and its client's name
// wrapped in what the time leaves of the width (BM_TimelineItemsBare), and the statuses alone
// (BM_TimelineContentsBare). Reading and laying out are measured apart.
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedTerminal.h"
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTimeData.h"

#include "KLBaseLibs/KLBundle.h"
#include "bench/BenchMain.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/Json.h"
#include "platform/gfx/TextMeasure.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int32_t kStatusesPage = 404;
constexpr int64_t kOwner = 600100001;
constexpr size_t kEntries = 15;
constexpr double kWidth = 264;

void prepare() {
    static const bool ready = [] {
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        KCResManager::sharedInstance();
        return true;
    }();
    (void)ready;
}

// Fifteen statuses of a page, as the server lists them.
std::string replyText() {
    const char* contents[] = {
        "【早间新闻】北京今日有雪，出行注意安全。",
        "今天天气不错，去颐和园走走。@李娜(200000002) 一起吗？[微笑]",
        "新学期开始了，图书馆的座位又要抢了 http://news.kelvor.test/library",
        "周末的音乐节现场太热闹了，下次还来！#校园音乐节#",
        "凯沃网官方新闻主页，每天早晚为你送上国内外要闻、社会热点和校园新鲜事。欢迎关注，也欢迎留言告诉我们你关心的话题。",
    };
    base::Array list;
    for (size_t i = 0; i < kEntries; ++i) {
        base::Value status;
        status.set("id", static_cast<int64_t>(3000000060001 + i));
        status.set("uid", kOwner);
        status.set("content", contents[i % std::size(contents)]);
        status.set("time", static_cast<int64_t>(1355180400000 - 3600000 * static_cast<int64_t>(i)));
        status.set("comment_count", static_cast<int64_t>(i % 4));
        status.set("source", "iPhone客户端");
        list.push_back(std::move(status));
    }
    base::Value reply;
    reply.set("status_list", std::move(list));
    reply.set("count", static_cast<int64_t>(kEntries * 4));
    return base::Json::write(reply);
}

void BM_TimelineRead(benchmark::State& state) {
    prepare();
    const std::string text = replyText();
    size_t entries = 0;
    for (auto _ : state) {
        entries += base::Json::read(text).value_or(base::Value())["status_list"].size();
    }
    benchmark::DoNotOptimize(entries);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kEntries));
}
BENCHMARK(BM_TimelineRead)->Unit(benchmark::kMicrosecond);

void BM_TimelineReadBare(benchmark::State& state) {
    prepare();
    const std::string text = replyText();
    simdjson::dom::parser parser;
    size_t entries = 0;
    for (auto _ : state) {
        simdjson::dom::element root;
        simdjson::dom::array list;
        if (parser.parse(text.data(), text.size()).get(root) || root["status_list"].get(list)) {
            state.SkipWithError("parse failed");
            break;
        }
        entries += list.size();
    }
    benchmark::DoNotOptimize(entries);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kEntries));
}
BENCHMARK(BM_TimelineReadBare)->Unit(benchmark::kMicrosecond);

void BM_TimelineItems(benchmark::State& state) {
    prepare();
    const base::Value reply = base::Json::read(replyText()).value_or(base::Value());
    size_t items = 0;
    for (auto _ : state) {
        items += KNNUserHomeModel::itemsOfReply(kStatusesPage, reply, kOwner, "凯沃新闻", "", 0).size();
    }
    benchmark::DoNotOptimize(items);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kEntries));
}
BENCHMARK(BM_TimelineItems)->Unit(benchmark::kMicrosecond);

// The texts of the page's statuses as the bare side gets them: the statuses from simdjson, the time labels
// as the client words them (wording dates is no layout) and the clients' names.
struct BareTexts {
    std::vector<std::string> contents;
    std::vector<std::string> times;
    std::vector<std::string> sources;
};

BareTexts bareTexts(const std::string& text, simdjson::dom::parser& parser) {
    BareTexts texts;
    simdjson::dom::element root;
    simdjson::dom::array list;
    if (parser.parse(text.data(), text.size()).get(root) || root["status_list"].get(list)) {
        return texts;
    }
    for (auto entry : list) {
        std::string_view content;
        std::string_view source;
        if (!entry["content"].get(content) && !entry["source"].get(source)) {
            texts.contents.emplace_back(content);
            texts.sources.emplace_back(source);
        }
    }
    for (const auto& row : KNNUserHomeModel::itemsOfReply(kStatusesPage, base::Json::read(text).value_or(base::Value()),
                                                          kOwner, "凯沃新闻", "", 0)) {
        const auto item = std::any_cast<KNNNewsFeedItemPtr>(row);
        texts.times.push_back(item && item->time() ? item->time()->time() : std::string());
    }
    return texts;
}

void BM_TimelineItemsBare(benchmark::State& state) {
    prepare();
    const std::string text = replyText();
    simdjson::dom::parser parser;
    const BareTexts texts = bareTexts(text, parser);
    if (texts.contents.size() != kEntries || texts.times.size() != kEntries) {
        state.SkipWithError("texts missing");
        return;
    }
    auto skin = KCResManager::sharedInstance();
    const gfx::Font content = *skin->fontForKey("_newsFeedSelfStatus");
    const gfx::Font time = *skin->fontForKey(KNNTimeData::kFontKey);
    const gfx::Font source = *skin->fontForKey(KNNNewsFeedTerminal::kFontKey);
    double height = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < kEntries; ++i) {
            height += gfx::TextMeasure::size(texts.contents[i], content, {kWidth, INFINITY},
                                             gfx::LineBreakMode::CharWrap)
                          .height;
            const double x = gfx::TextMeasure::sizeOfLine(texts.times[i], time).width + 2 * KNNTimeData::kGap;
            height += gfx::TextMeasure::size(texts.sources[i], source, {kWidth - x, INFINITY},
                                             gfx::LineBreakMode::CharWrap)
                          .height;
        }
    }
    benchmark::DoNotOptimize(height);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kEntries));
}
BENCHMARK(BM_TimelineItemsBare)->Unit(benchmark::kMicrosecond);

void BM_TimelineContentsBare(benchmark::State& state) {
    prepare();
    const std::string text = replyText();
    simdjson::dom::parser parser;
    const BareTexts texts = bareTexts(text, parser);
    const gfx::Font font = *KCResManager::sharedInstance()->fontForKey("_newsFeedSelfStatus");
    double height = 0;
    for (auto _ : state) {
        for (const std::string& content : texts.contents) {
            height += gfx::TextMeasure::size(content, font, {kWidth, INFINITY}, gfx::LineBreakMode::CharWrap).height;
        }
    }
    benchmark::DoNotOptimize(height);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kEntries));
}
BENCHMARK(BM_TimelineContentsBare)->Unit(benchmark::kMicrosecond);

} // namespace

// Rounds of the two sides alternate in random order; the medians are the figures to compare.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
