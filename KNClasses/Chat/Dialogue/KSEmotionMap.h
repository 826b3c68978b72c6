#pragma once
// Emoticon codes of a chat text turned into the inline picture markup of the styled-text labels:
//     <img width="19" height="19" class="emotionImage" src="<picture file>"/>
// which the chat bubble measure (KSToolHelper::calculateSize) counts as two letters once the picture path has
// been shortened to a "bundle://" or "documents://" source.
//
// Stateless; any thread.

#include <string>
#include <string_view>
#include <vector>

class KSEmotionMap {
public:
    // Every occurrence of a code written in parentheses, or in square brackets, replaced by its picture
    // markup; the text unchanged when the code has no picture.
    static std::string transBaseSymbol(std::string_view code, std::string_view content);
    static std::string transAliSymbol(std::string_view code, std::string_view content);
    // The markup of one picture.
    static std::string imageTag(std::string_view path);
    // The codes written in parentheses (square brackets) in the order they occur, repeats included; an
    // opening bracket inside a code belongs to it, an unclosed code at the end is dropped.
    static std::vector<std::string> extraBaseSymbolsFromContent(std::string_view text);
    static std::vector<std::string> extraALiSymbolsFromContent(std::string_view text);
    // Emoji stay as they are.
    static std::string transEmoji(std::string_view text) { return std::string(text); }
    // Every code with a picture as picture markup, then the application's resource path shortened to
    // "bundle:/" and the documents folder to "documents:/" wherever they occur, so sources read
    // "bundle://..." and "documents://...".
    static std::string preParseEmotion(std::string_view text);
};
