/*
 * Turns emoticon codes in a text into HTML image tags. preParseEmotion collects the bracketed
 * codes, replaces each one that has a picture, then shortens the absolute paths in the result to
 * bundle and documents prefixes. Nothing is kept between calls.
 */
#include "KNClasses/Chat/Dialogue/KSEmotionMap.h"

#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"

#include "KLBaseLibs/KLBundle.h"
#include "platform/base/FileLocations.h"
#include "platform/base/Text.h"

namespace {

// A code without a picture leaves the text as it was. All occurrences are replaced at once, so a
// code collected twice needs just one pass.
std::string KSEmotionMapWithPictures(std::string_view code, std::string_view content) {
    const auto path = KNEmotionCacheManager::getEmotionPathWithEscapeCode(code);
    if (!path || code.empty()) {
        return std::string(content);
    }
    return base::text::replaceAll(content, code, KSEmotionMap::imageTag(*path));
}

// Codes keep their brackets: "Hi (a) (b" gives "(a)", and the unclosed rest is dropped. An opening
// bracket inside a code is plain content, so "(b(c)d)" gives "(b(c)".
std::vector<std::string> KSEmotionMapCodesBetween(std::string_view text, char open, char close) {
    std::vector<std::string> codes;
    std::string current;
    bool inside = false;
    for (const char c : text) {
        if (!inside) {
            if (c == open) {
                current.assign(1, c);
                inside = true;
            }
            continue;
        }
        current.push_back(c);
        if (c == close) {
            codes.push_back(std::move(current));
            current.clear();
            inside = false;
        }
    }
    return codes;
}

} // namespace

std::vector<std::string> KSEmotionMap::extraBaseSymbolsFromContent(std::string_view text) {
    return KSEmotionMapCodesBetween(text, '(', ')');
}

std::vector<std::string> KSEmotionMap::extraALiSymbolsFromContent(std::string_view text) {
    return KSEmotionMapCodesBetween(text, '[', ']');
}

std::string KSEmotionMap::imageTag(std::string_view path) {
    return "<img width=\"19\" height=\"19\" class=\"emotionImage\" src=\"" + std::string(path) + "\"/>";
}

std::string KSEmotionMap::transBaseSymbol(std::string_view code, std::string_view content) {
    return KSEmotionMapWithPictures(code, content);
}

std::string KSEmotionMap::transAliSymbol(std::string_view code, std::string_view content) {
    return KSEmotionMapWithPictures(code, content);
}

std::string KSEmotionMap::preParseEmotion(std::string_view text) {
    // Both lists are taken from the original text, so brackets in an inserted tag's path are never
    // collected as codes.
    const auto base = extraBaseSymbolsFromContent(text);
    const auto ali = extraALiSymbolsFromContent(text);
    std::string out(text);
    for (const auto& code : base) {
        out = transBaseSymbol(code, out);
    }
    for (const auto& code : ali) {
        out = transAliSymbol(code, out);
    }
    const std::string bundle = KLBundle::resourcePath().string();
    const std::string documents = base::FileLocations::sharedInstance().documents().string();
    if (!bundle.empty()) {
        out = base::text::replaceAll(out, bundle, "bundle:/");
    }
    if (!documents.empty()) {
        out = base::text::replaceAll(out, documents, "documents:/");
    }
    return out;
}
