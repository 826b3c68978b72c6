/*
 * Fetches both pictures from the shared skin manager and stretches each around the fixed caps; a
 * picture the skin lacks clears that state's image.
 */
#include "KNClasses/Chat/Dialogue/KSBubbleImage.h"

#include "core/Skin/KCResManager.h"

void KSBubbleImage::apply(ui::ImageView& bubble, std::string_view image, std::string_view pressed) {
    const auto manager = KCResManager::sharedInstance();
    const auto normal = manager->imageForKey(image);
    const auto highlighted = manager->imageForKey(pressed);
    bubble.setImage(normal ? normal->stretchable(kLeftCap, kTopCap) : nullptr);
    bubble.setHighlightedImage(highlighted ? highlighted->stretchable(kLeftCap, kTopCap) : nullptr);
}
