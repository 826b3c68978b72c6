#include "platform/gfx/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace gfx {

namespace {
constexpr int kExifOf[8] = {1, 3, 8, 6, 2, 4, 5, 7};

// A store of a full screen or more is a mapping of its own, aligned so that the system can back it with huge
// pages where it allows: faulting in a fresh 640x1136 store page by page cost 12-40 ms on a virtual machine,
// against well under a millisecond in huge pages. What is left below a whole huge page (0.77 MiB of that store)
// is faulted in with one call: mapped in whole huge pages instead, the login guide alone held 4-5 MiB more.
constexpr size_t kHugePage = 2u << 20;

size_t mappedBytes(size_t count) {
    return (count * 4 + 4095) & ~size_t(4095);
}

// From this size on, the pages of a new store below a huge page are faulted in with one call: a new store is
// nearly always written whole (filled, decoded, copied or drawn as a screen), and one by one each fault costs
// 40-100 us on a virtual machine, some twice what the call takes a page (a 320x568 screen is 178 pages).
constexpr size_t kPopulateBytes = 256u << 10;

// A new store is all zero: calloc leaves a fresh mapping as the system gave it (zero pages, not touched), which
// a filling loop would fault in page by page.
uint32_t* newStore(size_t count) {
    if (count * 4 < kHugePage) {
        auto* pixels = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
        if (pixels && count * 4 >= kPopulateBytes) {
            // The whole pages within; those already in use (memory the allocator had) are only looked at.
            const auto first = (reinterpret_cast<uintptr_t>(pixels) + 4095) & ~uintptr_t(4095);
            const auto end = (reinterpret_cast<uintptr_t>(pixels + count)) & ~uintptr_t(4095);
            madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
        }
        return pixels;
    }
    const size_t bytes = mappedBytes(count);
    void* mapped = mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    // Keep the aligned part only.
    auto* start = static_cast<char*>(mapped);
    const auto address = reinterpret_cast<uintptr_t>(start);
    char* aligned = reinterpret_cast<char*>((address + kHugePage - 1) & ~uintptr_t(kHugePage - 1));
    if (aligned > start)
        munmap(start, size_t(aligned - start));
    if (const size_t tail = size_t(start + bytes + kHugePage - (aligned + bytes)); tail > 0)
        munmap(aligned + bytes, tail);
    madvise(aligned, bytes, MADV_HUGEPAGE);
    madvise(aligned, bytes, MADV_POPULATE_WRITE);
    return reinterpret_cast<uint32_t*>(aligned);
}

void deleteStore(uint32_t* pixels, size_t count) {
    if (!pixels)
        return;
    if (count * 4 < kHugePage)
        std::free(pixels);
    else
        munmap(pixels, mappedBytes(count));
}

// Stores below this go through the allocator's own free lists; above it, each one is a mapping of its own.
constexpr size_t kSpareMinPixels = 64 * 1024;
constexpr size_t kSpareMaxStores = 8;
constexpr size_t kSpareMaxBytes = 32u << 20;

class SpareStores {
public:
    static SpareStores& sharedInstance() {
        static SpareStores* spares = new SpareStores; // bitmaps may go away during exit
        return *spares;
    }

    uint32_t* take(size_t count) {
        if (count < kSpareMinPixels)
            return nullptr;
        std::lock_guard lock(mutex_);
        for (auto it = stores_.begin(); it != stores_.end(); ++it) {
            if (it->count == count) {
                uint32_t* pixels = it->pixels;
                bytes_ -= count * 4;
                stores_.erase(it);
                return pixels;
            }
        }
        return nullptr;
    }

    void give(uint32_t* pixels, size_t count) {
        if (count >= kSpareMinPixels && count * 4 <= kSpareMaxBytes) {
            std::lock_guard lock(mutex_);
            // The oldest spares make room; a store of a size seen once is not kept for ever.
            while (!stores_.empty() && (stores_.size() >= kSpareMaxStores || bytes_ + count * 4 > kSpareMaxBytes)) {
                bytes_ -= stores_.front().count * 4;
                deleteStore(stores_.front().pixels, stores_.front().count);
                stores_.erase(stores_.begin());
            }
            stores_.push_back({pixels, count});
            bytes_ += count * 4;
            return;
        }
        deleteStore(pixels, count);
    }

    void drop() {
        std::vector<Spare> dropped;
        {
            std::lock_guard lock(mutex_);
            dropped.swap(stores_);
            bytes_ = 0;
        }
        for (const Spare& spare : dropped)
            deleteStore(spare.pixels, spare.count);
    }

    size_t bytes() const {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

private:
    struct Spare {
        uint32_t* pixels;
        size_t count;
    };
    mutable std::mutex mutex_;
    std::vector<Spare> stores_;
    size_t bytes_ = 0;
};
} // namespace

ImageOrientation orientationFromExif(int exifOrientation) {
    for (int i = 0; i < 8; ++i)
        if (kExifOf[i] == exifOrientation)
            return ImageOrientation(i);
    return ImageOrientation::Up;
}

int exifFromOrientation(ImageOrientation orientation) {
    const int i = int(orientation);
    return i >= 0 && i < 8 ? kExifOf[i] : 1;
}

bool orientationSwapsSides(ImageOrientation o) {
    return o == ImageOrientation::Left || o == ImageOrientation::Right || o == ImageOrientation::LeftMirrored ||
           o == ImageOrientation::RightMirrored;
}

AffineTransform orientationTransform(ImageOrientation o, int w, int h) {
    const double W = w, H = h;
    // x' = a*x + c*y + tx, y' = b*x + d*y + ty
    switch (o) {
    case ImageOrientation::Up:
        return {1, 0, 0, 1, 0, 0};
    case ImageOrientation::Down:
        return {-1, 0, 0, -1, W, H};
    case ImageOrientation::UpMirrored:
        return {-1, 0, 0, 1, W, 0};
    case ImageOrientation::DownMirrored:
        return {1, 0, 0, -1, 0, H};
    case ImageOrientation::Right:
        return {0, 1, -1, 0, H, 0}; // (x, y) -> (H - y, x)
    case ImageOrientation::Left:
        return {0, -1, 1, 0, 0, W}; // (x, y) -> (y, W - x)
    case ImageOrientation::LeftMirrored:
        return {0, 1, 1, 0, 0, 0}; // (x, y) -> (y, x)
    case ImageOrientation::RightMirrored:
        return {0, -1, -1, 0, H, W}; // (x, y) -> (H - y, W - x)
    }
    return {};
}

namespace pixel {
void unpremultiply(uint32_t p, uint8_t out[4]) {
    const uint32_t a = p >> 24;
    uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    if (a != 255 && a != 0) {
        r = std::min<uint32_t>(255, (r * 255 + a / 2) / a);
        g = std::min<uint32_t>(255, (g * 255 + a / 2) / a);
        b = std::min<uint32_t>(255, (b * 255 + a / 2) / a);
    } else if (a == 0) {
        r = g = b = 0;
    }
    out[0] = uint8_t(r);
    out[1] = uint8_t(g);
    out[2] = uint8_t(b);
    out[3] = uint8_t(a);
}
} // namespace pixel

std::shared_ptr<const Bitmap> uprightBitmap(const Image& image) {
    const Bitmap& src = *image.bitmap();
    const ImageOrientation o = image.orientation();
    if (o == ImageOrientation::Up)
        return image.bitmap();
    const int w = src.width(), h = src.height();
    const bool swap = orientationSwapsSides(o);
    auto out = Bitmap::create(swap ? h : w, swap ? w : h, src.isOpaque());
    if (!out)
        return nullptr;
    // Map pixel centres: the transform maps edges, so (x + 0.5, y + 0.5) lands on a centre too.
    const AffineTransform t = orientationTransform(o, w, h);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = src.row(y);
        for (int x = 0; x < w; ++x) {
            const Point p = t.apply(Point{x + 0.5, y + 0.5});
            out->row(int(p.y))[int(p.x)] = row[x];
        }
    }
    return out;
}

// --- Bitmap ---------------------------------------------------------------------------------------------------

Bitmap::Bitmap(int width, int height, bool opaque, Store pixels)
    : width_(width), height_(height), opaque_(opaque), pixels_(std::move(pixels)) {}

void Bitmap::Release::operator()(uint32_t* pixels) const {
    SpareStores::sharedInstance().give(pixels, count);
}

void Bitmap::dropSpareStores() {
    SpareStores::sharedInstance().drop();
}

size_t Bitmap::spareStoreBytes() {
    return SpareStores::sharedInstance().bytes();
}

std::shared_ptr<Bitmap> Bitmap::create(int width, int height, bool opaque) {
    if (width <= 0 || height <= 0 || int64_t(width) * height > kMaxImagePixels)
        return nullptr;
    // Sizes come from outside data: a refused allocation is a picture we cannot show, not an abort.
    const size_t count = size_t(width) * size_t(height);
    uint32_t* spare = SpareStores::sharedInstance().take(count);
    Store pixels(spare ? spare : newStore(count), Release{count});
    if (!pixels)
        return nullptr;
    // memset clears a kept store in whole cache lines without reading them first; a loop of 16-byte stores read
    // a screen's 2.8 MB back from memory only to overwrite it.
    if (opaque)
        std::fill_n(pixels.get(), count, 0xff000000u);
    else if (spare)
        std::memset(pixels.get(), 0, count * sizeof(uint32_t));
    return std::shared_ptr<Bitmap>(new (std::nothrow) Bitmap(width, height, opaque, std::move(pixels)));
}

std::shared_ptr<Bitmap> Bitmap::copyOf(const Bitmap& other) {
    auto copy = create(other.width_, other.height_, other.opaque_);
    if (copy)
        std::memcpy(copy->pixels(), other.pixels(), other.bytesPerRow() * size_t(other.height_));
    return copy;
}

bool animationFits(int width, int height, size_t frames, int64_t budget) {
    if (width <= 0 || height <= 0 || frames == 0)
        return true;
    const int64_t perFrame = int64_t(width) * height;
    return budget >= perFrame && frames <= size_t(budget / perFrame);
}

// --- Image ----------------------------------------------------------------------------------------------------

struct Image::Private {};

Image::Image(const Private&, std::shared_ptr<const Bitmap> bitmap, double scale, ImageOrientation orientation)
    : bitmap_(std::move(bitmap)), scale_(scale > 0 && std::isfinite(scale) ? scale : 1.0),
      orientation_(int(orientation) >= 0 && int(orientation) < 8 ? orientation : ImageOrientation::Up) {}

ImagePtr Image::create(std::shared_ptr<const Bitmap> bitmap, double scale, ImageOrientation orientation) {
    if (!bitmap)
        return nullptr;
    return std::make_shared<const Image>(Private{}, std::move(bitmap), scale, orientation);
}

ImagePtr Image::fromPixels(std::span<const uint8_t> data, int width, int height, size_t bytesPerRow, PixelLayout layout,
                           double scale, ImageOrientation orientation) {
    if (width <= 0 || height <= 0 || bytesPerRow < size_t(width) * 4 ||
        data.size() < bytesPerRow * size_t(height - 1) + size_t(width) * 4)
        return nullptr;
    auto bitmap = Bitmap::create(width, height);
    if (!bitmap)
        return nullptr;
    bool opaque = true;
    if (layout != PixelLayout::RgbaStraight && layout != PixelLayout::RgbxOpaque) {
        // Web pages and windows come this way a strip at a time: no call per pixel, so that a test build without
        // optimisation keeps up. A colour above its alpha is clamped to it.
        const int red = layout == PixelLayout::RgbaPremultiplied ? 0 : 2;
        const int blue = 2 - red;
        uint32_t alphas = 255;
        for (int y = 0; y < height; ++y) {
            const uint8_t* src = data.data() + bytesPerRow * size_t(y);
            uint32_t* dst = bitmap->row(y);
            for (int x = 0; x < width; ++x, src += 4) {
                const uint32_t a = src[3];
                const uint32_t r = src[red] < a ? src[red] : a;
                const uint32_t g = src[1] < a ? src[1] : a;
                const uint32_t b = src[blue] < a ? src[blue] : a;
                alphas &= a;
                dst[x] = a << 24 | r << 16 | g << 8 | b;
            }
        }
        bitmap->setOpaque(alphas == 255);
        return create(std::move(bitmap), scale, orientation);
    }
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = data.data() + bytesPerRow * size_t(y);
        uint32_t* dst = bitmap->row(y);
        for (int x = 0; x < width; ++x, src += 4) {
            const uint32_t p = layout == PixelLayout::RgbaStraight ? pixel::premultiply(src[0], src[1], src[2], src[3])
                                                                   : pixel::argb(255, src[0], src[1], src[2]);
            opaque = opaque && (p >> 24) == 255;
            dst[x] = p;
        }
    }
    bitmap->setOpaque(opaque);
    return create(std::move(bitmap), scale, orientation);
}

ImagePtr Image::animated(std::vector<ImagePtr> frames, double duration) {
    std::erase(frames, nullptr);
    if (frames.empty())
        return nullptr;
    const Image& first = *frames.front();
    auto image = std::make_shared<Image>(Private{}, first.bitmap_, first.scale_, first.orientation_);
    image->frames_ = std::move(frames);
    image->duration_ = std::isfinite(duration) && duration > 0 ? duration : 0;
    return image;
}

double Image::scaleForName(std::string_view name) {
    // Walk back over the last 8 characters (UTF-16 units, as the name is counted) and remember where each
    // begins; "@2x." must start 8 or 7 characters before the end.
    size_t units = 0;
    size_t pos = name.size();
    size_t startOf7 = std::string_view::npos, startOf8 = std::string_view::npos;
    while (pos > 0 && units < 8) {
        size_t begin = pos - 1;
        while (begin > 0 && (uint8_t(name[begin]) & 0xC0) == 0x80 && pos - begin < 4)
            --begin;
        const size_t len = pos - begin;
        units += (len == 4) ? 2 : 1;
        pos = begin;
        if (units == 7)
            startOf7 = pos;
        if (units == 8)
            startOf8 = pos;
    }
    if (units < 8)
        return 1.0;
    auto at = [&](size_t p) { return p != std::string_view::npos && name.substr(p, 4) == "@2x."; };
    return at(startOf8) || at(startOf7) ? 2.0 : 1.0;
}

Size Image::size() const {
    const double w = bitmap_->width() / scale_;
    const double h = bitmap_->height() / scale_;
    return orientationSwapsSides(orientation_) ? Size{h, w} : Size{w, h};
}

ImagePtr Image::withScale(double scale, ImageOrientation orientation) const {
    return create(bitmap_, scale, orientation);
}

ImagePtr Image::stretchable(int leftCapWidth, int topCapHeight) const {
    auto image = std::make_shared<Image>(*this);
    image->frames_.clear();
    const Size s = size();
    EdgeInsets caps;
    if (leftCapWidth > 0) {
        caps.left = leftCapWidth;
        caps.right = std::max(0.0, s.width - leftCapWidth - 1);
    }
    if (topCapHeight > 0) {
        caps.top = topCapHeight;
        caps.bottom = std::max(0.0, s.height - topCapHeight - 1);
    }
    image->capInsets_ = caps;
    image->resizingMode_ = ResizingMode::Stretch;
    return image;
}

ImagePtr Image::resizable(const EdgeInsets& capInsets, ResizingMode mode) const {
    auto image = std::make_shared<Image>(*this);
    image->frames_.clear();
    image->capInsets_ = EdgeInsets{std::max(0.0, capInsets.top), std::max(0.0, capInsets.left),
                                   std::max(0.0, capInsets.bottom), std::max(0.0, capInsets.right)};
    image->resizingMode_ = mode;
    return image;
}

ImagePtr Image::cropped(const Rect& pixelRect, double scale) const {
    if (pixelRect.isNull() || !std::isfinite(pixelRect.x()) || !std::isfinite(pixelRect.y()) ||
        !std::isfinite(pixelRect.width()) || !std::isfinite(pixelRect.height()))
        return nullptr;
    const Rect r = pixelRect.integral().intersection(Rect{0, 0, double(pixelWidth()), double(pixelHeight())});
    if (r.isEmpty())
        return nullptr;
    const int x0 = int(r.x()), y0 = int(r.y()), w = int(r.width()), h = int(r.height());
    auto out = Bitmap::create(w, h, bitmap_->isOpaque());
    if (!out)
        return nullptr;
    for (int y = 0; y < h; ++y)
        std::memcpy(out->row(y), bitmap_->row(y0 + y) + x0, size_t(w) * 4);
    return create(std::move(out), scale);
}

std::vector<uint8_t> Image::pixelBytes(PixelLayout layout) const {
    const int w = pixelWidth(), h = pixelHeight();
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    uint8_t* dst = out.data();
    for (int y = 0; y < h; ++y) {
        const uint32_t* src = bitmap_->row(y);
        for (int x = 0; x < w; ++x, dst += 4) {
            const uint32_t p = src[x];
            switch (layout) {
            case PixelLayout::RgbaStraight:
                pixel::unpremultiply(p, dst);
                break;
            case PixelLayout::RgbxOpaque: {
                uint8_t s[4];
                pixel::unpremultiply(p, s);
                dst[0] = s[0];
                dst[1] = s[1];
                dst[2] = s[2];
                dst[3] = 255;
                break;
            }
            case PixelLayout::RgbaPremultiplied:
                dst[0] = uint8_t(p >> 16);
                dst[1] = uint8_t(p >> 8);
                dst[2] = uint8_t(p);
                dst[3] = uint8_t(p >> 24);
                break;
            case PixelLayout::BgraPremultiplied:
                dst[0] = uint8_t(p);
                dst[1] = uint8_t(p >> 8);
                dst[2] = uint8_t(p >> 16);
                dst[3] = uint8_t(p >> 24);
                break;
            }
        }
    }
    return out;
}

} // namespace gfx
