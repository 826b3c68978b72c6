// Scrolling the news feed: a table of 200 mixed feeds of the demo world scrolled a screen at a time (cells
// reused and filled, laid out and drawn to the offscreen surface, skin pictures decoded beforehand), beside
// bare cairo and pango drawing the pictures and texts that the cells drew on each screen.
#include "KNClasses/NewsFeedCells/Kinds/KNNFeedCellsWiring.h"
#include "KNClasses/NewsFeedModel/Cell/KNNNewsFeedCell.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedItemFactory.h"

#include "KLBaseLibs/KLBundle.h"
#include "bench/BenchMain.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/Json.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/DrawRecording.h"
#include "platform/gfx/PangoShaper.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TableView.h"
#include "server/api/FeedApi.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cairo-ft.h>
#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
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

// The bare side draws what the cells drew: one pass of the client's side is recorded screen by screen (every
// picture as placed, every rectangle filled, every glyph run with its font, colour and place), then each screen is
// drawn again with cairo and pango alone: the same bitmaps through the same transforms and filters, the same texts
// shaped by a pango layout of the same font and size. The pictures are made cairo surfaces once, as a program keeps its
// decoded pictures; the layouts live for one pass of the table (each row's texts shaped once a pass, as the client sets
// each row once a pass). A layout is kept by its place in the table as well as its font and text: the rows repeat the
// world's feeds, and a text met again in another row is shaped again, as the client's cell for that row does.
struct BarePicture {
    std::shared_ptr<const gfx::Bitmap> bitmap;
    cairo_surface_t* surface = nullptr;
    cairo_matrix_t ctm;
    gfx::Rect dest;
    cairo_matrix_t userToPixels;
    double alpha = 1;
    cairo_filter_t filter = CAIRO_FILTER_GOOD;
};

struct BareText {
    std::string key; // font, text and place in the table: one layout a pass for each
    std::string text;
    PangoFontDescription* font = nullptr;
    double rgba[4] = {0, 0, 0, 1};
    cairo_matrix_t toDevice;
};

struct BareRect {
    cairo_matrix_t ctm;
    gfx::Rect rect;
    double rgba[4] = {0, 0, 0, 1};
};

using BareOp = std::variant<BarePicture, BareRect, BareText>;

cairo_matrix_t cairoMatrix(const gfx::AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

// The characters behind the glyphs of a face: its character map read backwards (the lowest printing character of
// a glyph), a space where the run draws nothing.
class GlyphTexts {
public:
    std::string text(uint32_t faceId, const std::vector<uint32_t>& glyphs) {
        auto it = maps_.find(faceId);
        if (it == maps_.end()) {
            it = maps_.emplace(faceId, mapOf(faceId)).first;
        }
        std::string out;
        for (uint32_t glyph : glyphs) {
            if (glyph == gfx::PangoShaper::kNoGlyph) {
                out.push_back(' ');
            } else if (auto c = it->second.find(glyph); c != it->second.end()) {
                char bytes[6];
                const int length = g_unichar_to_utf8(static_cast<gunichar>(c->second), bytes);
                out.append(bytes, static_cast<size_t>(length));
            }
        }
        return out;
    }

private:
    static std::unordered_map<uint32_t, uint32_t> mapOf(uint32_t faceId) {
        std::unordered_map<uint32_t, uint32_t> map;
        cairo_scaled_font_t* scaled = gfx::PangoShaper::current().scaledFont(faceId);
        FT_Face face = scaled ? cairo_ft_scaled_font_lock_face(scaled) : nullptr;
        if (!face) {
            return map;
        }
        hb_face_t* hbFace = hb_ft_face_create_referenced(face);
        hb_font_t* hbFont = hb_font_create(hbFace);
        hb_set_t* characters = hb_set_create();
        hb_face_collect_unicodes(hbFace, characters);
        hb_codepoint_t c = HB_SET_VALUE_INVALID;
        while (hb_set_next(characters, &c)) {
            hb_codepoint_t glyph = 0;
            if (c >= 0x20 && hb_font_get_nominal_glyph(hbFont, c, &glyph)) {
                map.try_emplace(glyph, c);
            }
        }
        hb_set_destroy(characters);
        hb_font_destroy(hbFont);
        hb_face_destroy(hbFace);
        cairo_ft_scaled_font_unlock_face(scaled);
        return map;
    }

    std::unordered_map<uint32_t, std::unordered_map<uint32_t, uint32_t>> maps_;
};

class BareScreens {
public:
    // `tops`: how far down the table each recorded screen starts, in device pixels.
    BareScreens(const std::vector<std::vector<gfx::DrawRecording::Entry>>& recorded, const std::vector<double>& tops) {
        GlyphTexts glyphTexts;
        std::unordered_set<std::string> keys;
        for (const auto& entries : recorded) {
            const double top = tops.at(screens_.size());
            auto& screen = screens_.emplace_back();
            for (const auto& entry : entries) {
                if (const auto* picture = std::get_if<gfx::DrawnPicture>(&entry)) {
                    screen.push_back(BarePicture{picture->bitmap, surfaceOf(picture->bitmap), cairoMatrix(picture->ctm),
                                                 picture->dest, cairoMatrix(picture->userToPixels), picture->alpha,
                                                 static_cast<cairo_filter_t>(picture->filter)});
                    ++pictures_;
                } else if (const auto* fill = std::get_if<gfx::DrawnRect>(&entry)) {
                    const gfx::Color& c = fill->color;
                    screen.push_back(
                        BareRect{cairoMatrix(fill->ctm), fill->rect, {c.r(), c.g(), c.b(), c.a() * fill->alpha}});
                    ++fills_;
                } else if (const auto* run = std::get_if<gfx::DrawnGlyphs>(&entry)) {
                    BareText text;
                    text.text = glyphTexts.text(run->faceId, run->glyphs);
                    text.font = fontOf(run->family, run->size, run->bold);
                    // A row cut by a screen's edge is drawn on both screens at the same place in the table.
                    const long x = std::lround(run->toDevice.tx);
                    const long y = std::lround(run->toDevice.ty + top);
                    text.key = run->family + (run->bold ? "|b|" : "|r|") + std::to_string(run->size) + "|" +
                               std::to_string(x) + "," + std::to_string(y) + "|" + text.text;
                    keys.insert(text.key);
                    text.rgba[0] = run->color.r();
                    text.rgba[1] = run->color.g();
                    text.rgba[2] = run->color.b();
                    text.rgba[3] = run->color.a() * run->alpha;
                    text.toDevice = cairoMatrix(run->toDevice);
                    screen.push_back(std::move(text));
                    ++texts_;
                }
            }
        }
        layouts_ = keys.size();
        fontMap_ = pango_cairo_font_map_new();
        context_ = pango_font_map_create_context(fontMap_);
        // The client's text options: no hinting, outlines at their exact size, grey antialiasing.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context_, options);
        cairo_font_options_destroy(options);
    }
    ~BareScreens() {
        for (auto& [bitmap, surface] : surfaces_) {
            cairo_surface_destroy(surface);
        }
        for (auto& [key, font] : fonts_) {
            pango_font_description_free(font);
        }
        g_object_unref(context_);
        g_object_unref(fontMap_);
    }
    BareScreens(const BareScreens&) = delete;
    BareScreens& operator=(const BareScreens&) = delete;

    size_t screens() const { return screens_.size(); }
    size_t pictures() const { return pictures_; }
    size_t texts() const { return texts_; }
    size_t fills() const { return fills_; }
    size_t layouts() const { return layouts_; }

    // One pass over every screen; what it draws, in pixels, for the checks outside the timed loop.
    void pass(int pixelWidth, int pixelHeight, const std::function<void(cairo_surface_t*)>& drawn = {}) {
        std::unordered_map<std::string, PangoLayout*> layouts;
        for (const auto& screen : screens_) {
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
            cairo_t* cr = cairo_create(surface);
            for (const auto& op : screen) {
                if (const auto* picture = std::get_if<BarePicture>(&op)) {
                    draw(cr, *picture);
                } else if (const auto* fill = std::get_if<BareRect>(&op)) {
                    cairo_set_matrix(cr, &fill->ctm);
                    cairo_rectangle(cr, fill->rect.x(), fill->rect.y(), fill->rect.width(), fill->rect.height());
                    cairo_set_source_rgba(cr, fill->rgba[0], fill->rgba[1], fill->rgba[2], fill->rgba[3]);
                    cairo_fill(cr);
                } else {
                    draw(cr, std::get<BareText>(op), layouts);
                }
            }
            cairo_destroy(cr);
            cairo_surface_flush(surface);
            if (drawn) {
                drawn(surface);
            }
            benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
            cairo_surface_destroy(surface);
        }
        for (auto& [key, layout] : layouts) {
            g_object_unref(layout);
        }
    }

private:
    static void draw(cairo_t* cr, const BarePicture& picture) {
        cairo_set_matrix(cr, &picture.ctm);
        cairo_rectangle(cr, picture.dest.x(), picture.dest.y(), picture.dest.width(), picture.dest.height());
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture.surface);
        cairo_pattern_set_matrix(pattern, &picture.userToPixels);
        cairo_pattern_set_filter(pattern, picture.filter);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        cairo_set_source(cr, pattern);
        if (picture.alpha >= 1) {
            cairo_fill(cr);
        } else {
            cairo_save(cr);
            cairo_clip(cr);
            cairo_paint_with_alpha(cr, picture.alpha);
            cairo_restore(cr);
        }
        cairo_pattern_destroy(pattern);
    }

    void draw(cairo_t* cr, const BareText& text, std::unordered_map<std::string, PangoLayout*>& layouts) {
        auto it = layouts.find(text.key);
        if (it == layouts.end()) {
            PangoLayout* layout = pango_layout_new(context_);
            pango_layout_set_font_description(layout, text.font);
            pango_layout_set_text(layout, text.text.c_str(), static_cast<int>(text.text.size()));
            it = layouts.emplace(text.key, layout).first;
        }
        cairo_set_matrix(cr, &text.toDevice);
        cairo_set_source_rgba(cr, text.rgba[0], text.rgba[1], text.rgba[2], text.rgba[3]);
        cairo_move_to(cr, 0, -pango_layout_get_baseline(it->second) / double(PANGO_SCALE));
        pango_cairo_show_layout(cr, it->second);
    }

    cairo_surface_t* surfaceOf(const std::shared_ptr<const gfx::Bitmap>& bitmap) {
        auto it = surfaces_.find(bitmap.get());
        if (it == surfaces_.end()) {
            auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bitmap->pixels()));
            it = surfaces_
                     .emplace(bitmap.get(),
                              cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, bitmap->width(),
                                                                  bitmap->height(), int(bitmap->bytesPerRow())))
                     .first;
        }
        return it->second;
    }

    PangoFontDescription* fontOf(const std::string& family, double size, bool bold) {
        const std::string key = family + (bold ? "|b|" : "|r|") + std::to_string(size);
        auto it = fonts_.find(key);
        if (it == fonts_.end()) {
            PangoFontDescription* font = pango_font_description_new();
            pango_font_description_set_family(font, family.c_str());
            pango_font_description_set_absolute_size(font, std::round(size * PANGO_SCALE));
            pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
            it = fonts_.emplace(key, font).first;
        }
        return it->second;
    }

    std::vector<std::vector<BareOp>> screens_;
    std::unordered_map<const gfx::Bitmap*, cairo_surface_t*> surfaces_;
    std::unordered_map<std::string, PangoFontDescription*> fonts_;
    PangoFontMap* fontMap_ = nullptr;
    PangoContext* context_ = nullptr;
    size_t pictures_ = 0;
    size_t texts_ = 0;
    size_t fills_ = 0;
    size_t layouts_ = 0;
};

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
CLIENT_BENCHMARK_MAIN("--benchmark_repetitions=3", "--benchmark_enable_random_interleaving=true",
                      "--benchmark_report_aggregates_only=true");
