// Reply to feed items, the feed's hot path: the demo world's first page (15 feeds) and replies of 100, 1,000 and
// 10,000 feeds read from JSON and built into items laid out for the news feed cell, beside simdjson parsing the same
// bytes and the bare graphics layer laying out the same texts in the same widths and fonts: titles, descriptions,
// forwarded texts, places, commenters' names and comments wrapped; the footer's time (formatted by ICU) and the
// client's name measured on one line. Both measure with the installed fonts, and both keep a JSON parser from one
// read to the next only for replies small enough that the client keeps one.
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemFactory.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPlace.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedTerminal.h"
#include "KNClasses/Floors/NewsFeedModel/Parts/KNNTimeData.h"

#include "KLBaseLibs/KLBundle.h"
#include "bench/BenchMain.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "platform/gfx/AttributedString.h"
#include "platform/gfx/TextMeasure.h"
#include "server/api/FeedApi.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>
#include <unicode/smpdtfmt.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int32_t kCellType = 2;

void prepare() {
    static const bool ready = [] {
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        KCResManager::sharedInstance();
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

gfx::Font skinFont(std::string_view key) {
    return *KCResManager::sharedInstance()->fontForKey(key);
}

// What the bare side lays out, with the fonts the items use.
struct BareFonts {
    gfx::Font status = skinFont("_newsFeedSelfStatus");
    gfx::Font place = skinFont(KNNNewsFeedPlace::kFontKey);
    gfx::Font footer = skinFont(KNNTimeData::kFontKey);
    gfx::Font comment = skinFont(KNNNewsFeedItemBase::kCommentFontKey);
};

// Laid out afresh, as a new feed's texts are: the measure's cache of this thread's recent lines would answer the
// repeated rounds of the same feeds here, and the items lay their texts out without it.
double wrapped(std::string_view text, const gfx::Font& font, double width) {
    gfx::TextAttributes attributes;
    attributes.font = font;
    const auto lines = gfx::TextMeasure::lines(gfx::AttributedString::fromUtf8(text, attributes), font,
                                               {width, INFINITY}, gfx::LineBreakMode::CharWrap);
    return gfx::TextMeasure::sizeOf(lines, font, width).height;
}

// A feed's time in words, in whole seconds.
std::string timeWords(int64_t milliseconds, icu::SimpleDateFormat& format) {
    icu::UnicodeString words;
    format.format(static_cast<UDate>(milliseconds / 1000 * 1000), words);
    std::string utf8;
    words.toUTF8String(utf8);
    return utf8;
}

// The texts of one feed laid out as its item lays them out.
double layOutFeed(simdjson::dom::element feed, const BareFonts& fonts, icu::SimpleDateFormat& format) {
    constexpr double kWidth = 264;
    double height = 0;
    std::string_view text;
    for (const char* key : {"title", "description"}) {
        if (!feed[key].get(text) && !text.empty())
            height += wrapped(text, fonts.status, kWidth);
    }
    if (!feed["status_forward"]["status"].get(text))
        height += wrapped(text, fonts.status, kWidth);
    if (!feed["place"]["pname"].get(text))
        height += wrapped(text, fonts.place, kWidth);
    // The footer: the time in words and the client's name past its two-character lead.
    int64_t time = 0;
    if (!feed["time"].get(time))
        height += gfx::TextMeasure::sizeOfLine(timeWords(time, format), fonts.footer).height;
    if (!feed["origin_title"].get(text) && base::text::utf16Length(text) > 2)
        height += wrapped(base::text::substringUtf16(text, 2), fonts.footer, kWidth);
    simdjson::dom::array comments;
    if (!feed["comment_list"].get(comments)) {
        for (auto comment : comments) {
            if (!comment["user_name"].get(text))
                height += wrapped(std::string(text) + ": ", fonts.comment, kWidth - 16);
            if (!comment["content"].get(text))
                height += wrapped(text, fonts.comment, kWidth - 16);
            // A comment's time is worded too (not measured).
            if (!comment["time"].get(time))
                benchmark::DoNotOptimize(timeWords(time, format));
        }
    }
    return height;
}

void runBare(benchmark::State& state, size_t count) {
    prepare();
    const std::string text = replyText(count);
    const BareFonts fonts;
    UErrorCode status = U_ZERO_ERROR;
    // The world's feeds are of an earlier year, which the client words with the year.
    icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8("yyyy年MM月dd日 HH:mm"), icu::Locale("zh_CN"), status);
    if (U_FAILURE(status)) {
        state.SkipWithError("no date format");
        return;
    }
    // The client keeps its parser for the next read only for replies up to a size, and reads a larger one with
    // a parser of its own (memory that is faulted in again at each read): so does this side.
    simdjson::dom::parser kept;
    const bool keeps = text.size() <= base::Json::kKeptParserLimit;
    double height = 0;
    for (auto _ : state) {
        simdjson::dom::parser own;
        simdjson::dom::parser& parser = keeps ? kept : own;
        simdjson::dom::element root;
        if (parser.parse(text.data(), text.size()).get(root)) {
            state.SkipWithError("parse failed");
            break;
        }
        simdjson::dom::array feeds;
        if (root["feed_list"].get(feeds))
            break;
        for (auto feed : feeds) {
            height += layOutFeed(feed, fonts, format);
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

// Per row the same at every size: items_per_second is the figure to compare across the sizes.
void BM_FeedReplyToItems(benchmark::State& state) {
    runItems(state, static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_FeedReplyToItems)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FeedReplyBare(benchmark::State& state) {
    runBare(state, static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_FeedReplyBare)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

// Rounds of the two sides alternate in random order; the medians are the figures to compare.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
