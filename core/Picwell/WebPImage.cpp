/*
 * Recognises WebP bytes by their header and decodes them with libwebp into a bitmap, then gives
 * the picture the scale that its name calls for. Both public path methods go through decode(),
 * which prepares a configuration and passes it to decodeWebPFromData(). There, still pictures are
 * written straight into the bitmap's memory, while animations take a separate route through
 * gfx::WebpCodec.
 */
#include "core/Picwell/WebPImage.h"

#include "core/Picwell/PWScaledImageForPath.h"

#include "platform/base/Log.h"
#include "platform/gfx/WebpCodec.h"

#include <webp/decode.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The configuration is initialised first because that resets its fields; threading and scaling set
// earlier would be lost. Width and height count only when `scaled` is true.
gfx::ImagePtr decode(std::string_view name, std::span<const uint8_t> data, bool scaled, int width, int height) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        return nullptr;
    }
    config.options.use_threads = 1;
    if (scaled) {
        config.options.use_scaling = 1;
        config.options.scaled_width = width;
        config.options.scaled_height = height;
    }
    return WebPImage::decodeWebPFromData(name, data, config);
}

} // namespace

bool WebPImage::isWebPFormat(std::span<const uint8_t> data) {
    // The last tag checked covers bytes 12 to 15, so 16 bytes are the least that can be compared
    // without reading past the end.
    if (data.size() < 16) {
        return false;
    }
    auto at = [&](size_t offset, const char* text) { return std::memcmp(data.data() + offset, text, 4) == 0; };
    return at(0, "RIFF") && at(8, "WEBP") && (at(12, "VP8 ") || at(12, "VP8L") || at(12, "VP8X"));
}

gfx::ImagePtr WebPImage::PWScaledWebPImageForPath(std::string_view name, std::span<const uint8_t> data) {
    return decode(name, data, false, 0, 0);
}

gfx::ImagePtr WebPImage::PWScaledWebPImageForPath(std::string_view name, std::span<const uint8_t> data, int scaledWidth,
                                                  int scaledHeight) {
    if (scaledWidth <= 0 || scaledHeight <= 0) {
        return nullptr;
    }
    return decode(name, data, true, scaledWidth, scaledHeight);
}

gfx::ImagePtr WebPImage::decodeWebPFromData(std::string_view name, std::span<const uint8_t> data,
                                            WebPDecoderConfig& config) {
    // Fills config.input, from which the size, the alpha flag and the animation flag are read
    // below.
    if (WebPGetFeatures(data.data(), data.size(), &config.input) != VP8_STATUS_OK) {
        return nullptr;
    }
    if (config.input.has_animation) {
        // libwebp's still decoder refuses animations; the first frame stands for them, as for GIFs.
        gfx::DecodeOptions options;
        if (config.options.use_scaling) {
            // Only the longer side is passed on: a request for 200 x 100 gives a limit of 200, so
            // the frame need not come out at exactly the size asked for.
            options.maxPixelSize = std::max(config.options.scaled_width, config.options.scaled_height);
        }
        const gfx::DecodedBitmap first = gfx::WebpCodec::decode(data, options);
        return first.complete() ? PWScaledImageForPath(name, gfx::Image::create(first.bitmap)) : nullptr;
    }
    // The bitmap must have the size libwebp will write: a 400 x 300 picture asked for at 100 x 100
    // needs a 100 x 100 bitmap, whatever its proportions.
    const int width = config.options.use_scaling ? config.options.scaled_width : config.input.width;
    const int height = config.options.use_scaling ? config.options.scaled_height : config.input.height;
    auto bitmap = gfx::Bitmap::create(width, height, !config.input.has_alpha);
    if (!bitmap) {
        return nullptr;
    }
    // Premultiplied B, G, R, A is the bitmap's own layout: libwebp writes the pixels in place.
    config.output.colorspace = MODE_bgrA;
    // Tells libwebp that the pixels belong to the caller, so it neither allocates nor frees them.
    // Stride and size describe the bitmap's real rows, which bound what the decoder may write.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<uint8_t*>(bitmap->pixels());
    config.output.u.RGBA.stride = static_cast<int>(bitmap->bytesPerRow());
    config.output.u.RGBA.size = bitmap->bytesPerRow() * static_cast<size_t>(height);
    const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
    // Runs before the status check so that success and failure both pass through it; the external
    // pixels stay with the bitmap.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
        return nullptr;
    }
    return PWScaledImageForPath(name, gfx::Image::create(std::move(bitmap)));
}

// Takes seconds and prints milliseconds with six decimals: 0.25 with the flag true gives "send
// 250.000000" after the URL.
void WebPImage::addTime(double seconds, bool flag, std::string_view url) {
    char milliseconds[64];
    std::snprintf(milliseconds, sizeof milliseconds, "%f", seconds * 1000);
    base::log(base::LogLevel::Info, std::string(url) + " " + (flag ? "send" : "receive") + "  " + milliseconds);
}
