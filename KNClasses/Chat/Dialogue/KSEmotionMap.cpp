#include "KNClasses/Chat/Dialogue/KSEmotionMap.h"

#include "KNClasses/RichText/Emoticons/KNEmotionCacheManager.h"

#include "platform/base/Text.h"

namespace {

std::string withPictures(std::string_view code, std::string_view content) {
    const auto path = KNEmotionCacheManager::getEmotionPathWithEscapeCode(code);
    if (!path || code.empty()) {
        return std::string(content);
    }
    return base::text::replaceAll(content, code, KSEmotionMap::imageTag(*path));
}

} // namespace

std::string KSEmotionMap::imageTag(std::string_view path) {
    return "<img width=\"19\" height=\"19\" class=\"emotionImage\" src=\"" + std::string(path) + "\"/>";
}

std::string KSEmotionMap::transBaseSymbol(std::string_view code, std::string_view content) {
    return withPictures(code, content);
}

std::string KSEmotionMap::transAliSymbol(std::string_view code, std::string_view content) {
    return withPictures(code, content);
}
