// The drawing context's images and gradients: images placed with their filter (halved copies of large
// pictures drawn small, cut parts of pictures drawn in part), image masks, and linear, radial and axial
// gradients.

#include "platform/gfx/Context.h"
#include "platform/gfx/ContextCairo.h"
#include "platform/gfx/DrawRecording.h"
#include "platform/gfx/HalvedCopies.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

namespace gfx {

using namespace context_cairo;

namespace {

// Below this share of its pixels on each side cairo's good filter leaves bilinear filtering for a convolution.
constexpr double kConvolutionBelow = 0.75;

// Half the size, each pixel the mean of the 2 x 2 it covers (premultiplied, so colours stay right at edges).
std::shared_ptr<const Bitmap> halved(const Bitmap& source) {
    const int w = std::max(1, source.width() / 2), h = std::max(1, source.height() / 2);
    auto out = Bitmap::create(w, h, source.isOpaque());
    if (!out)
        return nullptr;
    const int lastX = source.width() - 1, lastY = source.height() - 1;
    for (int y = 0; y < h; ++y) {
        const uint32_t* a = source.row(std::min(2 * y, lastY));
        const uint32_t* b = source.row(std::min(2 * y + 1, lastY));
        uint32_t* o = out->row(y);
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(2 * x, lastX), x1 = std::min(2 * x + 1, lastX);
            uint32_t mixed = 0;
            for (int s = 0; s < 32; s += 8) {
                const uint32_t sum =
                    ((a[x0] >> s) & 0xff) + ((a[x1] >> s) & 0xff) + ((b[x0] >> s) & 0xff) + ((b[x1] >> s) & 0xff);
                mixed |= ((sum + 2) / 4) << s;
            }
            o[x] = mixed;
        }
    }
    return out;
}

// Pictures drawn much smaller than their pixels (a full-screen slide on a 1x screen, a photo as a thumbnail)
// would be filtered down from every source pixel on every frame; the last ones are kept halved instead. The
// bound is in bytes: a screen of the feed draws a dozen avatars and photos small, and a count of eight made
// them push each other out, halving every one of them again on every frame.
class HalvedBitmaps {
public:
    std::shared_ptr<const Bitmap> of(const std::shared_ptr<const Bitmap>& source) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            // The same bitmap: the same owner (a weak reference keeps its owner's address taken).
            if (!it->source.owner_before(source) && !source.owner_before(it->source)) {
                std::rotate(entries_.begin(), it, it + 1); // most recent first
                return entries_.front().halved;
            }
        }
        auto half = halved(*source);
        if (!half)
            return nullptr;
        ++made_;
        std::erase_if(entries_, [this](const Entry& e) {
            if (!e.source.expired())
                return false;
            bytes_ -= e.bytes;
            return true;
        });
        const size_t size = half->bytesPerRow() * size_t(half->height());
        while (!entries_.empty() && bytes_ + size > kKeptBytes) {
            bytes_ -= entries_.back().bytes;
            entries_.pop_back();
        }
        entries_.insert(entries_.begin(), {source, half, size});
        bytes_ += size;
        return half;
    }

    uint64_t made() {
        std::lock_guard lock(mutex_);
        return made_;
    }

    size_t bytes() {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

    void drop() {
        std::lock_guard lock(mutex_);
        entries_.clear();
        bytes_ = 0;
    }

private:
    static constexpr size_t kKeptBytes = 4 << 20;
    struct Entry {
        std::weak_ptr<const Bitmap> source; // an entry whose bitmap is gone is never matched again
        std::shared_ptr<const Bitmap> halved;
        size_t bytes;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
    size_t bytes_ = 0;
    uint64_t made_ = 0;
};

HalvedBitmaps& halvedBitmaps() {
    static auto* cache = new HalvedBitmaps; // used from any thread until the process ends
    return *cache;
}

// The nine parts of a stretchable picture (a cell's panel, a button's background) are cut once and kept while
// they are among the last megabyte of them: cutting them afresh made nine bitmaps on every draw of every frame.
class CutParts {
public:
    ImagePtr of(const std::shared_ptr<const Bitmap>& source, const Rect& pixelRect, double scale) {
        const Key key{source.get(), pixelRect.x(), pixelRect.y(), pixelRect.width(), pixelRect.height(), scale};
        std::lock_guard lock(mutex_);
        if (auto it = entries_.find(key); it != entries_.end()) {
            // A freed bitmap's address may come back for another one: only the same owner matches.
            if (!it->second.source.owner_before(source) && !source.owner_before(it->second.source)) {
                it->second.used = ++clock_;
                return it->second.part;
            }
            bytes_ -= it->second.bytes;
            entries_.erase(it);
        }
        ImagePtr part = Image::create(source, scale)->cropped(pixelRect, scale);
        if (!part)
            return nullptr;
        const size_t size = size_t(part->pixelWidth()) * size_t(part->pixelHeight()) * 4;
        if (size > kKeptBytes)
            return part;
        std::erase_if(entries_, [this](const auto& e) {
            if (!e.second.source.expired())
                return false;
            bytes_ -= e.second.bytes;
            return true;
        });
        while (bytes_ + size > kKeptBytes) {
            auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                           [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
            bytes_ -= oldest->second.bytes;
            entries_.erase(oldest);
        }
        entries_.emplace(key, Entry{source, part, size, ++clock_});
        bytes_ += size;
        return part;
    }

    size_t bytes() {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

    void drop() {
        std::lock_guard lock(mutex_);
        entries_.clear();
        bytes_ = 0;
    }

private:
    static constexpr size_t kKeptBytes = 1 << 20;
    using Key = std::tuple<const Bitmap*, double, double, double, double, double>;
    struct Entry {
        std::weak_ptr<const Bitmap> source;
        ImagePtr part;
        size_t bytes;
        uint64_t used;
    };
    std::mutex mutex_;
    std::map<Key, Entry> entries_;
    size_t bytes_ = 0;
    uint64_t clock_ = 0;
};

CutParts& cutParts() {
    static auto* cache = new CutParts; // used from any thread until the process ends
    return *cache;
}

// An A8 surface holding the brightness of an opaque image (for masks without alpha).
SurfacePtr luminanceSurface(const Bitmap& bitmap) {
    SurfacePtr s = adopt(cairo_image_surface_create(CAIRO_FORMAT_A8, bitmap.width(), bitmap.height()));
    if (!s)
        return nullptr;
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < bitmap.height(); ++y) {
        const uint32_t* row = bitmap.row(y);
        for (int x = 0; x < bitmap.width(); ++x) {
            const uint32_t p = row[x];
            const uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            data[size_t(y) * stride + x] = (unsigned char)((r * 299 + g * 587 + b * 114 + 500) / 1000);
        }
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

} // namespace

void Context::clipToMask(const Rect& rect, const Image& maskImage) {
    const int w = pixelWidth(), h = pixelHeight();
    SurfacePtr mask = adopt(cairo_image_surface_create(CAIRO_FORMAT_A8, w, h));
    if (!mask)
        return;
    SurfacePtr source = maskImage.isOpaque() ? luminanceSurface(*maskImage.bitmap()) : surfaceFor(maskImage.bitmap());
    cairo_t* m = cairo_create(mask.get());
    if (auto* previous = static_cast<cairo_surface_t*>(state().mask.get())) {
        cairo_set_source_surface(m, previous, 0, 0);
        cairo_paint(m);
        cairo_set_operator(m, CAIRO_OPERATOR_IN);
    }
    if (source && rect.width() != 0 && rect.height() != 0) {
        // Placed as drawBitmap places pixels: stored row 0 at the rectangle's max y.
        const double W = maskImage.pixelWidth(), H = maskImage.pixelHeight();
        const AffineTransform userToPixels =
            AffineTransform::makeTranslation(-rect.x(), -rect.maxY())
                .concat(AffineTransform::makeScale(W / rect.width(), -H / rect.height()));
        const cairo_matrix_t ctm = toCairo(state().ctm);
        cairo_set_matrix(m, &ctm);
        PatternPtr pattern(cairo_pattern_create_for_surface(source.get()));
        const cairo_matrix_t pm = toCairo(userToPixels);
        cairo_pattern_set_matrix(pattern.get(), &pm);
        cairo_pattern_set_filter(pattern.get(), filterFor(state().interpolation));
        cairo_set_source(m, pattern.get());
        cairo_paint(m);
    } else if (state().mask) {
        cairo_set_operator(m, CAIRO_OPERATOR_CLEAR);
        cairo_paint(m);
    }
    cairo_destroy(m);
    cairo_surface_flush(mask.get());
    state().mask = std::shared_ptr<void>(mask, mask.get());
    // Also clip to the rectangle, so that nothing outside the mask's area is drawn.
    clipToRect(rect);
}

// --- Gradients --------------------------------------------------------------------------------------------------

namespace {
void addStops(cairo_pattern_t* p, const Gradient& g) {
    const size_t n = g.colors.size();
    for (size_t i = 0; i < n; ++i) {
        double t = g.locations.size() == n ? g.locations[i] : (n > 1 ? double(i) / double(n - 1) : 0.0);
        t = std::clamp(std::isfinite(t) ? t : 0.0, 0.0, 1.0);
        const Color& c = g.colors[i];
        cairo_pattern_add_color_stop_rgba(p, t, c.r(), c.g(), c.b(), c.a());
    }
}
} // namespace

void Context::drawLinearGradient(const Gradient& g, Point start, Point end, unsigned options) {
    if (g.colors.empty())
        return;
    PatternPtr pattern(cairo_pattern_create_linear(start.x, start.y, end.x, end.y));
    addStops(pattern.get(), g);
    const bool before = options & DrawsBeforeStart, after = options & DrawsAfterEnd;
    cairo_pattern_set_extend(pattern.get(), before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    StateGuard guard(*this);
    if (before != after) {
        // Only one end extends: cut off the half-plane beyond the other end.
        const Point from = before ? end : start; // the end that must not extend
        double dx = end.x - start.x, dy = end.y - start.y;
        if (!before) {
            // keep points with (p - start) . d >= 0
        } else {
            dx = -dx;
            dy = -dy; // keep points with (p - end) . (-d) >= 0
        }
        const double len = std::hypot(dx, dy);
        if (len > 0) {
            const Rect box = clipBoundingBox();
            const double big = (std::fabs(box.width()) + std::fabs(box.height()) +
                                std::hypot(from.x - box.midX(), from.y - box.midY()) + 1) *
                               2;
            const double ux = dx / len, uy = dy / len, vx = -uy, vy = ux;
            Path half;
            half.moveTo({from.x + vx * big, from.y + vy * big});
            half.lineTo({from.x + vx * big + ux * big, from.y + vy * big + uy * big});
            half.lineTo({from.x - vx * big + ux * big, from.y - vy * big + uy * big});
            half.lineTo({from.x - vx * big, from.y - vy * big});
            half.closeSubpath();
            clipToPath(half);
        }
    }
    perform([&](double alpha) {
        cairo_set_source(cr_, pattern.get());
        cairo_paint_with_alpha(cr_, alpha);
    });
}

void Context::drawRadialGradient(const Gradient& g, Point c0, double r0, Point c1, double r1, unsigned options) {
    if (g.colors.empty())
        return;
    PatternPtr pattern(cairo_pattern_create_radial(c0.x, c0.y, std::max(0.0, r0), c1.x, c1.y, std::max(0.0, r1)));
    addStops(pattern.get(), g);
    cairo_pattern_set_extend(pattern.get(), options ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    perform([&](double alpha) {
        cairo_set_source(cr_, pattern.get());
        cairo_paint_with_alpha(cr_, alpha);
    });
}

void Context::drawAxialShading(Point start, Point end, const std::function<Color(double)>& function, bool extendStart,
                               bool extendEnd) {
    if (!function)
        return;
    // The function is sampled finely enough that neighbouring stops differ by at most one 8-bit step in
    // any smooth shading.
    constexpr int kSamples = 256;
    Gradient g;
    g.colors.reserve(kSamples);
    g.locations.reserve(kSamples);
    for (int i = 0; i < kSamples; ++i) {
        const double t = double(i) / (kSamples - 1);
        g.colors.push_back(function(t));
        g.locations.push_back(t);
    }
    drawLinearGradient(g, start, end, (extendStart ? DrawsBeforeStart : 0u) | (extendEnd ? DrawsAfterEnd : 0u));
}

uint64_t halvedCopiesMade() {
    return halvedBitmaps().made();
}

size_t keptCopyBytes() {
    return halvedBitmaps().bytes() + cutParts().bytes();
}

void dropKeptCopies() {
    halvedBitmaps().drop();
    cutParts().drop();
}

// --- Images -----------------------------------------------------------------------------------------------------

void Context::placeImage(const Image& image, const Rect& dest, bool upright, BlendMode mode, double alpha) {
    if (dest.isNull() || dest.width() == 0 || dest.height() == 0 || !std::isfinite(dest.width()) ||
        !std::isfinite(dest.height()))
        return;
    std::shared_ptr<const Bitmap> bitmap = image.bitmap();
    double W = bitmap->width(), H = bitmap->height();
    // Filtered down by more than a third (where cairo's good filter turns from bilinear to a convolution over
    // every source pixel): drawn from a halved copy made once.
    const cairo_filter_t filter = filterFor(state().interpolation);
    if (filter == CAIRO_FILTER_GOOD) {
        const AffineTransform& m = state().ctm;
        const double across = std::hypot(m.a, m.b) * dest.width(), down = std::hypot(m.c, m.d) * dest.height();
        const bool swap = upright && orientationSwapsSides(image.orientation());
        const double shownW = std::fabs(swap ? down : across), shownH = std::fabs(swap ? across : down);
        for (int level = 0; level < 3 && shownW < W * kConvolutionBelow && shownH < H * kConvolutionBelow &&
                            bitmap->width() >= 2 && bitmap->height() >= 2;
             ++level) {
            auto half = halvedBitmaps().of(bitmap);
            if (!half)
                break;
            bitmap = std::move(half);
            W = bitmap->width();
            H = bitmap->height();
        }
    }
    SurfacePtr surface = surfaceFor(bitmap);
    if (!surface)
        return;
    AffineTransform userToPixels;
    if (upright) {
        // User point -> upright pixel -> stored pixel.
        const bool swap = orientationSwapsSides(image.orientation());
        const double uw = swap ? H : W, uh = swap ? W : H;
        userToPixels = AffineTransform::makeTranslation(-dest.x(), -dest.y())
                           .concat(AffineTransform::makeScale(uw / dest.width(), uh / dest.height()))
                           .concat(orientationTransform(image.orientation(), int(W), int(H)).inverted());
    } else {
        userToPixels = AffineTransform::makeTranslation(-dest.x(), -dest.maxY())
                           .concat(AffineTransform::makeScale(W / dest.width(), -H / dest.height()));
    }
    PatternPtr pattern(cairo_pattern_create_for_surface(surface.get()));
    const cairo_matrix_t pm = toCairo(userToPixels);
    cairo_pattern_set_matrix(pattern.get(), &pm);
    cairo_pattern_set_filter(pattern.get(), filter);
    // Edge pixels repeat outward so that a scaled edge is not blended with transparency.
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);

    StateGuard guard(*this);
    state().blend = mode;
    state().alpha *= std::isnan(alpha) ? 1.0 : std::clamp(alpha, 0.0, 1.0);
    if (DrawRecording* recording = DrawRecording::current())
        recording->add(DrawnPicture{bitmap, state().ctm, dest, userToPixels, state().alpha, int(filter)});
    Path p = Path::rect(dest).transformed(state().ctm);
    // A picture over the whole clip (a full-screen slide) is painted through the clip: cairo then puts down
    // whole rows of pixels instead of the spans of a path's coverage, which costs several times more.
    const AffineTransform& m = state().ctm;
    const bool coversClip = m.b == 0 && m.c == 0 && dest.standardized().contains(clipBoundingBox());
    if (coversClip)
        applyPendingClip(); // the paint stops only at the clip
    perform(
        [&](double a) {
            if (coversClip) {
                cairo_set_source(cr_, pattern.get());
                cairo_paint_with_alpha(cr_, a);
                return;
            }
            emitPath(p);
            cairo_set_source(cr_, pattern.get());
            if (a >= 1) {
                cairo_fill(cr_);
            } else {
                cairo_save(cr_);
                cairo_clip(cr_);
                cairo_paint_with_alpha(cr_, a);
                cairo_restore(cr_);
            }
        },
        &p);
}

void Context::drawImage(const Image& image, const Rect& rect) {
    drawImage(image, rect, state().blend, 1.0);
}

void Context::drawImage(const Image& image, const Rect& rect, BlendMode mode, double alpha) {
    if (!image.hasCapInsets()) {
        placeImage(image, rect, true, mode, alpha);
        return;
    }
    // Nine parts in upright point space: caps keep their size (shrunk in proportion when the rectangle is
    // smaller than both caps), the middle stretches or tiles.
    const std::shared_ptr<const Bitmap> up = uprightBitmap(image);
    if (!up)
        return;
    const ImagePtr upright = Image::create(up, image.scale());
    const Size s = upright->size();
    const EdgeInsets& c = image.capInsets();
    const Rect r = rect.standardized();
    auto split = [](double capA, double capB, double total, double& a, double& b) {
        a = capA;
        b = capB;
        if (capA + capB > total && capA + capB > 0) {
            a = total * capA / (capA + capB);
            b = total - a;
        }
    };
    double dl, dr, dt, db;
    split(std::min(c.left, s.width), std::min(c.right, s.width), r.width(), dl, dr);
    split(std::min(c.top, s.height), std::min(c.bottom, s.height), r.height(), dt, db);
    const double sl = std::min(c.left, s.width), sr = std::min(c.right, s.width - sl);
    const double st = std::min(c.top, s.height), sb = std::min(c.bottom, s.height - st);
    const double srcX[4] = {0, sl, s.width - sr, s.width};
    const double srcY[4] = {0, st, s.height - sb, s.height};
    // Inner edges on whole device pixels: two parts that meet inside a pixel would each leave it half covered,
    // a seam of the background across the picture.
    const AffineTransform& m = state().ctm;
    const bool axisAligned = m.b == 0 && m.c == 0 && m.a != 0 && m.d != 0;
    auto snapX = [&](double x) { return axisAligned ? (std::round(m.a * x + m.tx) - m.tx) / m.a : x; };
    auto snapY = [&](double y) { return axisAligned ? (std::round(m.d * y + m.ty) - m.ty) / m.d : y; };
    const double dstX[4] = {r.x(), snapX(r.x() + dl), snapX(r.maxX() - dr), r.maxX()};
    const double dstY[4] = {r.y(), snapY(r.y() + dt), snapY(r.maxY() - db), r.maxY()};
    const double px = image.scale();
    for (int iy = 0; iy < 3; ++iy) {
        for (int ix = 0; ix < 3; ++ix) {
            const Rect src{srcX[ix], srcY[iy], srcX[ix + 1] - srcX[ix], srcY[iy + 1] - srcY[iy]};
            const Rect dst{dstX[ix], dstY[iy], dstX[ix + 1] - dstX[ix], dstY[iy + 1] - dstY[iy]};
            if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0)
                continue;
            const ImagePtr part = cutParts().of(up, src.scaled(px), px);
            if (!part)
                continue;
            const bool middle = ix == 1 || iy == 1;
            if (middle && image.resizingMode() == ResizingMode::Tile) {
                StateGuard guard(*this);
                state().blend = mode;
                state().alpha *= alpha;
                clipToRect(dst);
                // Tiles run from the part's top-left corner.
                SurfacePtr surface = surfaceFor(part->bitmap());
                if (!surface)
                    continue;
                PatternPtr pattern(cairo_pattern_create_for_surface(surface.get()));
                cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
                cairo_pattern_set_filter(pattern.get(), filterFor(state().interpolation));
                const cairo_matrix_t pm = toCairo(
                    AffineTransform::makeTranslation(-dst.x(), -dst.y()).concat(AffineTransform::makeScale(px, px)));
                cairo_pattern_set_matrix(pattern.get(), &pm);
                const Path p = Path::rect(dst).transformed(state().ctm);
                perform([&](double a) {
                    emitPath(p);
                    cairo_set_source(cr_, pattern.get());
                    cairo_save(cr_);
                    cairo_clip(cr_);
                    cairo_paint_with_alpha(cr_, a);
                    cairo_restore(cr_);
                });
            } else {
                placeImage(*part, dst, true, mode, alpha);
            }
        }
    }
}

void Context::drawImage(const Image& image, Point at) {
    drawImage(image, Rect{at, image.size()});
}

void Context::drawBitmap(const Rect& rect, const Image& image) {
    placeImage(image, rect, false, state().blend, 1.0);
}

void Context::drawTiledImage(const Rect& rect, const Image& image) {
    StateGuard guard(*this);
    clipToRect(rect);
    translate(rect.x(), rect.y());
    const Color fill = Color::patternImage(Image::create(image.bitmap(), image.scale(), image.orientation()));
    perform([&](double alpha) {
        setSourceColor(fill, alpha);
        cairo_paint_with_alpha(cr_, alpha);
    });
}

} // namespace gfx
