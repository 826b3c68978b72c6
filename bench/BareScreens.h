#pragma once
// The bare side of the feed's drawing pairs: what the client's cells drew, recorded (gfx::DrawRecording: every
// picture as placed, every rectangle filled, every glyph run with its font, colour and place), drawn again with
// cairo and pango alone: the same bitmaps through the same transforms and filters, the same fills, the same texts
// shaped by a pango layout of the same font and size, with the client's text options. The pictures are made
// cairo surfaces once, as a program keeps its decoded pictures. A layout is kept by its text's place as well as
// its font and text, so a text met again in another row is shaped again, as the client's cell for that row does;
// how long layouts live is the caller's (one pass of a table, or as long as a drawn page stays filled).

#include "platform/gfx/DrawRecording.h"
#include "platform/gfx/PangoShaper.h"

#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <cairo-ft.h>
#include <hb-ft.h>
#include <hb.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace benchsupport {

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

inline cairo_matrix_t cairoMatrix(const gfx::AffineTransform& t) {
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

    // Layouts of the texts, by the key of each text: kept as long as a caller holds them.
    class Layouts {
    public:
        Layouts() = default;
        Layouts(const Layouts&) = delete;
        Layouts& operator=(const Layouts&) = delete;
        ~Layouts() {
            for (auto& [key, layout] : kept_) {
                g_object_unref(layout);
            }
        }

    private:
        friend class BareScreens;
        std::unordered_map<std::string, PangoLayout*> kept_;
    };

    // One pass over every screen, each text shaped once in the pass; what it draws, in pixels, for the checks
    // outside the timed loop.
    void pass(int pixelWidth, int pixelHeight, const std::function<void(cairo_surface_t*)>& drawn = {}) {
        Layouts layouts;
        for (size_t screen = 0; screen < screens_.size(); ++screen) {
            draw(screen, pixelWidth, pixelHeight, layouts, drawn);
        }
    }

    // One screen into a new surface, with the layouts of `layouts` (made there when missing).
    void draw(size_t screen, int pixelWidth, int pixelHeight, Layouts& layouts,
              const std::function<void(cairo_surface_t*)>& drawn = {}) {
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
        cairo_t* cr = cairo_create(surface);
        for (const auto& op : screens_[screen]) {
            if (const auto* picture = std::get_if<BarePicture>(&op)) {
                draw(cr, *picture);
            } else if (const auto* fill = std::get_if<BareRect>(&op)) {
                cairo_set_matrix(cr, &fill->ctm);
                cairo_rectangle(cr, fill->rect.x(), fill->rect.y(), fill->rect.width(), fill->rect.height());
                cairo_set_source_rgba(cr, fill->rgba[0], fill->rgba[1], fill->rgba[2], fill->rgba[3]);
                cairo_fill(cr);
            } else {
                draw(cr, std::get<BareText>(op), layouts.kept_);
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

} // namespace benchsupport
