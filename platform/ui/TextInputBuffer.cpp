/*
 * Makes a UTF-8 string editable by UTF-16 positions. Ranges from callers pass through clamp before
 * they touch the text or become the selection, and byteOffset then turns their ends into bytes for
 * the string operations. Text, cached length and selection change together, because clamp and
 * byteOffset rely on the length being right.
 */
#include "platform/ui/TextInputBuffer.h"

#include <algorithm>

namespace ui {

void TextInputBuffer::setText(std::string_view text) {
    text_ = base::text::toValidUtf8(text);
    length_ = base::text::utf16Length(text_);
    selection_ = {length_, 0};
}

// For "a", a two-unit emoji and "b" (length 4), {2, 1} becomes {1, 2} and {9, 5} becomes {4, 0}.
TextInputBuffer::Range TextInputBuffer::clamp(Range range) const {
    const size_t start = std::min(range.location, length_);
    // The length is cut to what remains before it is added, so a huge length cannot overflow the
    // sum.
    const size_t end = std::min(start + std::min(range.length, length_ - start), length_);
    // Round the ends outwards to character boundaries.
    base::text::Utf16Cursor cursor(text_);
    cursor.byteOffset(start);
    const size_t first = cursor.utf16Index();
    base::text::Utf16Cursor endCursor(text_);
    endCursor.byteOffset(end, true);
    const size_t last = std::max(first, endCursor.utf16Index());
    return {first, last - first};
}

void TextInputBuffer::setSelectedRange(Range range) {
    selection_ = clamp(range);
}

TextInputBuffer::Range TextInputBuffer::replace(Range range, std::string_view replacement) {
    const Range replaced = clamp(range);
    // Both byte offsets must be taken while text_ and length_ still describe the old text.
    const size_t startByte = byteOffset(replaced.location);
    const size_t endByte = byteOffset(replaced.end());
    const std::string inserted = base::text::toValidUtf8(replacement);
    const size_t insertedLength = base::text::utf16Length(inserted);
    text_.replace(startByte, endByte - startByte, inserted);
    // Replacing the two-unit emoji in a four-unit text with "xyz" gives 4 - 2 + 3 = 5, without
    // counting the whole text again.
    length_ = length_ - replaced.length + insertedLength;
    selection_ = {replaced.location + insertedLength, 0};
    return replaced;
}

TextInputBuffer::Range TextInputBuffer::rangeForBackspace() const {
    if (selection_.length > 0) {
        return selection_;
    }
    const size_t caret = selection_.location;
    if (caret == 0) {
        return {0, 0};
    }
    // caret - 1 is the last unit before the caret. For a letter with one combining mark and the
    // caret at 2, the result is {0, 2}, so both go together.
    const Range character = base::text::composedCharacterRange(text_, caret - 1);
    const size_t start = std::min(character.location, caret - 1);
    return {start, caret - start};
}

std::string TextInputBuffer::substring(Range range) const {
    const Range r = clamp(range);
    const size_t start = byteOffset(r.location);
    return text_.substr(start, byteOffset(r.end()) - start);
}

size_t TextInputBuffer::byteOffset(size_t utf16Index) const {
    base::text::Utf16Cursor cursor(text_);
    return cursor.byteOffset(std::min(utf16Index, length_));
}

std::vector<std::string> TextInputBuffer::composedCharacters(std::string_view text) {
    const std::string valid = base::text::toValidUtf8(text);
    const size_t length = base::text::utf16Length(valid);
    std::vector<std::string> characters;
    base::text::Utf16Cursor cursor(valid);
    size_t at = 0;
    size_t atByte = 0;
    while (at < length) {
        const base::text::Range character = base::text::composedCharacterRange(valid, at);
        // Moves on by at least one unit each round, so the loop is sure to end.
        const size_t next = std::max(character.end(), at + 1);
        const size_t nextByte = cursor.byteOffset(next, true);
        characters.emplace_back(valid.substr(atByte, nextByte - atByte));
        at = next;
        atByte = nextByte;
    }
    return characters;
}

} // namespace ui
