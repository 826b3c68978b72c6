/*
 * Bytes are decoded and handed to the overload for finished pictures, which passes a failed decode
 * on as nullptr and otherwise sets the scale.
 */
#include "core/Picwell/PWScaledImageForPath.h"

#include "platform/gfx/ImageDecoder.h"

gfx::ImagePtr PWScaledImageForPath(std::string_view name, std::span<const uint8_t> data) {
    return PWScaledImageForPath(name, gfx::ImageDecoder::decode(data));
}

gfx::ImagePtr PWScaledImageForPath(std::string_view name, const gfx::ImagePtr& image) {
    if (!image) {
        return nullptr;
    }
    return image->withScale(gfx::Image::scaleForName(name), gfx::ImageOrientation::Up);
}
