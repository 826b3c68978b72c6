// Scrolling the news feed: a table of 200 mixed feeds of the demo world scrolled a screen at a time (cells
// reused and filled, laid out and drawn to the offscreen surface, skin pictures decoded beforehand), beside
// bare cairo and pango drawing the same texts and pictures at the same row frames.
#include "KNClasses/NewsFeedCells/Kinds/KNNFeedCellsWiring.h"
#include "KNClasses/NewsFeedModel/Cell/KNNNewsFeedCell.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedComment.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedItemFactory.h"
#include "KNClasses/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/RichText/KNNCustomRichText.h"

#include "KLBaseLibs/KLBundle.h"
#include "bench/BareText.h"
#include "bench/BenchMain.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/Json.h"
#include "platform/gfx/Context.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TableView.h"
#include "server/api/FeedApi.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kScrollCellType = 2;
constexpr double kScrollScreenWidth = 320;
constexpr double kScrollScreenHeight = 568;
constexpr double kScrollScale = 2;
constexpr size_t kScrollRows = 200;

void scrollPrepare() {
    static const bool ready = [] {
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        KCResManager::getInstance();
        KNNFeedCellsWiring::install();
        return true;
    }();
    (void)ready;
}

std::vector<KNNFeedItemPtr> scrollItems() {
    const auto& feeds = server::FeedApi::feedWorld()["feeds"].asArray();
    base::Array list;
    for (size_t i = 0; list.size() < kScrollRows; ++i) {
        base::Value feed = feeds[i % feeds.size()];
        feed.set("id", static_cast<int64_t>(1000 + i));
        list.push_back(std::move(feed));
    }
    std::vector<KNNFeedItemPtr> items;
    for (auto& item : KNNNewsFeedItemFactory::itemsWithFeeds(base::Value(std::move(list)), kScrollCellType)) {
        items.push_back(item);
    }
    return items;
}

// The feed screen's table in little: the cell the factory names, reused by identifier, filled with setObject.
class ScrollFeedSource : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    explicit ScrollFeedSource(std::vector<KNNFeedItemPtr> items) : items_(std::move(items)) {}
    int numberOfRowsInSection(ui::TableView&, int) override { return static_cast<int>(items_.size()); }
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override {
        const auto& item = items_[static_cast<size_t>(indexPath.row)];
        const std::string identifier = KNNNewsFeedCell::cellIdentifier(item).value_or(std::string());
        auto cell = std::dynamic_pointer_cast<KNNNewsFeedCell>(table.dequeueReusableCellWithIdentifier(identifier));
        if (!cell) {
            cell = KNNNewsFeedCell::cellWithObject(item, kScrollCellType, identifier);
        }
        cell->setFrame({0, 0, table.bounds().width(), *heightForRowAtIndexPath(table, indexPath)});
        cell->setObject(item);
        return cell;
    }
    std::optional<double> heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) override {
        return KNNNewsFeedCell::cellHeight(&table, items_[static_cast<size_t>(indexPath.row)], kScrollCellType);
    }
    const std::vector<KNNFeedItemPtr>& items() const { return items_; }

private:
    std::vector<KNNFeedItemPtr> items_;
};

void BM_FeedScrollScreens(benchmark::State& state) {
    scrollPrepare();
    auto source = std::make_shared<ScrollFeedSource>(scrollItems());
    auto table = ui::TableView::create({0, 0, kScrollScreenWidth, kScrollScreenHeight});
    table->setDataSource(source);
    table->setDelegate(source);
    table->reloadData();
    table->layoutIfNeeded();
    size_t screens = 0;
    for (auto _ : state) {
        const double end = table->contentSize().height;
        for (double y = 0; y < end; y += kScrollScreenHeight) {
            table->setContentOffset({0, y});
            table->layoutIfNeeded();
            benchmark::DoNotOptimize(ui::Snapshot::view(*table, kScrollScale));
            ++screens;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(screens));
}
BENCHMARK(BM_FeedScrollScreens)->Unit(benchmark::kMillisecond);

// The texts of a row as the cells show them: the author, the body and the comment lines.
std::vector<std::string> scrollTexts(const KNNNewsFeedItemBase& item) {
    std::vector<std::string> texts{item.userName()};
    if (const auto* status = dynamic_cast<const KNNSimpleFeedItem*>(&item); status && status->content()) {
        texts.push_back(status->content()->richText());
    }
    const auto* footer = dynamic_cast<const KNNNewsFeedFooterParts*>(&item);
    if (footer && footer->comments()) {
        for (const auto& comment : *footer->comments()) {
            if (comment && comment->content()) {
                texts.push_back(comment->content()->richText());
            }
        }
    }
    return texts;
}

void BM_FeedScrollScreensBare(benchmark::State& state) {
    scrollPrepare();
    const auto items = scrollItems();
    const auto head = KCResManager::getInstance()->imageForKey("main_head_profile");
    const auto panel = KCResManager::getInstance()->imageForKey("feed_bg");
    std::vector<double> heights;
    std::vector<std::vector<std::string>> texts;
    double total = 0;
    {
        auto measuring = ui::TableView::create({0, 0, kScrollScreenWidth, kScrollScreenHeight});
        for (const auto& item : items) {
            heights.push_back(KNNNewsFeedCell::cellHeight(measuring.get(), item, kScrollCellType));
            texts.push_back(scrollTexts(*item));
            total += heights.back();
        }
    }
    const auto bare = benchsupport::bareFont(15);
    PangoFontDescription* font = bare.get();
    size_t screens = 0;
    for (auto _ : state) {
        for (double top = 0; top < total; top += kScrollScreenHeight) {
            auto context = gfx::Context::createImage({kScrollScreenWidth, kScrollScreenHeight}, true, kScrollScale);
            double y = 0;
            for (size_t row = 0; row < items.size(); y += heights[row], ++row) {
                if (y + heights[row] < top || y > top + kScrollScreenHeight) {
                    continue;
                }
                const double rowTop = y - top;
                if (panel) {
                    context->drawImage(*panel, gfx::Rect(0, rowTop, kScrollScreenWidth, heights[row]));
                }
                if (head) {
                    context->drawImage(*head, gfx::Rect(10, rowTop + 10, 35, 35));
                }
                context->drawWith([&](cairo_t* cr) {
                    double line = rowTop + 10;
                    for (const std::string& text : texts[row]) {
                        PangoLayout* layout = pango_cairo_create_layout(cr);
                        pango_layout_set_font_description(layout, font);
                        pango_layout_set_width(layout, 264 * PANGO_SCALE);
                        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
                        pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
                        cairo_move_to(cr, 55, line);
                        pango_cairo_show_layout(cr, layout);
                        int width = 0;
                        int height = 0;
                        pango_layout_get_pixel_size(layout, &width, &height);
                        line += height + 4;
                        g_object_unref(layout);
                    }
                });
            }
            benchmark::DoNotOptimize(context.get());
            ++screens;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(screens));
}
BENCHMARK(BM_FeedScrollScreensBare)->Unit(benchmark::kMillisecond);

} // namespace

// Rounds of the two sides alternate in random order; the medians are the figures to compare.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=3", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
