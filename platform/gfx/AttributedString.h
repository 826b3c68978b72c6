#pragma once
// A text with attributes over ranges, the input of the text layout (Typesetter, Framesetter). Positions and
// lengths count UTF-16 code units, as the client counts them, so the text is kept as UTF-16. Setting an
// attribute replaces it over the range (other attributes stay); a range that reaches beyond the text is cut to
// the text, so no call fails on a bad range.
//
// Not for: measuring or laying out (Framesetter), markup (StyledText).

#include "platform/base/Text.h"
#include "platform/gfx/TextAttributes.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gfx {

using TextRange = base::text::Range;

// The common part of two ranges; an empty range at the later start when they do not overlap.
TextRange intersectRanges(TextRange a, TextRange b);
// location <= index < location + length.
inline bool rangeContains(TextRange r, size_t index) {
    return index >= r.location && index < r.end();
}

class AttributedString {
public:
    static constexpr char16_t kObjectReplacementCharacter = u'\uFFFC';

    AttributedString() = default;
    explicit AttributedString(std::u16string text, const TextAttributes& attributes = {});
    // Ill-formed UTF-8 gives an empty string.
    static AttributedString fromUtf8(std::string_view text, const TextAttributes& attributes = {});
    // One U+FFFC that stands for an inline object of the delegate's size.
    static AttributedString placeholder(std::shared_ptr<const RunDelegate> delegate,
                                        const TextAttributes& attributes = {});

    const std::u16string& string() const { return text_; }
    std::string utf8() const;
    size_t length() const { return text_.size(); }
    bool empty() const { return text_.empty(); }

    // The attributes at an index (empty attributes past the end) and, when asked, the longest range around
    // it with the same attributes.
    const TextAttributes& attributesAt(size_t index, TextRange* effectiveRange = nullptr) const;
    // The ranges of equal attributes, in order, within a range.
    void forEachRun(TextRange range, const std::function<void(TextRange, const TextAttributes&)>& visit) const;

    void setAttributes(TextRange range, const TextAttributes& attributes);
    void modifyAttributes(TextRange range, const std::function<void(TextAttributes&)>& change);
    void setFont(TextRange range, std::optional<Font> font);
    void setForegroundColor(TextRange range, std::optional<Color> color);
    void setUnderlineStyle(TextRange range, UnderlineStyle style);
    void setLink(TextRange range, std::optional<std::string> link);
    void setParagraphStyle(TextRange range, std::optional<ParagraphStyle> style);
    void setRunDelegate(TextRange range, std::shared_ptr<const RunDelegate> delegate);

    // Replaces the range (cut to the text) by another attributed string.
    void replace(TextRange range, const AttributedString& replacement);
    // Replaces the range by plain text that takes the attributes of the first replaced character (or of the
    // character before, at the end).
    void replace(TextRange range, std::u16string_view text);
    void insert(size_t index, const AttributedString& text) { replace({index, 0}, text); }
    void append(const AttributedString& text) { replace({length(), 0}, text); }
    AttributedString substring(TextRange range) const;

    bool operator==(const AttributedString&) const = default;

private:
    struct Span {
        size_t start;
        TextAttributes attributes;
        bool operator==(const Span&) const = default;
    };

    TextRange clip(TextRange range) const;
    size_t spanIndexAt(size_t index) const;
    // Makes a span start at index (< length) and returns it.
    size_t split(size_t index);
    void merge();

    std::u16string text_;
    std::vector<Span> spans_; // sorted by start; the first starts at 0; none for an empty text
};

} // namespace gfx
