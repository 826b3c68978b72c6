#pragma once
// Rows of pixels turned between straight and premultiplied alpha, for the codecs. Every pixel of every picture
// decoded or written passes here, so this source is compiled optimised even in a sanitizer build (it keeps the
// sanitizer's checks): one call per pixel unoptimised cost a launch test more than its PNG library did.

#include <cstdint>

namespace gfx::pixel {

// Straight B, G, R, A bytes in each word of `row` (as the PNG reader leaves them) become premultiplied ARGB words,
// rounded as `premultiply` does. Answers whether every pixel is opaque.
bool premultiplyBgraRow(uint32_t* row, int count);

// Premultiplied ARGB words to straight R, G, B bytes, and A when `channels` is 4 (else 3 bytes a pixel), each as
// `unpremultiply` gives it.
void unpremultiplyRow(const uint32_t* row, int count, uint8_t* out, int channels);

} // namespace gfx::pixel
