#pragma once
// The Mac Roman text encoding, both ways. Some older API front ends answered in it, so the reply handlers
// read a reply that is no JSON as UTF-8 once more as Mac Roman, and then turn its texts back into the bytes
// the server sent (KLUtility::convertAsacIItoUTF8).
//
// Every byte has a character, so decoding never fails; encoding writes a substitute byte for a character
// Mac Roman lacks.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class KLMacRoman {
public:
    static constexpr uint8_t kSubstitute = '?';

    // UTF-8 text of the bytes read as Mac Roman.
    static std::string decode(std::span<const uint8_t> bytes);
    static std::string decode(std::string_view bytes);
    // The Mac Roman bytes of a UTF-8 text; ill-formed UTF-8 and characters without a Mac Roman form become
    // kSubstitute.
    static std::string encode(std::string_view text);
};
