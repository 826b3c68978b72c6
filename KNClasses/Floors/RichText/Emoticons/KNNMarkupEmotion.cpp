/*
 * Looks the picture up by the record's original code each time it is applied. An unknown code or
 * one without a path still reaches insertImage, with both pictures null.
 */
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupEmotion.h"

#include "KNClasses/Floors/Components/Gif/KNGifImage.h"
#include "KNClasses/Floors/RichText/Emoticons/KNEmotionCacheManager.h"

KNNMarkupPicture KNNMarkupEmotion::picture() const {
    const auto record = KNEmotionCacheManager::getEmotionWithEscapeCode(originalStr());
    if (!record || record->emotionPath().empty()) {
        return {};
    }
    return KNNMarkupPicture{KNGifImage::imageWithContentsOfFile(record->emotionPath()), nullptr};
}

void KNNMarkupEmotion::attributingWithText(KNNMarkupTextTarget& text) const {
    text.insertImage(picture(), range().location);
}
