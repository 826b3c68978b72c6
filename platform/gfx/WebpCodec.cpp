/*
 * Decodes WebP data into premultiplied bitmaps, either in one static call or frame by frame
 * through an object. readInfo gathers size, timing and EXIF without decoding pixels. decode writes
 * a still straight into its bitmap and, when the data is cut or damaged, keeps the rows that could
 * be read; for an animation it asks a temporary object for frame 0 and falls back to the first
 * complete frame. The object holds a decoder that only runs forward, with next_ counting the
 * frames taken from it and last_ keeping the one last asked for.
 */
#include "platform/gfx/WebpCodec.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>

namespace gfx {

namespace {

struct DemuxDeleter {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct IncrementalDeleter {
    void operator()(WebPIDecoder* d) const { WebPIDelete(d); }
};

// Alpha is the top byte of a pixel. The scan stops at the first pixel that is not fully opaque, so
// only an opaque image is read to its end.
bool scanOpaque(const Bitmap& b) {
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if ((b.row(y)[x] >> 24) != 255)
                return false;
    return true;
}

// Points the decoder at the bitmap's own memory, so no copy follows and the bitmap must outlive
// the decoding. Call it after WebPInitDecoderConfig, which would clear these fields.
void prepareOutput(WebPDecoderConfig& config, Bitmap& bitmap) {
    config.output.colorspace = MODE_bgrA; // premultiplied B, G, R, A: the pixel layout of Bitmap
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<uint8_t*>(bitmap.pixels());
    config.output.u.RGBA.stride = int(bitmap.bytesPerRow());
    config.output.u.RGBA.size = bitmap.bytesPerRow() * size_t(bitmap.height());
}

// The first frame of an animation whose data stops early, when that frame is complete.
DecodedBitmap firstFrameOfPartialAnimation(std::span<const uint8_t> data, const WebPBitstreamFeatures& f,
                                           const DecodeOptions& options) {
    DecodedBitmap result;
    // Set at the start and kept even when a frame is found, so the caller gets a picture together
    // with the news that data was missing.
    result.error = DecodeError::Truncated;
    WebPData whole{data.data(), data.size()};
    WebPDemuxState state{};
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemuxPartial(&whole, &state));
    if (!demux || state < WEBP_DEMUX_PARSED_HEADER)
        return result;
    WebPIterator it{};
    // Frame numbers start at 1 here; 0 would ask for the last frame.
    if (!WebPDemuxGetFrame(demux.get(), 1, &it))
        return result;
    auto canvas = Bitmap::create(f.width, f.height);
    // A frame's size is separate from the canvas size, so it is held to the pixel limit on its
    // own.
    auto frame = it.complete && int64_t(it.width) * it.height <= options.maxPixels ? Bitmap::create(it.width, it.height)
                                                                                   : nullptr;
    if (canvas && frame) {
        WebPDecoderConfig config;
        WebPInitDecoderConfig(&config);
        prepareOutput(config, *frame);
        if (WebPDecode(it.fragment.bytes, it.fragment.size, &config) == VP8_STATUS_OK) {
            for (int y = 0; y < it.height && it.y_offset + y < canvas->height(); ++y) {
                // Clips the row to the canvas: with a canvas 100 wide, a frame 40 wide at offset
                // 80 copies 20 pixels. An offset beyond the canvas gives 0 instead of a negative
                // count.
                const int n = std::max(0, std::min(it.width, canvas->width() - it.x_offset));
                std::memcpy(canvas->row(it.y_offset + y) + it.x_offset, frame->row(y), size_t(n) * 4);
            }
            result.bitmap = std::move(canvas);
        }
    }
    WebPDemuxReleaseIterator(&it);
    return result;
}

} // namespace

base::Result<WebpInfo> WebpCodec::readInfo(std::span<const uint8_t> data) {
    if (sniffImageFormat(data) != ImageFormat::WebP)
        return base::fail(DecodeError::Unrecognized, "not a WebP");
    WebPBitstreamFeatures f;
    if (const VP8StatusCode status = WebPGetFeatures(data.data(), data.size(), &f); status != VP8_STATUS_OK)
        return base::fail(status == VP8_STATUS_NOT_ENOUGH_DATA ? DecodeError::Truncated : DecodeError::Corrupt,
                          "WebP: features unreadable (" + std::to_string(int(status)) + ")");
    if (f.width <= 0 || f.height <= 0)
        return base::fail(DecodeError::Corrupt, "WebP: no pixels");
    WebpInfo info;
    info.width = f.width;
    info.height = f.height;
    info.hasAlpha = f.has_alpha;
    info.animated = f.has_animation;
    info.lossless = f.format == 2;
    WebPData whole{data.data(), data.size()};
    WebPDemuxState state{};
    // The partial demuxer accepts data that stops early, so a cut file still yields the frames and
    // chunks that arrived. Without a demuxer the basic fields alone are returned.
    std::unique_ptr<WebPDemuxer, DemuxDeleter> demux(WebPDemuxPartial(&whole, &state));
    if (demux && state >= WEBP_DEMUX_PARSED_HEADER) {
        if (info.animated) {
            info.loopCount = int(WebPDemuxGetI(demux.get(), WEBP_FF_LOOP_COUNT));
            WebPIterator it{};
            if (WebPDemuxGetFrame(demux.get(), 1, &it)) {
                // The iterator already stands on the first frame, so its duration is taken before
                // moving on.
                do {
                    info.frameDurationsMs.push_back(it.duration);
                } while (WebPDemuxNextFrame(&it));
                WebPDemuxReleaseIterator(&it);
            }
        }
        WebPChunkIterator chunk{};
        if (WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
            // Copied because the chunk points into the demuxer's data.
            info.exif.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
            WebPDemuxReleaseChunkIterator(&chunk);
        }
    }
    return info;
}

DecodedBitmap WebpCodec::decode(std::span<const uint8_t> data, const DecodeOptions& options) {
    DecodedBitmap result;
    if (sniffImageFormat(data) != ImageFormat::WebP) {
        result.error = DecodeError::Unrecognized;
        return result;
    }
    WebPBitstreamFeatures f;
    const VP8StatusCode features = WebPGetFeatures(data.data(), data.size(), &f);
    if (features != VP8_STATUS_OK || f.width <= 0 || f.height <= 0) {
        result.error = features == VP8_STATUS_NOT_ENOUGH_DATA ? DecodeError::Truncated : DecodeError::Corrupt;
        return result;
    }
    // Multiplied in 64 bits: 100000 by 100000 would not fit an int. The check comes before any
    // bitmap is made.
    if (int64_t(f.width) * f.height > options.maxPixels) {
        result.error = DecodeError::TooLarge;
        return result;
    }
    if (f.has_animation) {
        WebpCodec cursor(data, options);
        // Any failure here leads to the partial path, whose result and error then replace this
        // one.
        result = cursor.frame(0);
        if (!result.bitmap)
            return firstFrameOfPartialAnimation(data, f, options);
        return result;
    }

    // The decoder scales while it writes, so no bitmap of the full size is made for a reduced
    // image.
    const PixelSize size = boundedPixelSize(f.width, f.height, options.maxPixelSize);
    result.bitmap = Bitmap::create(size.width, size.height);
    if (!result.bitmap) {
        result.error = DecodeError::TooLarge;
        return result;
    }
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) {
        result.bitmap.reset();
        result.error = DecodeError::Unsupported;
        return result;
    }
    prepareOutput(config, *result.bitmap);
    config.options.use_threads = 1;
    if (size.width != f.width || size.height != f.height) {
        config.options.use_scaling = 1;
        config.options.scaled_width = size.width;
        config.options.scaled_height = size.height;
    }
    const VP8StatusCode status = WebPDecode(data.data(), data.size(), &config);
    if (status == VP8_STATUS_OK) {
        // A file that declares alpha may still be opaque in every pixel, hence the scan.
        result.bitmap->setOpaque(!f.has_alpha || scanOpaque(*result.bitmap));
        return result;
    }
    // Cut short or damaged: the incremental decoder reports how many rows it managed.
    std::fill_n(result.bitmap->pixels(), size_t(size.width) * size.height, 0u);
    // Starts from a fresh configuration but takes over the options, so the rows are scaled to the
    // same bitmap as in the first attempt.
    WebPDecoderConfig partial;
    WebPInitDecoderConfig(&partial);
    prepareOutput(partial, *result.bitmap);
    partial.options = config.options;
    partial.options.use_threads = 0;
    std::unique_ptr<WebPIDecoder, IncrementalDeleter> idec(WebPIDecode(nullptr, 0, &partial));
    int lastY = 0;
    if (idec) {
        // The status is not looked at; the row count read next tells what was decoded.
        WebPIAppend(idec.get(), data.data(), data.size());
        int w = 0, h = 0, stride = 0;
        if (!WebPIDecGetRGB(idec.get(), &lastY, &w, &h, &stride))
            lastY = 0;
    }
    if (lastY <= 0) {
        result.bitmap.reset();
    } else {
        // With height 100 and lastY 40, rows 40 to 99 become transparent, which is why the bitmap
        // cannot be marked opaque.
        for (int y = lastY; y < size.height; ++y)
            std::fill_n(result.bitmap->row(y), size.width, 0u);
        result.bitmap->setOpaque(false);
    }
    // Set whether or not rows were saved, so a bitmap with an error means a partial picture.
    result.error = status == VP8_STATUS_NOT_ENOUGH_DATA ? DecodeError::Truncated : DecodeError::Corrupt;
    return result;
}

// Opens nothing yet; the first call of frame() makes the decoder, which reads from data_ for as
// long as it lives.
WebpCodec::WebpCodec(std::span<const uint8_t> data, const DecodeOptions& options) : data_(data), options_(options) {}

WebpCodec::~WebpCodec() {
    if (decoder_)
        WebPAnimDecoderDelete(decoder_);
}

// After frame(3) next_ is 4: asking for 3 again returns a copy of last_, asking for 5 decodes 4
// and 5, and asking for 1 starts over with a new decoder.
DecodedBitmap WebpCodec::frame(size_t index) {
    DecodedBitmap result;
    if (!decoder_ || index + 1 < next_) {
        if (decoder_)
            WebPAnimDecoderDelete(decoder_);
        // Cleared at once, because the returns below would otherwise leave a deleted pointer for
        // the destructor to delete again.
        decoder_ = nullptr;
        next_ = 0;
        last_.reset();
        WebPAnimDecoderOptions opts;
        if (!WebPAnimDecoderOptionsInit(&opts)) {
            result.error = DecodeError::Unsupported;
            return result;
        }
        opts.color_mode = MODE_bgrA;
        opts.use_threads = 0;
        WebPData whole{data_.data(), data_.size()};
        decoder_ = WebPAnimDecoderNew(&whole, &opts);
        if (!decoder_) {
            result.error = DecodeError::Corrupt;
            return result;
        }
        WebPAnimInfo info;
        // Checked before any frame is decoded. Dropping the decoder makes the next call begin anew
        // and meet the same check.
        if (!WebPAnimDecoderGetInfo(decoder_, &info) ||
            int64_t(info.canvas_width) * info.canvas_height > options_.maxPixels) {
            result.error = DecodeError::TooLarge;
            WebPAnimDecoderDelete(decoder_);
            decoder_ = nullptr;
            return result;
        }
    }
    if (index + 1 == next_ && last_) {
        result.bitmap = Bitmap::copyOf(*last_);
        if (!result.bitmap)
            result.error = DecodeError::TooLarge;
        return result;
    }
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder_, &info);
    // Frames may build on the canvas left by earlier ones, so those in between are decoded too,
    // though only the requested one is stored.
    while (next_ <= index) {
        if (!WebPAnimDecoderHasMoreFrames(decoder_)) {
            result.error = DecodeError::Corrupt;
            return result;
        }
        uint8_t* buffer = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder_, &buffer, &timestamp)) {
            result.error = DecodeError::Corrupt;
            return result;
        }
        ++next_;
        if (next_ == index + 1) {
            last_ = Bitmap::create(int(info.canvas_width), int(info.canvas_height));
            if (!last_) {
                result.error = DecodeError::TooLarge;
                return result;
            }
            // The buffer belongs to the decoder and is reused for the next frame. Copying it in
            // one block requires rows of exactly four bytes a pixel, without padding.
            std::memcpy(last_->pixels(), buffer, last_->bytesPerRow() * size_t(last_->height()));
            last_->setOpaque(scanOpaque(*last_));
        }
    }
    result.bitmap = Bitmap::copyOf(*last_);
    if (!result.bitmap)
        result.error = DecodeError::TooLarge;
    return result;
}

} // namespace gfx
