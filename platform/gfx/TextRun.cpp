/*
 * Measures, slices and draws one run of glyphs that share a font and attributes. Clusters tie
 * string indices to ranges of the glyph array; their advances give the width, while the glyphs'
 * own advances move the pen, so the two must add up alike. The run's x_ is set when TextLine
 * assembles a line, and positions and drawing depend on it. draw picks the colour and drawGlyphs
 * paints through the context.
 */
#include "platform/gfx/TextRun.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/DrawRecording.h"
#include "platform/gfx/PangoShaper.h"

#include <cairo.h>

namespace gfx {

TextRange TextRun::range() const {
    if (clusters_.empty())
        return {};
    const auto& last = clusters_.back();
    // Relies on clusters in string order: starts 4 and 5 with lengths 1 and 2 give location 4,
    // length 3.
    return {clusters_.front().start, last.start + last.length - clusters_.front().start};
}

double TextRun::width() const {
    double w = 0;
    for (const auto& c : clusters_)
        w += c.advance;
    return w;
}

TypographicBounds TextRun::typographicBounds() const {
    return {metrics_.ascent, metrics_.descent, metrics_.leading, width()};
}

std::vector<Point> TextRun::positions() const {
    std::vector<Point> out;
    out.reserve(glyphs_.size());
    double pen = x_;
    for (const auto& g : glyphs_) {
        // Offsets shift this one glyph without moving the pen. They are y-down, hence the sign
        // change for the y-up line space.
        out.push_back({pen + g.xOffset, -g.yOffset});
        pen += g.advance;
    }
    return out;
}

std::vector<size_t> TextRun::stringIndices() const {
    std::vector<size_t> out(glyphs_.size());
    for (const auto& c : clusters_) {
        // Glyphs of one cluster share its start, so an index can appear more than once.
        for (uint32_t g = c.glyphBegin; g < c.glyphEnd; ++g)
            out[g] = c.start;
    }
    return out;
}

// Keeps a cluster whole when its start is in the range. The copy's x_ is not carried over:
// assemble has to place it before it is drawn.
TextRun TextRun::slice(TextRange range) const {
    TextRun out;
    out.kind_ = kind_;
    out.faceId_ = faceId_;
    out.font_ = font_;
    out.metrics_ = metrics_;
    out.attributes_ = attributes_;
    for (const auto& c : clusters_) {
        if (!rangeContains(range, c.start))
            continue;
        Cluster copy = c;
        // Glyph indices are counted anew in the copy: if the first cluster kept had glyphs 5 to 7,
        // it now has 0 to 2.
        copy.glyphBegin = uint32_t(out.glyphs_.size());
        out.glyphs_.insert(out.glyphs_.end(), glyphs_.begin() + c.glyphBegin, glyphs_.begin() + c.glyphEnd);
        copy.glyphEnd = uint32_t(out.glyphs_.size());
        out.clusters_.push_back(copy);
    }
    return out;
}

// Puts every cluster at the start of the replaced text and gives the last one its whole length, so
// range() returns just that text. For location 12 and length 8, all start at 12 and the last has
// length 8.
void TextRun::coverRange(TextRange replaced) {
    for (auto& c : clusters_) {
        c.start = uint32_t(replaced.location);
        c.length = 0;
    }
    if (!clusters_.empty())
        clusters_.back().length = uint32_t(replaced.length);
}

void TextRun::draw(Context& context, Point lineOrigin) const {
    // An object run takes up width in the line but paints nothing here.
    if (kind_ == Kind::Object || clusters_.empty())
        return;
    // The fill colour belongs to the caller's context, so it is put back after the run.
    const Color saved = context.fillColor();
    context.setFillColor(attributes_.foregroundColor.value_or(Color::blackColor()));
    drawGlyphs(context, lineOrigin);
    context.setFillColor(saved);
}

void TextRun::drawGlyphs(Context& context, Point lineOrigin) const {
    cairo_scaled_font_t* scaledFont = kind_ == Kind::Shaped ? PangoShaper::current().scaledFont(faceId_) : nullptr;
    const double runWidth = width();
    // Glyph outlines are y-down: they are drawn in the caller's y-up space flipped back around the baseline.
    std::vector<cairo_glyph_t> glyphs;
    if (scaledFont) {
        glyphs.reserve(glyphs_.size());
        double pen = 0;
        for (const auto& g : glyphs_) {
            // A missing glyph is left out, but the pen still moves on, so the glyphs after it keep
            // their places.
            if (g.id != kNoGlyph)
                glyphs.push_back({g.id, pen + g.xOffset, g.yOffset});
            pen += g.advance;
        }
    }
    double thickness = std::max(metrics_.underlineThickness, 0.5);
    if (attributes_.underline == UnderlineStyle::Thick)
        thickness *= 2;
    const bool underline = attributes_.underline != UnderlineStyle::None && runWidth > 0;

    // Where the run puts pixels, so that a clip around it (its label's bounds) need not be applied: the glyphs'
    // ink, a fixed face's boxes, the underline; two device pixels more for where glyph pictures land.
    Rect ink{0, 0, 0, 0};
    if (!glyphs.empty()) {
        cairo_text_extents_t e;
        cairo_scaled_font_glyph_extents(scaledFont, glyphs.data(), int(glyphs.size()), &e);
        // Cairo measures the bearings from the first glyph's origin, so that origin is added back.
        // Glyphs without ink, such as spaces, add nothing.
        if (e.width > 0 && e.height > 0)
            ink = {glyphs.front().x + e.x_bearing, glyphs.front().y + e.y_bearing, e.width, e.height};
    }
    if (kind_ == Kind::Fixed)
        ink = ink.unionWith({0, -metrics_.ascent, runWidth, metrics_.ascent});
    // Three thicknesses hold the double underline too: its bars span 0 to 1 and 2 to 3 thicknesses
    // from the underline position.
    if (underline)
        ink = ink.unionWith({0, metrics_.underlinePosition, runWidth, thickness * 3});
    // Must match the translate and scale applied to cr below, or the ink rectangle would not be
    // where the run paints.
    const AffineTransform toDevice = AffineTransform::makeScale(1, -1)
                                         .concat(AffineTransform::makeTranslation(lineOrigin.x + x_, lineOrigin.y))
                                         .concat(context.ctm());
    const Rect deviceInk = toDevice.apply(ink).insetBy(-2, -2);

    context.drawWith(deviceInk, [&](cairo_t* cr) {
        cairo_save(cr);
        cairo_translate(cr, lineOrigin.x + x_, lineOrigin.y);
        cairo_scale(cr, 1, -1);
        if (!glyphs.empty()) {
            if (DrawRecording* recording = DrawRecording::current()) {
                // Read after the flip, so the recorded transform takes the run's own y-down space,
                // with its origin at the run's start on the baseline, through the current matrix.
                cairo_matrix_t m;
                cairo_get_matrix(cr, &m);
                DrawnGlyphs drawn{faceId_,
                                  {},
                                  std::string(font_.familyName()),
                                  font_.pointSize(),
                                  font_.isBold(),
                                  context.fillColor(),
                                  context.alpha(),
                                  AffineTransform(m.xx, m.yx, m.xy, m.yy, m.x0, m.y0)};
                for (const auto& g : glyphs_)
                    drawn.glyphs.push_back(g.id);
                recording->add(std::move(drawn));
            }
            cairo_set_scaled_font(cr, scaledFont);
            cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
        } else if (kind_ == Kind::Fixed) {
            // A box for each visible character.
            double pen = 0;
            for (const auto& c : clusters_) {
                // The box leaves a tenth of the advance free on either side: a character 10 wide
                // gets a box from 1 to 9, standing on the baseline.
                if (!(c.flags & (kWhitespace | kHardBreak)) && c.advance > 0)
                    cairo_rectangle(cr, pen + c.advance * 0.1, -metrics_.ascent * 0.8, c.advance * 0.8,
                                    metrics_.ascent * 0.8);
                pen += c.advance;
            }
            cairo_fill(cr);
        }
        if (underline) {
            // In this flipped space a positive position lies below the baseline.
            cairo_rectangle(cr, 0, metrics_.underlinePosition, runWidth, thickness);
            if (attributes_.underline == UnderlineStyle::Double)
                cairo_rectangle(cr, 0, metrics_.underlinePosition + thickness * 2, runWidth, thickness);
            cairo_fill(cr);
        }
        cairo_restore(cr);
    });
}

} // namespace gfx
