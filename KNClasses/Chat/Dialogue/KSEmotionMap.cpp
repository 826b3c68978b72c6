#include "KNClasses/Chat/Dialogue/KSEmotionMap.h"

#include "KNClasses/RichText/Emoticons/KNEmotionCacheManager.h"

#include "KLBaseLibs/KLBundle.h"
#include "platform/base/FileLocations.h"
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

std::string KSEmotionMap::preParseEmotion(std::string_view text) {
    std::string out(text);
    for (int32_t set = 0; set < 8; ++set) {
        for (const auto& code : KNEmotionCacheManager::builtInCodes(set)) {
            if (out.find(code) != std::string::npos) {
                out = transBaseSymbol(code, out);
            }
        }
    }
    const std::string bundle = KLBundle::resourcePath().string();
    const std::string documents = base::FileLocations::shared().documents().string();
    if (!bundle.empty()) {
        out = base::text::replaceAll(out, "src=\"" + bundle, "src=\"bundle:/");
    }
    if (!documents.empty()) {
        out = base::text::replaceAll(out, "src=\"" + documents, "src=\"documents:/");
    }
    return out;
}
