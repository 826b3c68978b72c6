#pragma once
// How a paragraph is set: alignment, how lines break or end, and the spacing of its lines. Used as an attribute
// of attributed strings (Framesetter) and by the plain-text measures (TextMeasure), which take the break mode
// alone.

namespace gfx {

// Numbered as the text layout numbers them (left 0, right 1, centre 2, justified 3, natural 4). Natural is
// left: the client lays text out left to right.
enum class TextAlignment : int { Left = 0, Right = 1, Center = 2, Justified = 3, Natural = 4 };

// Numbered as the client numbers them. Word and character wrap break lines; the other modes behave as the
// measure or the layout that uses them says (TextMeasure wraps words and cuts or truncates the last line;
// a Framesetter keeps each paragraph on one line that it clips or truncates).
enum class LineBreakMode : int {
    WordWrap = 0,
    CharWrap = 1,
    Clip = 2,
    TruncateHead = 3,
    TruncateTail = 4,
    TruncateMiddle = 5,
};

// Where truncation removes text.
enum class TruncationType : int { Start = 0, End = 1, Middle = 2 };

inline bool isTruncating(LineBreakMode mode) {
    return mode == LineBreakMode::TruncateHead || mode == LineBreakMode::TruncateTail ||
           mode == LineBreakMode::TruncateMiddle;
}

// The truncation of a truncating mode (End for the others).
inline TruncationType truncationTypeFor(LineBreakMode mode) {
    return mode == LineBreakMode::TruncateHead     ? TruncationType::Start
           : mode == LineBreakMode::TruncateMiddle ? TruncationType::Middle
                                                   : TruncationType::End;
}

struct ParagraphStyle {
    TextAlignment alignment = TextAlignment::Natural;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    double lineSpacing = 0;       // added between two lines of the paragraph
    double minimumLineHeight = 0; // 0: no minimum
    double maximumLineHeight = 0; // 0: no maximum; equal to the minimum for a fixed line height

    bool operator==(const ParagraphStyle&) const = default;
};

} // namespace gfx
