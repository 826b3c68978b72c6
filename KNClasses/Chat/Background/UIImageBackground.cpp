/*
 * Picks the scale for a chat background, or leaves a small picture as it is for tiling.
 */
#include "KNClasses/Chat/Background/UIImageBackground.h"

#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/Screen.h"

gfx::ImagePtr UIImageBackground::imageForChatBackgroud(const gfx::ImagePtr& image) {
    return imageForChatBackgroud(image, gfx::Screen::size());
}

gfx::ImagePtr UIImageBackground::imageForChatBackgroud(const gfx::ImagePtr& image, gfx::Size screen) {
    if (!image) {
        return nullptr;
    }
    const gfx::Size size = image->size();
    const double below = screen.height - 20;
    if (size.width < screen.width / 2 && size.height < below / 2) {
        return image;
    }
    if (size.width <= 0 || size.height <= 0) {
        return nullptr;
    }
    // The larger ratio covers both directions: on a 320x480 screen a 640x480 picture gives 0.5 and
    // 460 / 480 = 0.958, so it becomes about 613x460.
    const double byWidth = screen.width / size.width;
    const double byHeight = below / size.height;
    return UIImageKNAdditions::scaleImage(image, byWidth > byHeight ? byWidth : byHeight);
}
