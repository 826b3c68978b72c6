#pragma once
// An immutable picture: a bitmap of premultiplied 32-bit pixels plus how to show it: a scale (pixels per
// point), an orientation (how the stored pixels turn to stand upright) and, for stretchable pictures, cap
// insets. An animated picture is a list of frames with a total duration. Images are shared as
// std::shared_ptr<const Image> and may be handed between threads; derived images (another scale, caps, a
// crop) share or copy pixels but never change the original.
//
// Not for: decoding or encoding bytes (ImageDecoder, ImageEncoder), drawing (Context), pixel work that needs a
// canvas (ImageOps).
//
// Pixel format: each pixel is one uint32_t 0xAARRGGBB with the colour premultiplied by alpha, rows packed
// from the top, width * 4 bytes per row. On little-endian machines the bytes are B, G, R, A: cairo's ARGB32.

#include "platform/gfx/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace gfx {

// How the stored pixels are turned to stand upright, numbered as the client numbers them.
enum class ImageOrientation : int {
    Up = 0,            // as stored
    Down = 1,          // turned by 180 degrees
    Left = 2,          // shown turned 90 degrees counter-clockwise (EXIF 8)
    Right = 3,         // shown turned 90 degrees clockwise (EXIF 6: a phone held upright)
    UpMirrored = 4,    // mirrored left to right
    DownMirrored = 5,  // mirrored top to bottom
    LeftMirrored = 6,  // transposed: the stored rows become the shown columns (EXIF 5)
    RightMirrored = 7, // transposed the other way (EXIF 7)
};

// EXIF/TIFF orientation tag values (1..8) <-> ImageOrientation. An out-of-range tag is Up.
ImageOrientation orientationFromExif(int exifOrientation);
int exifFromOrientation(ImageOrientation orientation);
// True for the four orientations whose shown width is the stored height.
bool orientationSwapsSides(ImageOrientation orientation);
// The transform from stored pixel coordinates to upright coordinates (both y-down, unit = one pixel) for a
// bitmap of the given stored size.
AffineTransform orientationTransform(ImageOrientation orientation, int pixelWidth, int pixelHeight);

// How the middle of a picture with cap insets fills a larger area.
enum class ResizingMode { Tile, Stretch };

// Byte layouts of outside pixel buffers.
enum class PixelLayout {
    RgbaPremultiplied, // bytes R, G, B, A; colour premultiplied (big-endian RGBA, "alpha last")
    RgbaStraight,      // bytes R, G, B, A; colour not premultiplied
    RgbxOpaque,        // bytes R, G, B, ignored
    BgraPremultiplied, // bytes B, G, R, A premultiplied: the native layout (little-endian "alpha first")
};

// The largest bitmap any image operation will allocate, in pixels (256 MiB of pixels). Decoders refuse files
// that declare more, so hostile headers cannot exhaust memory.
inline constexpr int64_t kMaxImagePixels = int64_t(1) << 26;

// The most pixels all frames of one animation may hold together (256 MiB of pixels). An animation is kept as
// one full canvas per frame, so a file of a few hundred bytes declaring a large canvas and many frames would
// otherwise ask for gigabytes.
inline constexpr int64_t kMaxAnimationPixels = int64_t(1) << 26;
// True when `frames` full pictures of width x height stay within `budget` pixels together.
bool animationFits(int width, int height, size_t frames, int64_t budget = kMaxAnimationPixels);

class Image;
using ImagePtr = std::shared_ptr<const Image>;

// The pixel store of an image; shared by images that differ only in how they are shown.
class Bitmap {
public:
    // An all-transparent bitmap, or nullptr when the size is not positive, above kMaxImagePixels, or the memory
    // cannot be had.
    static std::shared_ptr<Bitmap> create(int width, int height, bool opaque = false);
    // A copy of the pixels; nullptr when the memory cannot be had.
    static std::shared_ptr<Bitmap> copyOf(const Bitmap& other);

    int width() const { return width_; }
    int height() const { return height_; }
    size_t bytesPerRow() const { return size_t(width_) * 4; }
    // True when every pixel is known to be fully opaque.
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }

    uint32_t* pixels() { return pixels_.get(); }
    const uint32_t* pixels() const { return pixels_.get(); }
    uint32_t* row(int y) { return pixels_.get() + size_t(y) * width_; }
    const uint32_t* row(int y) const { return pixels_.get() + size_t(y) * width_; }
    uint32_t pixel(int x, int y) const { return pixels_[size_t(y) * width_ + x]; }

    // Large pixel stores of bitmaps that went away are kept for the next bitmap of the same size (frames of
    // the screen, cells drawn offscreen), so each frame neither hands memory back to the system nor faults it
    // in again. The spare stores are bounded; a memory warning drops them.
    static void dropSpareStores();
    static size_t spareStoreBytes();

    // Gives a pixel store back to the spares or to the system.
    struct Release {
        size_t count = 0;
        void operator()(uint32_t* pixels) const;
    };
    using Store = std::unique_ptr<uint32_t[], Release>;

private:
    Bitmap(int width, int height, bool opaque, Store pixels);
    int width_;
    int height_;
    bool opaque_;
    Store pixels_;
};

class Image {
public:
    // Takes a filled bitmap. nullptr for a null bitmap. A scale of 0 or below is 1.
    static ImagePtr create(std::shared_ptr<const Bitmap> bitmap, double scale = 1.0,
                           ImageOrientation orientation = ImageOrientation::Up);
    // Copies an outside buffer of the given layout. nullptr when the size is not positive, too large, or the
    // buffer is shorter than height * bytesPerRow.
    static ImagePtr fromPixels(std::span<const uint8_t> data, int width, int height, size_t bytesPerRow,
                               PixelLayout layout, double scale = 1.0,
                               ImageOrientation orientation = ImageOrientation::Up);
    // An animated image: the first frame's pixels, scale and orientation, plus all frames and the duration of
    // one pass in seconds. nullptr without frames.
    static ImagePtr animated(std::vector<ImagePtr> frames, double duration);

    // The scale from a file name: 2 when "@2x." is followed by exactly 3 or 4 more characters at the end of
    // the name (so "a@2x.png" and "a@2x.jpeg" are 2x; "a@2x.png.tmp" is not), else 1.
    static double scaleForName(std::string_view name);

    const std::shared_ptr<const Bitmap>& bitmap() const { return bitmap_; }
    int pixelWidth() const { return bitmap_->width(); }
    int pixelHeight() const { return bitmap_->height(); }
    double scale() const { return scale_; }
    ImageOrientation orientation() const { return orientation_; }
    bool isOpaque() const { return bitmap_->isOpaque(); }
    // Size in points as shown: pixel size / scale, sides swapped for the left and right orientations.
    Size size() const;

    // Cap insets in points; zero for a plain image.
    const EdgeInsets& capInsets() const { return capInsets_; }
    ResizingMode resizingMode() const { return resizingMode_; }
    bool hasCapInsets() const { return !capInsets_.isZero(); }
    // The platform's "left cap width" and "top cap height" of a stretchable image (0 when none).
    int leftCapWidth() const { return int(capInsets_.left); }
    int topCapHeight() const { return int(capInsets_.top); }

    bool isAnimated() const { return !frames_.empty(); }
    const std::vector<ImagePtr>& frames() const { return frames_; }
    double duration() const { return duration_; }

    // The same pixels shown with another scale and orientation (caps and frames are dropped).
    ImagePtr withScale(double scale, ImageOrientation orientation = ImageOrientation::Up) const;
    // A stretchable image: the left and top caps stay, the one-point column and row after them stretch; the
    // right cap is width - left - 1 and the bottom cap height - top - 1. A cap of 0 stretches that whole axis.
    ImagePtr stretchable(int leftCapWidth, int topCapHeight) const;
    // Caps given on every side; the middle tiles or stretches.
    ImagePtr resizable(const EdgeInsets& capInsets, ResizingMode mode = ResizingMode::Tile) const;

    // The stored pixels inside a rectangle given in pixels: the rectangle is rounded outward to whole pixels
    // and cut to the bitmap (as the platform's crop does); nullptr when nothing is left. The result is upright
    // with the given scale; the orientation of this image is not applied.
    ImagePtr cropped(const Rect& pixelRect, double scale = 1.0) const;

    // The stored pixels in another byte layout, rows of width * 4 bytes.
    std::vector<uint8_t> pixelBytes(PixelLayout layout) const;

    // Estimated memory of the bitmap: bytes per row times height.
    size_t byteCount() const { return bitmap_->bytesPerRow() * size_t(bitmap_->height()); }

    struct Private;
    Image(const Private&, std::shared_ptr<const Bitmap> bitmap, double scale, ImageOrientation orientation);

private:
    std::shared_ptr<const Bitmap> bitmap_;
    double scale_ = 1.0;
    ImageOrientation orientation_ = ImageOrientation::Up;
    EdgeInsets capInsets_;
    ResizingMode resizingMode_ = ResizingMode::Tile;
    std::vector<ImagePtr> frames_;
    double duration_ = 0;
};

// The image's pixels turned upright by exact pixel moves (its own bitmap when it is already upright).
std::shared_ptr<const Bitmap> uprightBitmap(const Image& image);

// Pixel helpers shared by the codecs and the operations.
namespace pixel {
inline uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}
// Premultiplies straight 8-bit components (rounded, as cairo does).
inline uint32_t premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    if (a == 255)
        return argb(255, r, g, b);
    auto mul = [a](uint32_t c) {
        uint32_t t = c * a + 0x80;
        return (t + (t >> 8)) >> 8;
    };
    return argb(a, mul(r), mul(g), mul(b));
}
// Straight components of a premultiplied pixel, in R, G, B, A order.
void unpremultiply(uint32_t pixel, uint8_t out[4]);
} // namespace pixel

} // namespace gfx
