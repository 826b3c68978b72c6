#pragma once
// The fixed-metrics face: a font whose every measure is a simple fraction of its size, so that a test that
// asserts pixel geometry can compute its expectations by hand. Line breaking, truncation and alignment run
// through the same typesetter as the real fonts; only the advances and the vertical metrics come from here.
//
//   wide characters (East Asian Width W or F: CJK ideographs, kana, hangul, full-width forms, most emoji)
//                                        1 em
//   zero-width characters (combining marks, format characters such as U+200B and U+200D, controls,
//   line and paragraph separators)       0
//   every other character (Latin, digits, ASCII punctuation and space, ...)    1/2 em
//   ascent 3/4 em, descent 1/4 em, leading 1/4 em, so the line height is 5/4 em; no kerning, no ligatures.
//   underline 1/8 em below the baseline, 1/16 em thick.
//
// Drawing shows each visible character as a filled box, enough to see where text lies in a snapshot.
//
// Not for: anything but tests and layout checks; the screens draw with the real fonts.

namespace gfx {

struct FontMetrics;

class FixedFace {
public:
    static constexpr double kWideAdvance = 1.0;   // in em
    static constexpr double kNarrowAdvance = 0.5; // in em
    static constexpr double kAscent = 0.75;
    static constexpr double kDescent = 0.25;
    static constexpr double kLeading = 0.25;

    // The advance of one code point in em: 1, 0.5 or 0.
    static double advance(char32_t codePoint);
    static FontMetrics metrics(double size);
};

} // namespace gfx
