#pragma once
// The settings one rich-text layout runs with, and the two values a text element hands back. The parser,
// the rich text, the label and hand-made compositions fill one of these and pass it to each element in turn;
// an element reads what it needs and writes isClipCompleted (and, under a line limit, currentLine) back.
//
// The font is decided in this order: `font` when set (a label that lays out with the font it draws with),
// then the skin font of `fontKey` (bold with `boldFont`), then `fontName` at `fontSize`, then the (bold)
// system font of `fontSize`.
//
// Not for: the drawing side; a label draws with the fonts it is given and never measures.

#include "platform/gfx/Font.h"

#include <cfloat>
#include <optional>
#include <string>

struct KNNLayoutParams {
    static constexpr double kNoClip = FLT_MAX;

    // Markup kinds: bit 1 @-mentions, bit 2 anchors and links, bit 4 emoticons (topics and group searches
    // follow from these, see KNNCustomTextParser).
    int type = 255;
    // Kinds that become actionable: bit 1 @-mentions, bit 2 links, topics and group searches.
    int skipType = 255;

    double width = 0;
    double originX = 0;
    double originY = 0;

    std::optional<gfx::Font> font;
    std::optional<std::string> fontKey;
    std::optional<std::string> fontName;
    bool boldFont = false;
    double fontSize = 16;

    double lineSpace = 5;
    // 0 no limit, 1 clipValue lines, 2 clipValue points of height (in the coordinates of originY).
    int clipType = 0;
    double clipValue = kNoClip;
    // The line the text starts on, from 1; under a line limit a finished element writes its last line here.
    int currentLine = 1;
    // Room kept free at the right end of the last allowed line; whole points.
    double lastLinePaddingEnd = 0;

    // Written back by text elements: the element was cut with "...".
    bool isClipCompleted = false;

    // The font these settings name; nothing when the skin lacks the key or the name is unknown. Any thread:
    // skin lookups and font metrics are thread-safe once the skin manager exists (it is made at launch).
    std::optional<gfx::Font> resolveFont() const;
    // The skin font of fontKey alone (bold with boldFont); nothing without a key or an entry.
    std::optional<gfx::Font> skinFont() const;
};
