#pragma once
// WebP pictures from the image hosts, which the ordinary picture path of downloads does not take: recognition
// of the three layouts (simple lossy "VP8 ", lossless "VP8L", extended "VP8X") and decoding through libwebp,
// straight to the size asked for when there is one. No state; any thread.

#include "platform/gfx/Image.h"

#include <cstdint>
#include <span>
#include <string_view>

struct WebPDecoderConfig;

class WebPImage {
public:
    // "RIFF", four bytes of length (not looked at), then "WEBPVP8 ", "WEBPVP8L" or "WEBPVP8X"; at least 16
    // bytes.
    static bool isWebPFormat(std::span<const uint8_t> data);
    // The picture with the scale of `name` (the scale-from-name rule), upright; nullptr when the bytes are
    // not WebP, are cut short, or are a variant libwebp does not decode.
    static gfx::ImagePtr PWScaledWebPImageForPath(std::string_view name, std::span<const uint8_t> data);
    // The same, decoded straight to scaledWidth x scaledHeight pixels.
    static gfx::ImagePtr PWScaledWebPImageForPath(std::string_view name, std::span<const uint8_t> data, int scaledWidth,
                                                  int scaledHeight);
    // The common step: decodes with a configuration whose threading and scaling are set (the output is set
    // here). An animation gives its first frame.
    static gfx::ImagePtr decodeWebPFromData(std::string_view name, std::span<const uint8_t> data,
                                            WebPDecoderConfig& config);
    // The console line "<url> send|receive  <milliseconds>".
    static void addTime(double seconds, bool flag, std::string_view url);
};
