#pragma once
// WebP through libwebp: simple lossy (VP8), lossless (VP8L) and extended (VP8X: alpha, EXIF, animation).
// A still picture cut short decodes incrementally to the rows that arrived; an animation decodes frame by
// frame through a cursor, each frame the full canvas as a viewer shows it.

#include "platform/gfx/ImageFormat.h"

#include <optional>
#include <vector>

struct WebPAnimDecoder;

namespace gfx {

struct WebpInfo {
    int width = 0; // canvas
    int height = 0;
    bool hasAlpha = false;
    bool animated = false;
    bool lossless = false;
    int loopCount = 0;                 // animations: 0 means endless
    std::vector<int> frameDurationsMs; // animations: one per frame present
    std::vector<uint8_t> exif;         // the EXIF chunk, when there is one
};

class WebpCodec {
public:
    // Needs only the first bytes for the size; frames and EXIF as far as the data goes.
    static base::Result<WebpInfo> readInfo(std::span<const uint8_t> data);
    // A still picture, or the first frame of an animation. With maxPixelSize, decoded straight to the
    // bounded size.
    static DecodedBitmap decode(std::span<const uint8_t> data, const DecodeOptions& options = {});

    // A cursor over the frames of an animation in data, which must outlive it.
    WebpCodec(std::span<const uint8_t> data, const DecodeOptions& options = {});
    ~WebpCodec();
    WebpCodec(const WebpCodec&) = delete;
    WebpCodec& operator=(const WebpCodec&) = delete;
    DecodedBitmap frame(size_t index);

private:
    std::span<const uint8_t> data_;
    DecodeOptions options_;
    WebPAnimDecoder* decoder_ = nullptr;
    bool failed_ = false;
    size_t next_ = 0; // index of the frame the decoder gives next
    std::shared_ptr<Bitmap> last_;
};

} // namespace gfx
