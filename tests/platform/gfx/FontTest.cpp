// Fonts by the names the screens use, the faces that draw them, and the metrics of the fixed face.
#include "platform/gfx/Font.h"
#include "platform/gfx/Context.h"
#include "platform/gfx/FixedFace.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/PangoShaper.h"
#include "platform/gfx/TextDrawing.h"
#include "platform/gfx/TextMeasure.h"

#include <cairo-ft.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace gfx {
namespace {

// Checks how fonts are found by name, then how text becomes glyphs and pixels. Shaping splits a
// string into items, each with a byte range, glyphs and a face id, and the shaper turns that id
// back into a cairo font or into metrics. The shaper comes from PangoShaper::current(), which
// depends on the calling thread, so the tests also look up on one thread an id made on another.
// Expected values are either fixed numbers or results worked out on the main thread or by pango
// itself.
TEST(FontTest, AliasTableMapsClientNamesToInstalledFamilies) {
    struct {
        const char* name;
        const char* firstFamily;
        bool bold;
    } cases[] = {
        {"STHeitiSC-Light", "Noto Sans CJK SC", false}, {"STHeitiSC-Medium", "Noto Sans CJK SC", true},
        {"Heiti SC", "Noto Sans CJK SC", false},        {"Helvetica", "DejaVu Sans", false},
        {"Helvetica-Bold", "DejaVu Sans", true},        {"AmericanTypewriter", "DejaVu Sans Mono", false},
    };
    for (const auto& c : cases) {
        const auto font = Font::fontWithName(c.name, 13);
        ASSERT_TRUE(font) << c.name;
        EXPECT_EQ(font->fontName(), c.name);
        // Only the start of the family name is compared, so anything that follows the first family
        // does not matter here.
        EXPECT_TRUE(font->familyName().starts_with(c.firstFamily)) << c.name;
        EXPECT_EQ(font->isBold(), c.bold) << c.name;
        EXPECT_EQ(font->pointSize(), 13);
        EXPECT_GT(font->lineHeight(), 13) << c.name;
    }
    // An unknown name gives an empty result rather than a substitute font, so callers have to
    // check before dereferencing.
    EXPECT_FALSE(Font::fontWithName("Comic Sans", 12));
    EXPECT_FALSE(Font::fontWithName("helvetica", 12)); // names are exact
    EXPECT_EQ(Font::systemFont(12).fontName(), FontRegistry::kSystemFontName);
    EXPECT_TRUE(Font::boldSystemFont(12).isBold());
    // Equality goes by what the font is, not how it was made: a 12 point font resized to 20 equals
    // one created at 20.
    EXPECT_EQ(Font::systemFont(12).withSize(20), Font::systemFont(20));
    EXPECT_NE(Font::systemFont(12), Font::fixedFont(12));
}

TEST(FontTest, FixedFaceMetricsAreFractionsOfTheSize) {
    // At size 16 the expected fractions come out as whole numbers, so exact comparison works:
    // ascent 12 is 3/4 of the size, descent and leading 4 are 1/4 each, and the line height is 12
    // + 4 + 4 = 20.
    const FontMetrics m = Font::fixedFont(16).metrics();
    EXPECT_EQ(m.ascent, 12);
    EXPECT_EQ(m.descent, 4);
    EXPECT_EQ(m.leading, 4);
    EXPECT_EQ(m.lineHeight(), 20);
    EXPECT_EQ(m.underlinePosition, 2);
    EXPECT_EQ(m.underlineThickness, 1);
    // The advance takes no font size: it is a fraction of the size, half for a Latin letter and
    // the whole for a wide character.
    EXPECT_EQ(FixedFace::advance(U'a'), 0.5);
    EXPECT_EQ(FixedFace::advance(U'中'), 1);
    EXPECT_EQ(FixedFace::advance(U'あ'), 1);
    EXPECT_EQ(FixedFace::advance(U'Ａ'), 1); // full-width form
    // A combining accent, a zero width joiner and a newline take no room, so they must not widen a
    // measured line.
    EXPECT_EQ(FixedFace::advance(U'\u0301'), 0);
    EXPECT_EQ(FixedFace::advance(U'\u200d'), 0);
    EXPECT_EQ(FixedFace::advance(U'\n'), 0);
}

} // namespace
} // namespace gfx

// Bold Chinese comes from the regular face made bold, so the bold CJK font file is never read for it; Latin in a
// bold font keeps the real bold face. A face shaped on one thread draws the same way on another.
TEST(FontTest, BoldChineseDrawsFromTheRegularFaceMadeBold) {
    // Both fields are needed: the style name alone reads "Regular" for the plain face and for the
    // one made bold.
    struct Drawn {
        std::string style;
        bool synthetic;
    };
    auto drawnWith = [](uint32_t faceId) {
        // The shaper is looked up inside the lambda, so a call from another thread resolves the id
        // through that thread's shaper.
        cairo_scaled_font_t* scaled = PangoShaper::current().scaledFont(faceId);
        EXPECT_TRUE(scaled);
        // ASSERT_TRUE cannot be used in a lambda that returns a value, so a missing font is
        // reported above and an empty result is returned.
        if (!scaled)
            return Drawn{};
        FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
        // The style name belongs to the FreeType face, so it is copied into a string while the
        // face is still locked. The null check matters because a string cannot be built from a
        // null pointer.
        Drawn drawn{face && face->style_name ? face->style_name : "",
                    (cairo_ft_font_face_get_synthesize(cairo_scaled_font_get_font_face(scaled)) &
                     CAIRO_FT_SYNTHESIZE_BOLD) != 0};
        cairo_ft_scaled_font_unlock_face(scaled);
        return drawn;
    };

    const std::string text = "粗体，Bold";
    const auto items = PangoShaper::current().shape(text, Font::boldSystemFont(15));
    ASSERT_EQ(items.size(), 2u);
    // Offsets count UTF-8 bytes, not characters: the three characters, full-width comma included,
    // take 3 bytes each, so the first item runs from 0 to 9.
    EXPECT_EQ(text.substr(items[0].byteStart, items[0].byteEnd - items[0].byteStart), "粗体，");
    const Drawn chinese = drawnWith(items[0].faceId);
    const Drawn latin = drawnWith(items[1].faceId);
    EXPECT_EQ(chinese.style, "Regular");
    EXPECT_TRUE(chinese.synthetic);
    EXPECT_EQ(latin.style, "Bold");
    EXPECT_FALSE(latin.synthetic);

    Drawn elsewhere;
    // Joining at once keeps the captured references valid and makes the result safe to read on the
    // next lines.
    std::thread([&] { elsewhere = drawnWith(items[0].faceId); }).join();
    EXPECT_EQ(elsewhere.style, "Regular");
    EXPECT_TRUE(elsewhere.synthetic);

    // Regular text keeps the plain regular face, and bold Latin its wider bold advances.
    const auto regular = PangoShaper::current().shape(text, Font::systemFont(15));
    // Without this an empty result would let the loop below pass without checking anything.
    ASSERT_FALSE(regular.empty());
    for (const auto& item : regular)
        EXPECT_FALSE(drawnWith(item.faceId).synthetic);
    EXPECT_GT(TextMeasure::width("Bold", Font::boldSystemFont(15)), TextMeasure::width("Bold", Font::systemFont(15)));
    // Emboldening the regular face leaves its advances alone, so Chinese text measures the same in
    // both weights.
    EXPECT_EQ(TextMeasure::width("粗体", Font::boldSystemFont(15)), TextMeasure::width("粗体", Font::systemFont(15)));
}

// Threads other than the main one share a few shapers (each holds a font map that maps the font files again),
// one call at a time: many threads shaping and drawing at once get what the main thread gets.
TEST(FontTest, OtherThreadsShareAFewShapersAndShapeAsTheMainThreadDoes) {
    const std::string text = "凯沃网 Kaiwo，粗体 bold";
    auto glyphsOf = [&](const Font& font) {
        std::vector<uint32_t> glyphs;
        for (const auto& item : PangoShaper::current().shape(text, font)) {
            // The face id is only checked to resolve on the calling thread; the comparison between
            // threads rests on glyph ids and their order.
            EXPECT_TRUE(PangoShaper::current().scaledFont(item.faceId));
            for (const auto& g : item.glyphs)
                glyphs.push_back(g.glyph);
        }
        return glyphs;
    };
    // The reference glyphs are made before any thread starts and are only read afterwards, so they
    // need no lock.
    const auto regular = glyphsOf(Font::systemFont(14));
    const auto bold = glyphsOf(Font::boldSystemFont(17));
    ASSERT_FALSE(regular.empty());

    constexpr int kThreads = 8;
    std::mutex mutex;
    std::set<const PangoShaper*> shapers;
    int same = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            bool matches = true;
            // Once a round differs, the && skips shaping in the rounds that remain, and the thread
            // counts as not matching.
            for (int round = 0; round < 20; ++round)
                matches =
                    matches && glyphsOf(Font::systemFont(14)) == regular && glyphsOf(Font::boldSystemFont(17)) == bold;
            // The lock is taken only after the rounds are done, so the threads really do shape at
            // the same time. It guards the shared set and counter.
            std::lock_guard lock(mutex);
            shapers.insert(&PangoShaper::current());
            same += matches ? 1 : 0;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(same, kThreads);
    // Eight threads may see at most two distinct shapers between them, and the main thread's own
    // is not one of them.
    EXPECT_LE(shapers.size(), 2u);
    EXPECT_FALSE(shapers.contains(&PangoShaper::current()));
}

// Face metrics are read from the face's own extents without pango's sample layouts; they are the metrics pango
// reports, for outline faces and for the colour emoji face, which is scaled by a matrix.
TEST(FontTest, FaceMetricsAreThoseThatPangoReports) {
    PangoFontMap* map = pango_cairo_font_map_new();
    PangoContext* context = pango_font_map_create_context(map);
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinting is turned off because hinted metrics are rounded to whole pixels and would not match
    // unrounded face extents.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    // The context keeps its own copy of the options, so they can be freed here.
    cairo_font_options_destroy(options);
    auto expectLikePango = [&](const ShapedItem& item, double size) {
        PangoFontDescription* description = pango_font_description_new();
        const FontMetrics ours = PangoShaper::faceMetrics(item.faceId);
        cairo_scaled_font_t* scaled = PangoShaper::current().scaledFont(item.faceId);
        ASSERT_TRUE(scaled);
        // The family and weight are read from the face that was actually shaped with, so pango
        // loads that same face and not the first one of the font's family list.
        FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
        ASSERT_TRUE(face);
        pango_font_description_set_family(description, face->family_name);
        pango_font_description_set_weight(description, face->style_flags & FT_STYLE_FLAG_BOLD ? PANGO_WEIGHT_BOLD
                                                                                              : PANGO_WEIGHT_NORMAL);
        cairo_ft_scaled_font_unlock_face(scaled);
        // An absolute size is in device units, free of any dots-per-inch scaling; pango counts
        // 1024 to the unit, so 15 becomes 15360.
        pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
        PangoFont* font = pango_context_load_font(context, description);
        PangoFontMetrics* theirs = pango_font_get_metrics(font, nullptr);
        const double unit = 1.0 / PANGO_SCALE;
        EXPECT_DOUBLE_EQ(ours.ascent, pango_font_metrics_get_ascent(theirs) * unit);
        EXPECT_DOUBLE_EQ(ours.descent, pango_font_metrics_get_descent(theirs) * unit);
        EXPECT_DOUBLE_EQ(ours.lineHeight(), pango_font_metrics_get_height(theirs) * unit);
        // Pango gives the underline position as a height above the baseline, while ours is
        // positive below it, hence the minus sign.
        EXPECT_DOUBLE_EQ(ours.underlinePosition, -pango_font_metrics_get_underline_position(theirs) * unit);
        EXPECT_DOUBLE_EQ(ours.underlineThickness, pango_font_metrics_get_underline_thickness(theirs) * unit);
        pango_font_metrics_unref(theirs);
        g_object_unref(font);
        pango_font_description_free(description);
    };
    const struct {
        Font font;
        const char* text;
    } cases[] = {
        {Font::systemFont(15), "凯沃网"},
        {Font::boldSystemFont(17), "Bold"},
        {*Font::fontWithName("Helvetica", 13), "Helvetica"},
        {*Font::fontWithName("AmericanTypewriter", 11), "mono"},
        {Font::systemFont(15), "😀"},
        {Font::systemFont(23.5), "😀"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto items = PangoShaper::current().shape(c.text, c.font);
        // Each sample must stay in one face, so that its first item stands for the whole text.
        ASSERT_EQ(items.size(), 1u);
        expectLikePango(items[0], c.font.pointSize());
    }
    g_object_unref(context);
    g_object_unref(map);
}
// An emoji comes from a bitmap face with one strike of 109 pixels, scaled to the text's size: drawn from a line
// shaped at one size, it keeps that size.
TEST(FontTest, EmojiAreDrawnAtTheSizeOfTheirText) {
    for (const double size : {15.0, 23.5}) {
        SCOPED_TRACE(size);
        auto context = Context::createImage({120, 60}, true, 1);
        // The white ground lets the scan below treat every pixel that is not opaque white as part
        // of the emoji.
        context->setFillColor(Color::whiteColor());
        context->fillRect({0, 0, 120, 60});
        TextDrawing::drawAtPoint(*context, "😀", {10, 10}, Font::systemFont(size));
        const ImagePtr image = context->image();
        const auto& bitmap = *image->bitmap();
        // The bounds start inside out, so if nothing is drawn bottom stays at -1, below top, and
        // the assertion after the scan fails.
        int top = bitmap.height();
        int bottom = -1;
        int right = -1;
        for (int y = 0; y < bitmap.height(); ++y) {
            for (int x = 0; x < bitmap.width(); ++x) {
                if (bitmap.pixel(x, y) != 0xFFFFFFFF) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_GE(bottom, top) << "nothing drawn";
        // The drawn height may differ from the size by 35 percent: at size 15 it must lie between
        // 9.75 and 20.25 rows.
        EXPECT_NEAR(bottom - top + 1, size, size * 0.35);
        // The text starts at x = 10, so at size 15 no ink may reach x = 32.5.
        EXPECT_LT(right, 10 + 1.5 * size);
    }
}
