#pragma once
// The text and the selection of an editable view, in UTF-16 units. The text is always well-formed UTF-8 and
// no position falls inside a surrogate pair: a range that cuts a pair is widened to the whole character, so
// replacing half of an emoji replaces the emoji.
//
// Not for: layout or drawing (the views do that), the should-change rules (the views ask their delegates).

#include "platform/base/Text.h"

#include <string>
#include <string_view>
#include <vector>

namespace ui {

class TextInputBuffer {
public:
    using Range = base::text::Range;

    const std::string& text() const { return text_; }
    // In UTF-16 units.
    size_t length() const { return length_; }
    // Ill-formed bytes become U+FFFD; the caret goes to the end.
    void setText(std::string_view text);

    Range selectedRange() const { return selection_; }
    // Clipped to the text and widened to whole characters.
    void setSelectedRange(Range range);
    // `range` clipped to the text and widened to whole characters.
    Range clamp(Range range) const;

    // Replaces `range` (clamped) with `replacement` (repaired when ill-formed); the caret goes after the new
    // text. Returns the range that was replaced.
    Range replace(Range range, std::string_view replacement);
    // What a backspace removes: the selection, else the composed character before the caret (only the part
    // before the caret when the caret sits inside one); empty at the start.
    Range rangeForBackspace() const;

    std::string substring(Range range) const;
    // The byte offset of a UTF-16 position (clamped to the text).
    size_t byteOffset(size_t utf16Index) const;

    // The text cut into composed characters (an emoji with its modifiers, a letter with its marks), repaired
    // when ill-formed.
    static std::vector<std::string> composedCharacters(std::string_view text);

private:
    std::string text_;
    size_t length_ = 0;
    Range selection_;
};

} // namespace ui
