/*
 * Remakes animated or cap-inset pictures with their own scale and orientation, and hands back
 * other pictures as the same object.
 */
#include "core/Picwell/UIImageForceDecode.h"

gfx::ImagePtr UIImageForceDecode::decodedImageWithImage(const gfx::ImagePtr& image) {
    if (!image) {
        return nullptr;
    }
    if (image->isAnimated() || image->hasCapInsets()) {
        return image->withScale(image->scale(), image->orientation());
    }
    return image;
}
