// Scrolling the news feed: a table of 200 mixed feeds of the demo world scrolled a screen at a time (cells
// reused and filled, laid out and drawn to the offscreen surface, skin pictures decoded beforehand), beside
// bare cairo and pango drawing the pictures and texts that the cells drew on each screen.
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemFactory.h"
#include "KNClasses/NewsFeedCells/Module/NewsFeedCellsModule.h"

#include "KLBaseLibs/KLBundle.h"
#include "bench/BareScreens.h"
#include "bench/BenchMain.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/Json.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/DrawRecording.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TableView.h"
#include "server/api/FeedApi.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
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
        KCResManager::sharedInstance();
        NewsFeedCellsModule::registerCells();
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

std::shared_ptr<ui::TableView> scrollTable(const std::shared_ptr<ScrollFeedSource>& source) {
    auto table = ui::TableView::create({0, 0, kScrollScreenWidth, kScrollScreenHeight});
    table->setDataSource(source);
    table->setDelegate(source);
    table->reloadData();
    table->layoutIfNeeded();
    return table;
}

// The table scrolled a screen at a time: each screen laid out (cells reused and filled), then `screen` runs.
template <typename Screen> void scrollScreens(ui::TableView& table, Screen&& screen) {
    const double end = table.contentSize().height;
    for (double y = 0; y < end; y += kScrollScreenHeight) {
        table.setContentOffset({0, y});
        table.layoutIfNeeded();
        screen();
    }
}

void BM_FeedScrollScreens(benchmark::State& state) {
    scrollPrepare();
    auto source = std::make_shared<ScrollFeedSource>(scrollItems());
    auto table = scrollTable(source);
    size_t screens = 0;
    for (auto _ : state) {
        scrollScreens(*table, [&] {
            benchmark::DoNotOptimize(ui::Snapshot::view(*table, kScrollScale));
            ++screens;
        });
    }
    state.SetItemsProcessed(static_cast<int64_t>(screens));
}
BENCHMARK(BM_FeedScrollScreens)->Unit(benchmark::kMillisecond);

// The bare side draws what the cells drew on each screen (bench/BareScreens.h); the layouts live for one pass of
// the table (each row's texts shaped once a pass, as the client sets each row once a pass).
using benchsupport::BareScreens;

void BM_FeedScrollScreensBare(benchmark::State& state) {
    scrollPrepare();
    auto source = std::make_shared<ScrollFeedSource>(scrollItems());
    auto table = scrollTable(source);
    // KELVOR_BENCH_SCREENS names a folder for one screen of each side as PNG, to look at what both draw.
    const char* pictures = std::getenv("KELVOR_BENCH_SCREENS");
    constexpr size_t kShownScreen = 2;
    std::vector<std::vector<gfx::DrawRecording::Entry>> recorded;
    std::vector<double> tops;
    scrollScreens(*table, [&] {
        tops.push_back(table->contentOffset().y * kScrollScale);
        gfx::DrawRecording recording;
        const auto image = ui::Snapshot::view(*table, kScrollScale);
        if (pictures && recorded.size() == kShownScreen) {
            ui::Snapshot::writePng(image, std::filesystem::path(pictures) / "feed-scroll-client.png");
        }
        recorded.push_back(recording.take());
    });
    BareScreens bare(recorded, tops);
    const int pixelWidth = static_cast<int>(std::ceil(kScrollScreenWidth * kScrollScale));
    const int pixelHeight = static_cast<int>(std::ceil(kScrollScreenHeight * kScrollScale));
    if (pictures) {
        size_t index = 0;
        bare.pass(pixelWidth, pixelHeight, [&](cairo_surface_t* surface) {
            if (index++ == kShownScreen) {
                const auto file = std::filesystem::path(pictures) / "feed-scroll-bare.png";
                cairo_surface_write_to_png(surface, file.c_str());
            }
        });
    }
    size_t screens = 0;
    for (auto _ : state) {
        bare.pass(pixelWidth, pixelHeight);
        screens += bare.screens();
    }
    state.SetItemsProcessed(static_cast<int64_t>(screens));
    state.counters["pictures_a_screen"] = double(bare.pictures()) / double(bare.screens());
    state.counters["texts_a_screen"] = double(bare.texts()) / double(bare.screens());
    state.counters["layouts_a_pass"] = double(bare.layouts());
    state.counters["fills_a_screen"] = double(bare.fills()) / double(bare.screens());
}
BENCHMARK(BM_FeedScrollScreensBare)->Unit(benchmark::kMillisecond);

} // namespace

// Rounds of the two sides alternate in random order; the medians are the figures to compare.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
