#pragma once
// Emoticon codes of a chat text turned into the inline picture markup of the styled-text labels:
//     <img width="19" height="19" class="emotionImage" src="<picture file>"/>
// which the chat bubble measure (KSToolHelper::calculateSize) counts as two letters once the picture path has
// been shortened to a "bundle://" or "documents://" source.
//
// Stateless; any thread.

#include <string>
#include <string_view>

class KSEmotionMap {
public:
    // Every occurrence of a code written in parentheses, or in square brackets, replaced by its picture
    // markup; the text unchanged when the code has no picture.
    static std::string transBaseSymbol(std::string_view code, std::string_view content);
    static std::string transAliSymbol(std::string_view code, std::string_view content);
    // The markup of one picture.
    static std::string imageTag(std::string_view path);
    // Every emoticon code of the built-in sets in the text as picture markup, the picture paths shortened to
    // "bundle:/" (the application's resources) and "documents:/" (the documents folder).
    static std::string preParseEmotion(std::string_view text);
};
