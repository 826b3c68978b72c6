#pragma once
// The scale-from-name rule of downloaded pictures: a name (a URL's text or a cache key) whose "@2x." is
// followed by exactly 3 or 4 more characters ("a@2x.png", "a@2x.jpeg") gives a picture of scale 2, any other
// name scale 1. The result stands upright as stored (the file's own orientation is not kept), as the image
// hosts' pictures are meant to be shown.

#include "platform/gfx/Image.h"

#include <cstdint>
#include <span>
#include <string_view>

// The picture in `data` with the scale of `name`; nullptr when the bytes do not decode.
gfx::ImagePtr PWScaledImageForPath(std::string_view name, std::span<const uint8_t> data);
// The picture's pixels with the scale of `name`; nullptr for no picture.
gfx::ImagePtr PWScaledImageForPath(std::string_view name, const gfx::ImagePtr& image);
