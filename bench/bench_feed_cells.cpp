// Feed cells a screenful at a time: the demo world's feeds of every kind, each row measured and filled into a
// reused cell of its kind (layout), then the screenful drawn offscreen (draw); beside bare pango and cairo
// drawing what the cells drew (the layout pair: the same texts measured at the frames the cells gave them).
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemFactory.h"
#include "KNClasses/Floors/RichText/KNNCustomRichLabel.h"
#include "KNClasses/NewsFeedCells/Module/NewsFeedCellsModule.h"

#include "KLBaseLibs/KLBundle.h"
#include "bench/BareScreens.h"
#include "bench/BareText.h"
#include "bench/BenchMain.h"
#include "core/Skin/KCResManager.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/DrawRecording.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TableView.h"
#include "server/api/FeedApi.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kCellsCellType = 2;
constexpr double kCellsScreenWidth = 320;
constexpr double kCellsScreenHeight = 568;
constexpr double kCellsScale = 2;

struct CellsWorld {
    std::vector<KNNFeedItemPtr> items;
    std::shared_ptr<ui::TableView> measuring;
};

const CellsWorld& cellsWorld() {
    static const CellsWorld world = [] {
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        KCResManager::sharedInstance();
        NewsFeedCellsModule::install();
        CellsWorld made;
        for (auto& item :
             KNNNewsFeedItemFactory::itemsWithFeeds(server::FeedApi::feedWorld()["feeds"], kCellsCellType)) {
            made.items.push_back(item);
        }
        made.measuring = ui::TableView::create({0, 0, kCellsScreenWidth, kCellsScreenHeight});
        return made;
    }();
    return world;
}

// A screenful of rows from `first` on: cells reused by identifier, measured and filled, stacked in a page view.
class CellsScreen {
public:
    std::shared_ptr<ui::View> fill(size_t first) {
        const auto& world = cellsWorld();
        auto page = ui::View::create(gfx::Rect{0, 0, kCellsScreenWidth, kCellsScreenHeight});
        std::map<std::string, size_t> used;
        double y = 0;
        for (size_t i = first; y < kCellsScreenHeight; ++i) {
            const auto& item = world.items[i % world.items.size()];
            const std::string identifier = KNNNewsFeedCell::cellIdentifier(item).value_or(std::string());
            auto& pool = cells_[identifier];
            const size_t index = used[identifier]++;
            if (index == pool.size()) {
                pool.push_back(KNNNewsFeedCell::cellWithObject(item, kCellsCellType, identifier));
            }
            const auto& cell = pool[index];
            const double height = KNNNewsFeedCell::cellHeight(world.measuring.get(), item, kCellsCellType);
            cell->prepareForReuse();
            cell->setFrame({0, y, kCellsScreenWidth, height});
            cell->setObject(item);
            page->addSubview(cell);
            y += height;
        }
        page->layoutIfNeeded();
        return page;
    }

private:
    std::map<std::string, std::vector<std::shared_ptr<KNNNewsFeedCell>>> cells_;
};

void BM_FeedCellsLayoutScreen(benchmark::State& state) {
    CellsScreen screen;
    size_t first = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(screen.fill(first++));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FeedCellsLayoutScreen)->Unit(benchmark::kMicrosecond);

// The rows' texts a screenful shows, each measured by pango at its frame's width, as a client that measures
// while it lays out would; the pieces come from the cells, so both sides handle the same texts.
void BM_FeedCellsLayoutScreenBare(benchmark::State& state);

// Screenfuls through the world, each with cells of its own, filled once.
std::vector<std::shared_ptr<ui::View>> cellsPages() {
    std::vector<std::shared_ptr<ui::View>> pages;
    for (size_t first = 0; first < cellsWorld().items.size(); first += 3) {
        CellsScreen own;
        pages.push_back(own.fill(first));
    }
    return pages;
}

void BM_FeedCellsDrawScreen(benchmark::State& state) {
    const auto pages = cellsPages();
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ui::Snapshot::view(*pages[next++ % pages.size()], kCellsScale));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FeedCellsDrawScreen)->Unit(benchmark::kMicrosecond);

// What a screenful shows, as the bare libraries draw it: texts and pictures at the cells' frames.
struct CellsPiece {
    gfx::Rect frame;
    std::string text;
    gfx::ImagePtr image;
};

void cellsCollect(const ui::View& view, const ui::View& page, std::vector<CellsPiece>& pieces) {
    if (view.isHidden()) {
        return;
    }
    const gfx::Rect frame = view.convertRectTo(view.bounds(), &page);
    if (const auto* label = dynamic_cast<const ui::Label*>(&view); label && !label->text().empty()) {
        pieces.push_back({frame, label->text(), nullptr});
    } else if (const auto* rich = dynamic_cast<const KNNCustomRichLabel*>(&view)) {
        pieces.push_back({frame, rich->getRichText(), nullptr});
    } else if (const auto* picture = dynamic_cast<const ui::ImageView*>(&view); picture && picture->image()) {
        pieces.push_back({frame, {}, picture->image()});
    }
    for (const auto& child : view.subviews()) {
        cellsCollect(*child, page, pieces);
    }
}

// What the client drew on each screenful, recorded once and drawn again by cairo and pango alone with the same
// fonts, shaping and fills (bench/BareScreens.h). A filled page's labels keep their lines from draw to draw, so
// the bare side keeps each page's layouts too.
void BM_FeedCellsDrawScreenBare(benchmark::State& state) {
    std::vector<std::vector<gfx::DrawRecording::Entry>> recorded;
    std::vector<double> tops;
    for (const auto& page : cellsPages()) {
        gfx::DrawRecording recording;
        benchmark::DoNotOptimize(ui::Snapshot::view(*page, kCellsScale));
        tops.push_back(1e6 * static_cast<double>(recorded.size())); // each page's texts are its own
        recorded.push_back(recording.take());
    }
    benchsupport::BareScreens bare(recorded, tops);
    benchsupport::BareScreens::Layouts layouts;
    const int pixelWidth = static_cast<int>(std::ceil(kCellsScreenWidth * kCellsScale));
    const int pixelHeight = static_cast<int>(std::ceil(kCellsScreenHeight * kCellsScale));
    size_t next = 0;
    for (auto _ : state) {
        bare.draw(next++ % bare.screens(), pixelWidth, pixelHeight, layouts);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["texts_a_screen"] = double(bare.texts()) / double(bare.screens());
    state.counters["pictures_a_screen"] = double(bare.pictures()) / double(bare.screens());
    state.counters["fills_a_screen"] = double(bare.fills()) / double(bare.screens());
}
BENCHMARK(BM_FeedCellsDrawScreenBare)->Unit(benchmark::kMicrosecond);

void BM_FeedCellsLayoutScreenBare(benchmark::State& state) {
    std::vector<std::vector<CellsPiece>> screens;
    for (const auto& page : cellsPages()) {
        screens.emplace_back();
        cellsCollect(*page, *page, screens.back());
    }
    PangoFontMap* fonts = pango_cairo_font_map_get_default();
    PangoContext* context = pango_font_map_create_context(fonts);
    const auto bare = benchsupport::bareFont(14);
    PangoFontDescription* font = bare.get();
    size_t next = 0;
    for (auto _ : state) {
        double total = 0;
        for (const CellsPiece& piece : screens[next++ % screens.size()]) {
            if (piece.text.empty()) {
                continue;
            }
            PangoLayout* layout = pango_layout_new(context);
            pango_layout_set_font_description(layout, font);
            pango_layout_set_width(layout, static_cast<int>(piece.frame.width() * PANGO_SCALE));
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            pango_layout_set_text(layout, piece.text.c_str(), static_cast<int>(piece.text.size()));
            int width = 0;
            int height = 0;
            pango_layout_get_pixel_size(layout, &width, &height);
            total += height;
            g_object_unref(layout);
        }
        benchmark::DoNotOptimize(total);
    }
    g_object_unref(context);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_FeedCellsLayoutScreenBare)->Unit(benchmark::kMicrosecond);

} // namespace

// Rounds of the sides alternate in random order; the medians are the figures to compare.
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=5", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
