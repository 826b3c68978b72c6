// Feed-row text layout: 1,000 typical feed texts (Chinese sentences with @-mentions, emoticon codes, links
// and topics) parsed and laid out into rich-text elements for a cell width, beside the bare graphics layer
// wrapping the same texts as plain text (mentions without their ids, emoticon codes left out) with one pango
// layout each, in the same width, font and line spacing. Both measure with the installed fonts.
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"

#include "bench/BareText.h"
#include "bench/BenchMain.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextMeasure.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr int kTexts = 1000;
constexpr double kWidth = 265; // the content width of a feed cell on a 320-point screen
constexpr double kFontSize = 15;

struct FeedText {
    std::string marked; // as the server sends it
    std::string plain;  // what the reader sees
};

std::vector<FeedText> feedTexts() {
    static const char* kSentences[] = {"今天天气真好，一起出去走走吧", "刚看完这部电影，推荐给大家",
                                       "周末的聚会大家都来吗",         "新学期开始了，加油",
                                       "这家店的菜味道不错，下次还来", "终于考完试了"};
    static const char* kNames[] = {"张三", "李小四", "王五", "赵六六"};
    static const char* kCodes[] = {"(微笑)", "(大笑)", "[al06]", "[jj07]", "(good)"};
    std::vector<FeedText> texts;
    for (int i = 0; i < kTexts; ++i) {
        FeedText t;
        auto both = [&](const std::string& marked, const std::string& plain) {
            t.marked += marked;
            t.plain += plain;
        };
        both(kSentences[i % 6], kSentences[i % 6]);
        if (i % 2 == 0) {
            const std::string name = kNames[i % 4];
            both("@" + name + "(" + std::to_string(200000000 + i) + ") ", "@" + name + " ");
        }
        t.marked += kCodes[i % 5];
        if (i % 3 == 0) {
            const std::string link = "http://t.cn/a" + std::to_string(i);
            both(" " + link + " ", " " + link + " ");
        }
        if (i % 7 == 0) {
            both("#校园生活#(http://t.cn/topic" + std::to_string(i) + ")", "#校园生活#");
        }
        both(kSentences[(i + 3) % 6], kSentences[(i + 3) % 6]);
        t.marked += kCodes[(i + 2) % 5];
        texts.push_back(std::move(t));
    }
    return texts;
}

void BM_RichTextFeedRows(benchmark::State& state) {
    const auto texts = feedTexts();
    double height = 0;
    for (auto _ : state) {
        for (const auto& t : texts) {
            KNNCustomRichText rich;
            rich.setFontSize(kFontSize);
            rich.setLineSpace(5);
            rich.setRichText(t.marked, kWidth);
            height += rich.height();
        }
    }
    benchmark::DoNotOptimize(height);
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_RichTextFeedRows)->Unit(benchmark::kMillisecond);

void BM_BareTextLayout(benchmark::State& state) {
    const auto texts = feedTexts();
    const auto font = benchsupport::bareFont(kFontSize);
    PangoFontMap* fonts = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(fonts);
    double height = 0;
    for (auto _ : state) {
        for (const auto& t : texts) {
            PangoLayout* layout = pango_layout_new(context);
            pango_layout_set_font_description(layout, font.get());
            pango_layout_set_width(layout, static_cast<int>(kWidth * PANGO_SCALE));
            pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
            pango_layout_set_spacing(layout, 5 * PANGO_SCALE);
            pango_layout_set_text(layout, t.plain.c_str(), static_cast<int>(t.plain.size()));
            int width = 0;
            int layoutHeight = 0;
            pango_layout_get_pixel_size(layout, &width, &layoutHeight);
            height += layoutHeight;
            g_object_unref(layout);
        }
    }
    g_object_unref(context);
    g_object_unref(fonts);
    benchmark::DoNotOptimize(height);
    state.SetItemsProcessed(state.iterations() * kTexts);
}
BENCHMARK(BM_BareTextLayout)->Unit(benchmark::kMillisecond);

} // namespace

// Rounds of the two sides alternate in random order; the medians are the figures to compare.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
