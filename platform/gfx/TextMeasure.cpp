#include "platform/gfx/TextMeasure.h"

#include "platform/base/ThreadExit.h"
#include "platform/gfx/Framesetter.h"
#include "platform/gfx/Typesetter.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>

namespace gfx {

namespace {

constexpr double kMeasureEpsilon = 1e-6;
bool isPositive(double v) {
    return v > 0;
} // false for NaN

// Rounds up, ignoring float noise so that 20.0000000001 stays 20.
double roundUp(double v) {
    return v > 0 ? std::ceil(v - 1e-9) : 0;
}

Size roundedUp(Size s) {
    return {roundUp(s.width), roundUp(s.height)};
}

AttributedString plain(std::string_view text, const Font& font) {
    TextAttributes attributes;
    attributes.font = font;
    return AttributedString::fromUtf8(text, attributes);
}

// The line from start to the end of its paragraph (line end left out), cut at the width.
TextLine truncatedRest(const Typesetter& typesetter, size_t start, double width, LineBreakMode mode) {
    size_t end = typesetter.paragraphEnd(start);
    while (end > start && typesetter.endsWithLineEnd(end))
        --end;
    TextLine line = typesetter.createLine({start, end - start});
    const auto& text = typesetter.attributedString();
    const TextLine token = TextLine::ellipsisToken(text.attributesAt(end > start ? end - 1 : start));
    auto cut = line.truncated(width, truncationTypeFor(mode), token);
    return cut ? std::move(*cut) : TextLine();
}

// Hand-made layouts measure text character by character; the widths of short strings are kept per thread.
class ShortWidthCache {
public:
    static constexpr size_t kMaxBytes = 8;
    static constexpr size_t kMaxEntries = 8192;

    static ShortWidthCache& current() {
        constinit thread_local base::ThreadOwned<ShortWidthCache> cache;
        return cache.get();
    }

    template <class Compute> double get(std::string_view text, const Font& font, Compute compute) {
        Key key{std::string(text), font.familyName().data(), font.pointSize(), font.isBold(), font.usesFixedFace()};
        if (auto it = widths_.find(key); it != widths_.end())
            return it->second;
        const double w = compute();
        if (widths_.size() >= kMaxEntries)
            widths_.clear();
        widths_.emplace(std::move(key), w);
        return w;
    }

private:
    struct Key {
        std::string text;
        const void* family;
        double size;
        bool bold;
        bool fixed;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        size_t operator()(const Key& k) const {
            size_t h = std::hash<std::string>()(k.text);
            h = h * 31 + std::hash<const void*>()(k.family);
            h = h * 31 + std::hash<double>()(k.size);
            return h * 4 + (k.bold ? 2 : 0) + (k.fixed ? 1 : 0);
        }
    };
    std::unordered_map<Key, double, Hash> widths_;
};

// The lines of the plain texts measured last on this thread: a screen measures a row's texts as it fills the
// row, and its labels draw them right after from these lines instead of shaping them again. A few screens'
// worth; the oldest goes first.
class RecentLines {
public:
    static constexpr size_t kEntries = 64;

    struct Entry {
        std::string text;
        Font font;
        bool fixed = false; // the process-wide switch to the fixed face changes how a font measures
        LineBreakMode mode = LineBreakMode::WordWrap;
        double width = 0;
        size_t length = 0;  // of the text, in UTF-16 units
        double allowed = 0; // rows
        bool cut = false;   // text left out, or truncated at the last row
        std::vector<TextLine> lines;
    };

    static RecentLines& current() {
        constinit thread_local base::ThreadOwned<RecentLines> cache;
        return cache.get();
    }

    void keep(Entry entry) {
        if (entries_.size() < kEntries)
            entries_.push_back(std::move(entry));
        else
            entries_[next_] = std::move(entry);
        next_ = (next_ + 1) % kEntries;
    }

    // The entry of the text laid out exactly so (font, mode, width and rows), made the newest; nothing if none.
    const Entry* promote(std::string_view text, const Font& font, LineBreakMode mode, double width, double allowed) {
        for (size_t n = 0; n < entries_.size(); ++n) {
            const size_t at = (next_ + entries_.size() - 1 - n) % entries_.size();
            Entry& e = entries_[at];
            if (e.text == text && e.font == font && e.fixed == font.usesFixedFace() && e.mode == mode &&
                e.width == width && e.allowed == allowed) {
                Entry& newest = entries_[(next_ + entries_.size() - 1) % entries_.size()];
                std::swap(e, newest);
                return &newest;
            }
        }
        return nullptr;
    }

    // The newest entry for the text and font.
    const Entry* find(std::string_view text, const Font& font) const {
        for (size_t n = 0; n < entries_.size(); ++n) {
            const Entry& e = entries_[(next_ + entries_.size() - 1 - n) % entries_.size()];
            if (e.text == text && e.font == font && e.fixed == font.usesFixedFace())
                return &e;
        }
        return nullptr;
    }

private:
    std::vector<Entry> entries_;
    size_t next_ = 0;
};

// The rows a box of that height holds under the line limit: at least one, even in a box lower than a line.
double rowsAllowed(double height, double lineHeight, size_t maxLines) {
    double allowed = std::max(1.0, std::floor(height / lineHeight + kMeasureEpsilon));
    if (maxLines > 0)
        allowed = std::min(allowed, double(maxLines));
    return allowed;
}

// The lines of TextMeasure::lines(), with the rows allowed and whether text was cut.
std::vector<TextLine> layLines(const AttributedString& text, const Font& font, Size constraint, LineBreakMode mode,
                               size_t maxLines, double& allowed, bool& cut) {
    std::vector<TextLine> out;
    cut = false;
    const double lineHeight = font.lineHeight();
    if (text.empty() || !font.isValid() || !isPositive(constraint.width) || !isPositive(constraint.height) ||
        !isPositive(lineHeight))
        return out;
    allowed = rowsAllowed(constraint.height, lineHeight, maxLines);
    const Typesetter typesetter(text);
    const LineBreakMode wrap = mode == LineBreakMode::CharWrap ? LineBreakMode::CharWrap : LineBreakMode::WordWrap;
    size_t pos = 0;
    while (pos < text.length() && double(out.size()) < allowed) {
        const size_t end = typesetter.suggestLineBreak(pos, constraint.width, wrap);
        const bool last = double(out.size() + 1) >= allowed && end < text.length();
        if (last && isTruncating(mode)) {
            out.push_back(truncatedRest(typesetter, pos, constraint.width, mode));
            cut = true;
        } else {
            out.push_back(typesetter.createLine({pos, end - pos}));
        }
        pos = end;
    }
    cut = cut || pos < text.length();
    return out;
}

} // namespace

double TextMeasure::width(std::string_view text, const Font& font) {
    if (text.empty() || !font.isValid())
        return 0;
    auto compute = [&] {
        const AttributedString s = plain(text, font);
        return Typesetter(s).width({0, s.length()});
    };
    if (text.size() <= ShortWidthCache::kMaxBytes)
        return ShortWidthCache::current().get(text, font, compute);
    return compute();
}

double TextMeasure::ellipsisWidth(const Font& font) {
    return width("...", font);
}

Size TextMeasure::sizeOfLine(std::string_view text, const Font& font) {
    if (text.empty() || !font.isValid() || !base::text::isValidUtf8(text))
        return {};
    if (text.size() <= ShortWidthCache::kMaxBytes)
        return roundedUp({width(text, font), font.lineHeight()});
    // Kept as the one line an unbounded box lays out, for the label framed to it.
    const AttributedString s = plain(text, font);
    const Typesetter typesetter(s);
    const double w = typesetter.width({0, s.length()});
    constexpr double kUnbounded = std::numeric_limits<double>::infinity();
    // In an unbounded width only a line end breaks the line: no word breaks to find.
    if (typesetter.paragraphEnd(0) == s.length()) {
        RecentLines::current().keep({std::string(text),
                                     font,
                                     font.usesFixedFace(),
                                     LineBreakMode::WordWrap,
                                     kUnbounded,
                                     s.length(),
                                     kUnbounded,
                                     false,
                                     {typesetter.createLine({0, s.length()})}});
    }
    return roundedUp({w, font.lineHeight()});
}

TextLine TextMeasure::lineForWidth(const AttributedString& text, double width, LineBreakMode mode) {
    if (text.empty() || !isPositive(width))
        return {};
    const Typesetter typesetter(text);
    TextLine line = typesetter.createLine({0, text.length()});
    if (isTruncating(mode) && line.visibleWidth() > width + kMeasureEpsilon) {
        const TextLine token = TextLine::ellipsisToken(text.attributesAt(text.length() - 1));
        auto cut = line.truncated(width, truncationTypeFor(mode), token);
        return cut ? std::move(*cut) : TextLine();
    }
    return line;
}

Size TextMeasure::sizeForWidth(std::string_view text, const Font& font, double width, LineBreakMode mode) {
    if (!font.isValid() || !isPositive(width))
        return {};
    const AttributedString s = plain(text, font);
    if (s.empty())
        return {};
    const TextLine line = lineForWidth(s, width, mode);
    return roundedUp({std::min(line.visibleWidth(), width), font.lineHeight()});
}

std::vector<TextLine> TextMeasure::lines(const AttributedString& text, const Font& font, Size constraint,
                                         LineBreakMode mode, size_t maxLines) {
    double allowed = 0;
    bool cut = false;
    return layLines(text, font, constraint, mode, maxLines, allowed, cut);
}

Size TextMeasure::size(std::string_view text, const Font& font, Size constraint, LineBreakMode mode, size_t maxLines) {
    // Rows of a list measure the same short texts again and again (a count, "赞"): the lines depend on the text,
    // the font, the mode, the width and the rows allowed alone, so one laid out alike lately answers.
    const double lineHeight = font.lineHeight();
    if (font.isValid() && isPositive(constraint.width) && isPositive(constraint.height) && isPositive(lineHeight)) {
        const double allowed = rowsAllowed(constraint.height, lineHeight, maxLines);
        if (const auto* recent = RecentLines::current().promote(text, font, mode, constraint.width, allowed))
            return sizeOf(recent->lines, font, constraint.width);
    }
    const AttributedString measured = plain(text, font);
    RecentLines::Entry entry{
        std::string(text), font, font.usesFixedFace(), mode, constraint.width, measured.length(), 0, false, {}};
    entry.lines = layLines(measured, font, constraint, mode, maxLines, entry.allowed, entry.cut);
    const Size size = sizeOf(entry.lines, font, constraint.width);
    if (!entry.lines.empty())
        RecentLines::current().keep(std::move(entry));
    return size;
}

const std::vector<TextLine>* TextMeasure::measuredLines(std::string_view text, const Font& font, Size size,
                                                        LineBreakMode mode, size_t maxLines) {
    const double lineHeight = font.lineHeight();
    if (!isPositive(size.width) || !isPositive(size.height) || !isPositive(lineHeight))
        return nullptr;
    const RecentLines::Entry* entry = RecentLines::current().find(text, font);
    // Every mode but CharWrap wraps at words; they differ only where text is cut.
    const auto wrapsAtWords = [](LineBreakMode m) { return m != LineBreakMode::CharWrap; };
    if (!entry || (entry->mode != mode && (entry->cut || wrapsAtWords(entry->mode) != wrapsAtWords(mode))))
        return nullptr;
    const double allowed = rowsAllowed(size.height, lineHeight, maxLines);
    // Text that ended before the rows did lays out alike in any box with room for its lines; text that was cut,
    // only in a box of as many rows.
    if (double(entry->lines.size()) > allowed || (entry->cut && allowed != entry->allowed))
        return nullptr;
    if (size.width == entry->width)
        return &entry->lines;
    // The break rule looks at the width alone: one whole line stays that line in any width that holds it.
    const TextLine& line = entry->lines.front();
    const bool oneWholeLine =
        !entry->cut && entry->lines.size() == 1 && line.range().location == 0 && line.range().length == entry->length;
    return oneWholeLine && line.visibleWidth() <= size.width + kMeasureEpsilon ? &entry->lines : nullptr;
}

Size TextMeasure::sizeOf(const std::vector<TextLine>& lines, const Font& font, double width) {
    if (lines.empty())
        return {};
    double w = 0;
    for (const auto& line : lines)
        w = std::max(w, line.visibleWidth());
    return roundedUp({std::min(w, width), double(lines.size()) * font.lineHeight()});
}

TextMeasure::Shrunk TextMeasure::shrinkToFit(std::string_view text, const Font& font, double width, double minimumSize,
                                             LineBreakMode mode) {
    if (!font.isValid() || !isPositive(width))
        return {font.pointSize(), {}};
    double size = font.pointSize();
    const double full = TextMeasure::width(text, font);
    const double minimum = std::clamp(std::isfinite(minimumSize) ? minimumSize : 0.0, 0.0, size);
    if (full > width + kMeasureEpsilon && minimum < size) {
        // Widths grow with the size; start near the proportional guess and step down whole points.
        double candidate = std::clamp(std::floor(size * width / full), minimum, size);
        while (candidate > minimum && TextMeasure::width(text, font.withSize(candidate)) > width + kMeasureEpsilon)
            candidate = std::max(minimum, candidate - 1);
        size = candidate;
    }
    const Font used = font.withSize(size);
    return {size, used.isValid() ? sizeForWidth(text, used, width, mode) : Size{}};
}

Size TextMeasure::size(const AttributedString& text, Size constraint, size_t maxLines) {
    if (text.empty())
        return {};
    const Framesetter framesetter(text);
    return roundedUp(framesetter.suggestFrameSize({0, 0}, constraint, maxLines).size);
}

} // namespace gfx
