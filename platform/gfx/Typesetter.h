#pragma once
// The typesetter shapes an attributed string once and then breaks it into lines. Every line-based layout of
// the client goes through it, whatever the face: shaping comes from pango (real fonts, with font fallback) or
// from the fixed-metrics face, while line breaking (Unicode line-break rules from ICU, with Chinese breaking
// between characters), truncation, justification and caret geometry are the same code for both. So a test
// that computes geometry by hand with the fixed face checks the code the screens run.
//
// Line breaks never fall inside a composed character (a surrogate pair, a letter with its marks, an emoji
// sequence). Line ends ("\n", "\r\n", "\r", U+2028, U+2029, U+0085, VT, FF) end a line and take no width;
// other control characters take no width; a tab is a space.
//
// A typesetter is immutable after construction and may be used from any thread.
//
// Not for: frames (Framesetter), plain-text measures (TextMeasure).

#include "platform/gfx/AttributedString.h"
#include "platform/gfx/TextLine.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace gfx {

class Typesetter {
public:
    explicit Typesetter(AttributedString text);

    // How many typesetters the calling thread has made: a test counts the shaping a step costs.
    static uint64_t madeOnThisThread();

    // ICU takes its default locale from setlocale()'s answer the first time a break iterator needs it, and another
    // thread's setlocale() frees that string: called before such a thread starts, the default is read once, safely.
    static void settleDefaultLocale();

    const AttributedString& attributedString() const { return text_; }
    size_t length() const { return text_.length(); }

    // The end of a line that starts at start and is filled up to width. WordWrap breaks at line-break
    // opportunities, and inside a word only when the word alone is wider than the line; CharWrap breaks
    // between any two characters. A line holds at least one character, and ends after a line end. Trailing
    // white space hangs past the width.
    size_t suggestLineBreak(size_t start, double width, LineBreakMode mode = LineBreakMode::WordWrap) const;
    // The index after the next line end at or after start, or the length.
    size_t paragraphEnd(size_t start) const;
    // True when the character before index ends a line.
    bool endsWithLineEnd(size_t index) const;

    TextLine createLine(TextRange range) const;
    // The same line, with the runs that lie wholly inside the range moved into it instead of copied: for the last
    // line a layout takes, after which the typesetter is only destroyed.
    TextLine takeLine(TextRange range) &&;
    // The sum of the advances in the range (trailing white space included).
    double width(TextRange range) const;
    // Metrics of the font at an index (of the last character past the end, of the default font when empty).
    FontMetrics fontMetricsAt(size_t index) const;

private:
    struct ClusterRef {
        uint32_t start;
        uint32_t end;
        uint32_t run;
        uint32_t index;
        double advance;
        uint8_t flags;
    };

    void shapeWithPango(TextRange range, TextRun prototype, const std::vector<bool>& graphemes);
    // Merges clusters to whole composed characters, marks spaces and line ends, and adds the run.
    void finishRun(TextRun run, const std::vector<bool>& graphemes);
    size_t clusterAt(size_t index) const;
    // createLine; the runs wholly inside the range are moved out of takeFrom (the typesetter's runs) when given.
    static TextLine lineOf(const Typesetter& typesetter, TextRange range, std::vector<TextRun>* takeFrom);
    // The word-wrap opportunities, found the first time a line is broken at words: measuring needs none.
    const std::vector<bool>& breakBefore() const;

    AttributedString text_;
    std::vector<TextRun> runs_;
    std::vector<ClusterRef> clusters_;
    struct Breaks {
        // Not std::call_once: its first call makes a system call (a futex wake) for every typesetter.
        std::atomic<bool> found{false};
        std::mutex finding;
        std::vector<bool> before; // a word-wrap opportunity before each UTF-16 index
    };
    std::shared_ptr<Breaks> breaks_ = std::make_shared<Breaks>();
};

} // namespace gfx
