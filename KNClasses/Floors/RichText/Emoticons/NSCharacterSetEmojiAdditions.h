#pragma once
// The emoji the chat screens know: the code points of the client's emoji list plus U+20E3 (the combining
// keycap) and the line feed that the list carries. Made once, on first use from any thread; immutable.

#include <cstdint>

struct NSCharacterSetEmojiAdditions {
    // Whether the code point is in the emoji set.
    static bool emojiCharacterSetContains(uint32_t codePoint);
    // The number of code points in the set.
    static uint32_t emojiCharacterSetCount();
};
