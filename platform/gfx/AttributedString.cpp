/*
 * Keeps UTF-16 text together with attributes that apply to stretches of it. The attributes live in
 * a sorted list of spans, each holding only its start and reaching to the next start or the end of
 * the text. Non-empty text has a first span at 0, and empty text has no spans. Attribute changes
 * cut spans at the edges of the range, alter those between and merge equal neighbours again;
 * replacing text rebuilds the list. Positions count UTF-16 units, and ranges are clipped to the
 * text before use.
 */
#include "platform/gfx/AttributedString.h"

#include <algorithm>

namespace gfx {

// Ranges that do not meet give length 0, tested before subtracting because size_t would wrap. {0,
// 5} and {3, 4} give {3, 2}.
TextRange intersectRanges(TextRange a, TextRange b) {
    const size_t start = std::max(a.location, b.location);
    const size_t end = std::min(a.end(), b.end());
    return {start, end > start ? end - start : 0};
}

// The font is looked up once, on the first call, and copied to callers afterwards.
Font defaultTextFont() {
    static const Font font = *Font::fontWithName("Helvetica", 12);
    return font;
}

// Empty text gets no span, so the attributes passed with it are not remembered.
AttributedString::AttributedString(std::u16string text, const TextAttributes& attributes) : text_(std::move(text)) {
    if (!text_.empty())
        spans_.push_back({0, attributes});
}

// Text that fails the strict conversion becomes an empty string, with no error reported to the
// caller.
AttributedString AttributedString::fromUtf8(std::string_view text, const TextAttributes& attributes) {
    auto utf16 = base::text::toUtf16Strict(text);
    return AttributedString(utf16 ? std::move(*utf16) : std::u16string(), attributes);
}

// The delegate needs a character to hang on, so the string is a single object replacement
// character carrying it. Other attributes are taken over from the argument.
AttributedString AttributedString::placeholder(std::shared_ptr<const RunDelegate> delegate,
                                               const TextAttributes& attributes) {
    TextAttributes a = attributes;
    a.runDelegate = std::move(delegate);
    return AttributedString(std::u16string(1, kObjectReplacementCharacter), a);
}

std::string AttributedString::utf8() const {
    return base::text::fromUtf16(text_);
}

TextRange AttributedString::clip(TextRange range) const {
    const size_t start = std::min(range.location, text_.size());
    // Compares the length with what is left instead of adding it to the start, which could
    // overflow for a huge length. With 10 units of text, {8, huge} becomes {8, 2}.
    const size_t end = range.length > text_.size() - start ? text_.size() : start + range.length;
    return {start, end - start};
}

// Finds the first span starting after the index and steps back one: for starts 0, 4 and 9, index 4
// gives span 1. The list must not be empty, or the subtraction would wrap.
size_t AttributedString::spanIndexAt(size_t index) const {
    auto it =
        std::upper_bound(spans_.begin(), spans_.end(), index, [](size_t i, const Span& s) { return i < s.start; });
    return size_t(it - spans_.begin()) - 1;
}

// The reference points into the span list, so an edit of the string can invalidate it. At or past
// the end, a shared empty set is returned with an empty range.
const TextAttributes& AttributedString::attributesAt(size_t index, TextRange* effectiveRange) const {
    static const TextAttributes kNone;
    if (index >= text_.size()) {
        if (effectiveRange)
            *effectiveRange = {text_.size(), 0};
        return kNone;
    }
    const size_t i = spanIndexAt(index);
    if (effectiveRange) {
        const size_t end = i + 1 < spans_.size() ? spans_[i + 1].start : text_.size();
        *effectiveRange = {spans_[i].start, end - spans_[i].start};
    }
    return spans_[i].attributes;
}

// Visits the spans in text order, with ranges cut to the requested one but still counted from the
// start of the whole string. The callback must not edit this string, as the loop is walking its
// spans.
void AttributedString::forEachRun(TextRange range,
                                  const std::function<void(TextRange, const TextAttributes&)>& visit) const {
    range = clip(range);
    if (range.length == 0)
        return;
    for (size_t i = spanIndexAt(range.location); i < spans_.size() && spans_[i].start < range.end(); ++i) {
        const size_t end = i + 1 < spans_.size() ? spans_[i + 1].start : text_.size();
        visit(intersectRanges({spans_[i].start, end - spans_[i].start}, range), spans_[i].attributes);
    }
}

// Returns the span that starts exactly at the index, cutting one in two if needed. The index must
// lie inside the text; an insertion shifts the numbers of all later spans.
size_t AttributedString::split(size_t index) {
    const size_t i = spanIndexAt(index);
    if (spans_[i].start == index)
        return i;
    spans_.insert(spans_.begin() + std::ptrdiff_t(i) + 1, Span{index, spans_[i].attributes});
    return i + 1;
}

// Compacts in place, with out marking the last span kept: attributes A, A, B become A, B. The test
// against i avoids moving a span onto itself.
void AttributedString::merge() {
    if (spans_.empty())
        return;
    size_t out = 0;
    for (size_t i = 1; i < spans_.size(); ++i) {
        if (spans_[i].attributes == spans_[out].attributes)
            continue;
        if (++out != i)
            spans_[out] = std::move(spans_[i]);
    }
    spans_.resize(out + 1);
}

void AttributedString::modifyAttributes(TextRange range, const std::function<void(TextAttributes&)>& change) {
    range = clip(range);
    if (range.length == 0)
        return;
    // The start is split first. The second split inserts only behind it, so first remains valid.
    const size_t first = split(range.location);
    // A range reaching the end of the text needs no cut there; splitting at that position would
    // create an empty span.
    const size_t last = range.end() < text_.size() ? split(range.end()) : spans_.size();
    for (size_t i = first; i < last; ++i)
        change(spans_[i].attributes);
    merge();
}

// Overwrites the whole set, including a link or run delegate; the setters below change one
// attribute and leave the others.
void AttributedString::setAttributes(TextRange range, const TextAttributes& attributes) {
    modifyAttributes(range, [&](TextAttributes& a) { a = attributes; });
}

void AttributedString::setFont(TextRange range, std::optional<Font> font) {
    modifyAttributes(range, [&](TextAttributes& a) { a.font = font; });
}

void AttributedString::setForegroundColor(TextRange range, std::optional<Color> color) {
    modifyAttributes(range, [&](TextAttributes& a) { a.foregroundColor = color; });
}

void AttributedString::setUnderlineStyle(TextRange range, UnderlineStyle style) {
    modifyAttributes(range, [&](TextAttributes& a) { a.underline = style; });
}

void AttributedString::setLink(TextRange range, std::optional<std::string> link) {
    modifyAttributes(range, [&](TextAttributes& a) { a.link = link; });
}

void AttributedString::setParagraphStyle(TextRange range, std::optional<ParagraphStyle> style) {
    modifyAttributes(range, [&](TextAttributes& a) { a.paragraphStyle = style; });
}

void AttributedString::setRunDelegate(TextRange range, std::shared_ptr<const RunDelegate> delegate) {
    modifyAttributes(range, [&](TextAttributes& a) { a.runDelegate = delegate; });
}

void AttributedString::replace(TextRange range, const AttributedString& replacement) {
    range = clip(range);
    std::vector<Span> spans;
    auto add = [&](size_t start, const TextAttributes& attributes) {
        if (!spans.empty() && spans.back().start == start)
            spans.back().attributes = attributes;
        else
            spans.push_back({start, attributes});
    };
    // Spans starting before the range are kept; the last of them now ends where the replacement
    // begins.
    for (const auto& s : spans_) {
        if (s.start >= range.location)
            break;
        add(s.start, s.attributes);
    }
    for (const auto& s : replacement.spans_)
        add(range.location + s.start, s.attributes);
    // The tail starts with the attributes in force at the old end, even if that span began
    // earlier. Replacing {2, 3} by one character puts the tail at 3, and a span from 6 moves to 6
    // - 5 + 3 = 4.
    if (range.end() < text_.size()) {
        const size_t shifted = range.location + replacement.length();
        add(shifted, attributesAt(range.end()));
        for (size_t i = spanIndexAt(range.end()) + 1; i < spans_.size(); ++i)
            add(spans_[i].start - range.end() + shifted, spans_[i].attributes);
    }
    // The text changes only now, because the lookups above need the old text and the old spans to
    // agree.
    text_.replace(range.location, range.length, replacement.text_);
    spans_ = std::move(spans);
    merge();
}

void AttributedString::replace(TextRange range, std::u16string_view text) {
    range = clip(range);
    // New characters take the attributes of the first replaced one, or of the one before an insertion.
    const size_t from = range.length > 0 ? range.location : (range.location > 0 ? range.location - 1 : 0);
    // For an insertion into empty text, attributesAt finds no character and supplies the empty
    // set.
    replace(range, AttributedString(std::u16string(text), attributesAt(from)));
}

AttributedString AttributedString::substring(TextRange range) const {
    range = clip(range);
    AttributedString out;
    out.text_ = text_.substr(range.location, range.length);
    forEachRun(range, [&](TextRange r, const TextAttributes& a) {
        // Starts are made relative to the new string. The first visited range begins at the
        // clipped location, so the first span starts at 0.
        out.spans_.push_back({r.location - range.location, a});
    });
    return out;
}

} // namespace gfx
