/*
 * Fetches the skin image by name on each call and inserts it as a still picture.
 */
#include "KNClasses/Floors/RichText/Emoticons/KNNMarkupImage.h"

#include "core/Skin/KCResManager.h"

void KNNMarkupImage::attributingWithText(KNNMarkupTextTarget& text) const {
    text.insertImage(KNNMarkupPicture{nullptr, KCResManager::sharedInstance()->imageForKey(imageName_)},
                     range().location);
}
