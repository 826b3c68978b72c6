#include "platform/gfx/PangoShaper.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ThreadExit.h"
#include "platform/gfx/FontRegistry.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>
#include <pango/pangofc-fontmap.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace gfx {

namespace {

constexpr double kReferenceSize = 1024;
constexpr size_t kMaxCachedFaces = 1024;
// Each shaper has a font map of its own, which maps every font file it uses once more: the two CJK files alone
// hold about 2 MiB of resident memory per shaper, before a glyph is drawn. The main thread, which draws, keeps a
// shaper of its own; the other threads that measure text share these few.
constexpr size_t kSharedShapers = 2;

double fromPango(int units) {
    return double(units) / PANGO_SCALE;
}

// The face's own extents, as pango reports them, read from harfbuzz: pango_font_get_metrics() also lays out
// sample text to estimate character widths, in a context of its own whose font sets stay cached in the font map,
// about 35 KB of heap for every face and size met.
FontMetrics metricsOf(PangoFont* font) {
    FontMetrics m;
    hb_font_t* hb = font ? pango_font_get_hb_font(font) : nullptr;
    if (!hb)
        return m;
    hb_font_extents_t extents{};
    hb_font_get_extents_for_direction(hb, HB_DIRECTION_LTR, &extents);
    // A bitmap face (colour emoji) is drawn through a scaling matrix that fontconfig adds; it applies to the
    // vertical extents, not to the underline.
    double scale = 1;
    FcMatrix* matrix = nullptr;
    if (PANGO_IS_FC_FONT(font) &&
        FcPatternGetMatrix(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), FC_MATRIX, 0, &matrix) == FcResultMatch)
        scale = matrix->yy;
    const int ascent = int(extents.ascender * scale);
    const int descent = int(-extents.descender * scale);
    const int height = int((extents.ascender - extents.descender + extents.line_gap) * scale);
    hb_position_t thickness = PANGO_SCALE;
    hb_position_t position = -PANGO_SCALE;
    if (hb_position_t value = 0; hb_ot_metrics_get_position(hb, HB_OT_METRICS_TAG_UNDERLINE_SIZE, &value) && value)
        thickness = value;
    if (hb_position_t value = 0; hb_ot_metrics_get_position(hb, HB_OT_METRICS_TAG_UNDERLINE_OFFSET, &value) && value)
        position = value;
    m.ascent = fromPango(ascent);
    m.descent = fromPango(descent);
    m.leading = std::max(0.0, fromPango(height) - m.ascent - m.descent);
    m.underlinePosition = -fromPango(position);
    m.underlineThickness = fromPango(thickness);
    return m;
}

// Faces that shaping picked, shared by every thread.
struct FaceRegistry {
    std::mutex mutex;
    std::vector<std::pair<std::string, FontMetrics>> faces;
    std::unordered_map<std::string, uint32_t> ids;
};

FaceRegistry& faceRegistry() {
    static base::NoDestructor<FaceRegistry> registry;
    return *registry;
}

// Metrics of each family list and weight at the reference size; they scale linearly (no hinting).
struct FamilyMetrics {
    std::mutex mutex;
    std::map<std::pair<std::string_view, bool>, FontMetrics> metrics;
};

FamilyMetrics& familyMetrics() {
    static base::NoDestructor<FamilyMetrics> cache;
    return *cache;
}

struct DescriptionFree {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using DescriptionPtr = std::unique_ptr<PangoFontDescription, DescriptionFree>;

// Bold Chinese is drawn from the regular face made bold by the renderer: with the real bold CJK face mapped
// beside the regular one, the two font files alone held 32 MiB of the client's resident memory once enough
// different characters had been drawn. Latin in a bold font keeps the real bold face and its wider advances.
// The shaper asks for this weight over CJK text in a bold font; the font map turns it into the regular weight
// with synthetic emboldening.
constexpr int kSyntheticBoldWeight = 601;

bool drawsBoldFromRegular(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

void substituteSyntheticBold(FcPattern* pattern, gpointer) {
    double weight = 0;
    if (FcPatternGetDouble(pattern, FC_WEIGHT, 0, &weight) != FcResultMatch ||
        weight != FcWeightFromOpenTypeDouble(kSyntheticBoldWeight))
        return;
    FcPatternDel(pattern, FC_WEIGHT);
    FcPatternAddDouble(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternDel(pattern, FC_EMBOLDEN);
    FcPatternAddBool(pattern, FC_EMBOLDEN, FcTrue);
}

// Marks the CJK runs of text in a bold font for the regular face made bold.
void markSyntheticBold(std::string_view utf8, PangoAttrList* attrs) {
    const char* const begin = utf8.data();
    const char* const end = begin + utf8.size();
    const char* runStart = nullptr;
    auto close = [&](const char* at) {
        if (!runStart)
            return;
        PangoAttribute* weight = pango_attr_weight_new(PangoWeight(kSyntheticBoldWeight));
        weight->start_index = guint(runStart - begin);
        weight->end_index = guint(at - begin);
        pango_attr_list_insert(attrs, weight);
        runStart = nullptr;
    };
    for (const char* p = begin; p < end;) {
        const char* next = g_utf8_find_next_char(p, end);
        if (!next)
            next = end;
        if (drawsBoldFromRegular(g_utf8_get_char(p))) {
            if (!runStart)
                runStart = p;
        } else {
            close(p);
        }
        p = next;
    }
    close(end);
}

DescriptionPtr makeDescription(std::string_view families, bool bold, double size) {
    DescriptionPtr desc(pango_font_description_new());
    const std::string familyList(families);
    pango_font_description_set_family(desc.get(), familyList.c_str());
    pango_font_description_set_weight(desc.get(), bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_absolute_size(desc.get(), std::round(size * PANGO_SCALE));
    return desc;
}

} // namespace

struct PangoShaper::State {
    // A shaper that several threads share: each call holds the lock, and the cairo fonts it handed out stay
    // loaded for good, since another thread may still be drawing with one.
    bool shared = false;
    std::mutex mutex;
    PangoFontMap* fontMap = nullptr;
    PangoContext* context = nullptr;
    // Descriptions by (family list, weight, size in pango units).
    std::map<std::tuple<std::string_view, bool, int>, DescriptionPtr> descriptions;
    // Faces met while shaping on this thread (a reference held) and their ids.
    std::unordered_map<PangoFont*, uint32_t> faceIds;
    // Faces loaded for drawing, by id (a reference held).
    std::unordered_map<uint32_t, PangoFont*> drawFonts;

    State() {
        fontMap = pango_cairo_font_map_new();
        if (PANGO_IS_FC_FONT_MAP(fontMap))
            pango_fc_font_map_set_default_substitute(PANGO_FC_FONT_MAP(fontMap), substituteSyntheticBold, nullptr,
                                                     nullptr);
        context = pango_font_map_create_context(fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        // Unhinted outlines and metrics: a text measures the same at every scale and on every machine.
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(context, FALSE);
        pango_context_set_base_dir(context, PANGO_DIRECTION_LTR);
        pango_context_set_language(context, pango_language_from_string("zh-cn"));
    }

    ~State() {
        clearFaces();
        for (auto& [id, font] : drawFonts)
            g_object_unref(font);
        drawFonts.clear();
        descriptions.clear();
        g_object_unref(context);
        g_object_unref(fontMap);
    }

    void clearFaces() {
        for (auto& [font, id] : faceIds)
            g_object_unref(font);
        faceIds.clear();
        if (shared)
            return;
        for (auto& [id, font] : drawFonts)
            g_object_unref(font);
        drawFonts.clear();
    }

    PangoFontDescription* description(std::string_view families, bool bold, double size) {
        const int units = int(std::round(size * PANGO_SCALE));
        auto key = std::make_tuple(families, bold, units);
        auto it = descriptions.find(key);
        if (it == descriptions.end())
            it = descriptions.emplace(key, makeDescription(families, bold, size)).first;
        return it->second.get();
    }

    // `size` is the size the text asked for: a bitmap face (colour emoji) describes itself at the size of its
    // strike (109px) whatever size it serves, and loaded by that name it would draw every emoji at that size.
    uint32_t faceId(PangoFont* font, double size) {
        if (auto it = faceIds.find(font); it != faceIds.end())
            return it->second;
        if (faceIds.size() >= kMaxCachedFaces)
            clearFaces();
        PangoFontDescription* desc = pango_font_describe_with_absolute_size(font);
        pango_font_description_set_absolute_size(desc, std::round(size * PANGO_SCALE));
        // A face made bold by the renderer describes itself as regular; its name keeps it apart from the plain
        // regular face, so that drawing loads it made bold again.
        if (PANGO_IS_FC_FONT(font) && pango_font_description_get_weight(desc) < PANGO_WEIGHT_BOLD) {
            FcBool embolden = FcFalse;
            if (FcPatternGetBool(pango_fc_font_get_pattern(PANGO_FC_FONT(font)), FC_EMBOLDEN, 0, &embolden) ==
                    FcResultMatch &&
                embolden)
                pango_font_description_set_weight(desc, PangoWeight(kSyntheticBoldWeight));
        }
        char* text = pango_font_description_to_string(desc);
        std::string name(text ? text : "");
        g_free(text);
        pango_font_description_free(desc);

        uint32_t id;
        {
            auto& registry = faceRegistry();
            std::lock_guard lock(registry.mutex);
            auto it = registry.ids.find(name);
            if (it != registry.ids.end()) {
                id = it->second;
            } else {
                id = uint32_t(registry.faces.size());
                registry.faces.emplace_back(name, metricsOf(font));
                registry.ids.emplace(std::move(name), id);
            }
        }
        g_object_ref(font);
        faceIds.emplace(font, id);
        return id;
    }
};

PangoShaper::PangoShaper() : state_(std::make_unique<State>()) {}

PangoShaper::~PangoShaper() = default;

PangoShaper& PangoShaper::current() {
    if (base::isMainThread()) {
        constinit thread_local base::ThreadOwned<PangoShaper> own;
        return own.get();
    }
    // Shared, and never freed: a thread may end while another still draws with a font of the one it used.
    static PangoShaper* const* const shared = [] {
        auto** shapers = new PangoShaper*[kSharedShapers];
        for (size_t i = 0; i < kSharedShapers; ++i) {
            shapers[i] = new PangoShaper();
            shapers[i]->state_->shared = true;
        }
        return shapers;
    }();
    static std::atomic<size_t> next{0};
    thread_local PangoShaper* const mine = shared[next.fetch_add(1, std::memory_order_relaxed) % kSharedShapers];
    return *mine;
}

void PangoShaper::readAhead() {
    static base::NoDestructor<base::DispatchQueue> queue(base::DispatchQueue::createSerial("fonts ahead"));
    static std::once_flag started;
    std::call_once(started, [] {
        queue->async([] {
            // A font map starts pango's own set-up thread and returns; a shaper's would wait for it.
            g_object_unref(pango_cairo_font_map_new());
        });
    });
}

std::unique_lock<std::mutex> PangoShaper::lockIfShared() {
    if (state_->shared) {
        return std::unique_lock(state_->mutex);
    }
    // The main thread's own, kept by no lock. Its thread and not its sequence: a serial queue's task that runs
    // at once on the main thread runs in the queue's sequence and still uses this shaper.
    base::assertMainThread();
    return {};
}

std::vector<ShapedItem> PangoShaper::shape(std::string_view utf8, const Font& font) {
    std::vector<ShapedItem> out;
    if (utf8.empty() || !font.isValid() || utf8.size() > size_t(std::numeric_limits<int>::max()))
        return out;
    const auto lock = lockIfShared();
    PangoFontDescription* desc = state_->description(font.familyName(), font.isBold(), font.pointSize());
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_font_desc_new(desc));
    if (font.isBold())
        markSyntheticBold(utf8, attrs);
    const int length = int(utf8.size());
    GList* items = pango_itemize(state_->context, utf8.data(), 0, length, attrs, nullptr);
    PangoGlyphString* glyphs = pango_glyph_string_new();
    for (GList* l = items; l; l = l->next) {
        auto* item = static_cast<PangoItem*>(l->data);
        // Every run is laid out left to right; mixed-direction text keeps its logical order.
        item->analysis.level = 0;
        pango_shape_with_flags(utf8.data() + item->offset, item->length, utf8.data(), length, &item->analysis, glyphs,
                               PANGO_SHAPE_NONE);
        ShapedItem shaped;
        shaped.faceId = item->analysis.font ? state_->faceId(item->analysis.font, font.pointSize()) : 0;
        shaped.byteStart = uint32_t(item->offset);
        shaped.byteEnd = uint32_t(item->offset + item->length);
        shaped.glyphs.reserve(size_t(glyphs->num_glyphs));
        for (int i = 0; i < glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& info = glyphs->glyphs[i];
            ShapedGlyph g;
            const bool drawable =
                info.glyph != PANGO_GLYPH_EMPTY && !(info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) && item->analysis.font;
            g.glyph = drawable ? info.glyph : kNoGlyph;
            g.advance = fromPango(info.geometry.width);
            g.xOffset = fromPango(info.geometry.x_offset);
            g.yOffset = fromPango(info.geometry.y_offset);
            g.byteIndex = uint32_t(item->offset + glyphs->log_clusters[i]);
            shaped.glyphs.push_back(g);
        }
        out.push_back(std::move(shaped));
        pango_item_free(item);
    }
    pango_glyph_string_free(glyphs);
    g_list_free(items);
    pango_attr_list_unref(attrs);
    return out;
}

FontMetrics PangoShaper::metrics(const Font& font) {
    if (!font.isValid())
        return {};
    auto& cache = familyMetrics();
    const auto key = std::make_pair(font.familyName(), font.isBold());
    {
        std::lock_guard lock(cache.mutex);
        if (auto it = cache.metrics.find(key); it != cache.metrics.end())
            return it->second.scaled(font.pointSize() / kReferenceSize);
    }
    const auto lock = lockIfShared();
    PangoFont* loaded =
        pango_context_load_font(state_->context, state_->description(key.first, key.second, kReferenceSize));
    const FontMetrics reference = metricsOf(loaded);
    if (loaded)
        g_object_unref(loaded);
    {
        std::lock_guard lock(cache.mutex);
        cache.metrics.emplace(key, reference);
    }
    return reference.scaled(font.pointSize() / kReferenceSize);
}

FontMetrics PangoShaper::faceMetrics(uint32_t faceId) {
    auto& registry = faceRegistry();
    std::lock_guard lock(registry.mutex);
    return faceId < registry.faces.size() ? registry.faces[faceId].second : FontMetrics{};
}

cairo_scaled_font_t* PangoShaper::scaledFont(uint32_t faceId) {
    const auto lock = lockIfShared();
    auto it = state_->drawFonts.find(faceId);
    if (it == state_->drawFonts.end()) {
        std::string name;
        {
            auto& registry = faceRegistry();
            std::lock_guard lock(registry.mutex);
            if (faceId >= registry.faces.size())
                return nullptr;
            name = registry.faces[faceId].first;
        }
        PangoFontDescription* desc = pango_font_description_from_string(name.c_str());
        PangoFont* font = pango_font_map_load_font(state_->fontMap, state_->context, desc);
        pango_font_description_free(desc);
        if (!font)
            return nullptr;
        it = state_->drawFonts.emplace(faceId, font).first;
    }
    return pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(it->second));
}

} // namespace gfx
