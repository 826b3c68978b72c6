#pragma once
// Forced decoding of a picture before it reaches the main thread, so that the first drawing does not decode.
// Our bitmaps are decoded when they are made, so this only settles what drawing would settle: an animation
// becomes its first frame and a stretchable picture a plain one, with the scale and orientation kept.

#include "platform/gfx/Image.h"

struct UIImageForceDecode {
    // nullptr for no picture.
    static gfx::ImagePtr decodedImageWithImage(const gfx::ImagePtr& image);
};
