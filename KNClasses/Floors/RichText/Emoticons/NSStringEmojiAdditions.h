#pragma once
// Emoji helpers of the chat texts:
//   - stringByAddingZeroWidthSpacesAfterEmojiCharacters: a zero-width space (U+200B) after every emoji
//     outside the Basic Multilingual Plane that is in the emoji set, and after every flag, so that a line may
//     break there;
//   - transfomedStringForWidthCalculation: a copy that measures like the displayed text: U+200B after every
//     two-unit sequence, and each flag replaced by "😄" and U+200B.
// Both walk the text in composed character sequences (a character with its combining marks, or a
// supplementary character; a regional indicator always stands alone). A flag is two regional indicators B
// to U in a row; a flag half waits for the next one anywhere later in the text.
//
// Stateless; any thread. Ill-formed UTF-8 is read with U+FFFD in place of the bad bytes.

#include <string>
#include <string_view>

struct NSStringEmojiAdditions {
    static std::string stringByAddingZeroWidthSpacesAfterEmojiCharacters(std::string_view text);
    static std::string transfomedStringForWidthCalculation(std::string_view text);
};
