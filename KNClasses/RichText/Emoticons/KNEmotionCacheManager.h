#pragma once
// The emoticons of the client as the text engines and the chat screens look them up: a code as written in a
// text ("(微笑)", "[al06]", brackets included) to the file of its picture.
//
// This far it knows the seven built-in sets (default, ali, jj, luoxiaohei, ashma, xiangpujun, xiaoyaoji),
// whose pictures are GIF resources of the application bundle named by the lower-case hex MD5 of the code and
// ".gif". The downloaded sets and the pictures fetched one at a time are not looked up yet.
//
// Any thread: the lookups only read the fixed tables.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNEmotionCacheManager {
public:
    // The codes of a built-in set, in keyboard order (set 0 default ... 6 xiaoyaoji); empty for another number.
    static const std::vector<std::string>& builtInCodes(int emotionType);
    // One of the 57 default codes, compared exactly.
    static bool checkDefaultEmotion(std::string_view code);

    // The picture file of the code; nothing for a code of no set, and for a built-in code whose picture the
    // bundle lacks.
    static std::optional<std::string> getEmotionPathWithEscapeCode(std::string_view code);
};
