#pragma once
// A glyph run: a piece of one line drawn with one face and one set of attributes, as the text layout hands it
// out (TextLine::runs()). Ranges count UTF-16 units of the laid-out attributed string. Positions are relative
// to the line's origin with y up (the convention of the platform's text layout, whose callers flip).
//
// Not for: building by hand; runs come from a Typesetter.

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Geometry.h"

#include <cstdint>
#include <vector>

namespace gfx {

class Context;

struct TypographicBounds {
    double ascent = 0;
    double descent = 0;
    double leading = 0;
    double width = 0;

    bool operator==(const TypographicBounds&) const = default;
};

class TextRun {
public:
    TextRange range() const;
    const TextAttributes& attributes() const { return attributes_; }
    // The font the run was set in (the attributes' font or the layout's default).
    const Font& font() const { return font_; }
    const std::shared_ptr<const RunDelegate>& runDelegate() const { return attributes_.runDelegate; }

    // Ascent, descent and leading of the run's face (of the delegate for an inline object) and the run's width.
    TypographicBounds typographicBounds() const;
    double width() const;
    // Where the run starts in its line (from the line's origin, before any alignment offset).
    double xOffset() const { return x_; }

    size_t glyphCount() const { return glyphs_.size(); }
    // Glyph origins relative to the line's origin, y up.
    std::vector<Point> positions() const;
    // For each glyph the index of the first UTF-16 unit of its character (cluster).
    std::vector<size_t> stringIndices() const;

    // Draws the glyphs, the underline and nothing for an inline object, with the line's origin at
    // lineOrigin of a y-up user space.
    void draw(Context& context, Point lineOrigin) const;

private:
    friend class TextLine;
    friend class Typesetter;

    enum class Kind : uint8_t { Shaped, Fixed, Object };
    enum Flags : uint8_t { kWhitespace = 1, kHardBreak = 2 };

    struct Cluster {
        uint32_t start;
        uint32_t length;
        uint32_t glyphBegin;
        uint32_t glyphEnd;
        double advance;
        uint8_t flags;
    };
    struct Glyph {
        uint32_t id; // the glyph of the face, a code point for the fixed face, kNoGlyph for nothing to draw
        double advance;
        double xOffset;
        double yOffset; // downwards
    };
    static constexpr uint32_t kNoGlyph = 0xFFFFFFFF;

    // The clusters whose start lies in the range, as a run of their own.
    TextRun slice(TextRange range) const;
    // Moves every cluster to start at location with no length, the last one covering length units
    // (a truncation token standing for the text it replaces).
    void coverRange(TextRange replaced);
    void drawGlyphs(Context& context, Point lineOrigin) const;

    Kind kind_ = Kind::Fixed;
    uint32_t faceId_ = 0;
    Font font_ = defaultTextFont();
    FontMetrics metrics_;
    TextAttributes attributes_;
    std::vector<Cluster> clusters_;
    std::vector<Glyph> glyphs_;
    double x_ = 0;
};

} // namespace gfx
