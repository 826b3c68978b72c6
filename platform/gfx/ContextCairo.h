#pragma once
// What the drawing context's sources share: cairo surfaces and patterns held by smart pointers, the conversions
// from the context's types to cairo's, and the context's own state.

#include "platform/gfx/Context.h"

#include <cairo.h>

#include <memory>
#include <optional>
#include <vector>

namespace gfx::context_cairo {

using SurfacePtr = std::shared_ptr<cairo_surface_t>;

static SurfacePtr adopt(cairo_surface_t* s) {
    if (!s || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        if (s)
            cairo_surface_destroy(s);
        return nullptr;
    }
    return SurfacePtr(s, cairo_surface_destroy);
}

struct PatternDeleter {
    void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDeleter>;

static cairo_matrix_t toCairo(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

static cairo_filter_t filterFor(InterpolationQuality q) {
    switch (q) {
    case InterpolationQuality::None:
        return CAIRO_FILTER_NEAREST;
    case InterpolationQuality::Low:
        return CAIRO_FILTER_BILINEAR;
    case InterpolationQuality::High:
        return CAIRO_FILTER_BEST;
    case InterpolationQuality::Medium:
    case InterpolationQuality::Default:
        return CAIRO_FILTER_GOOD;
    }
    return CAIRO_FILTER_GOOD;
}

inline const cairo_user_data_key_t kBitmapKey{};

// A read-only cairo surface over an image's bitmap; the surface keeps the bitmap alive.
static SurfacePtr surfaceFor(std::shared_ptr<const Bitmap> bitmap) {
    if (!bitmap)
        return nullptr;
    // cairo takes a mutable pointer but only reads a surface used as a source.
    auto* data = reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(bitmap->pixels()));
    SurfacePtr s = adopt(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, bitmap->width(),
                                                             bitmap->height(), int(bitmap->bytesPerRow())));
    if (!s)
        return nullptr;
    auto holder = std::make_unique<std::shared_ptr<const Bitmap>>(std::move(bitmap));
    if (cairo_surface_set_user_data(s.get(), &kBitmapKey, holder.get(), [](void* p) {
            std::unique_ptr<std::shared_ptr<const Bitmap>>(static_cast<std::shared_ptr<const Bitmap>*>(p));
        }) == CAIRO_STATUS_SUCCESS)
        holder.release(); // now owned by the surface
    else
        return nullptr;
    return s;
}

} // namespace gfx::context_cairo

namespace gfx {

struct Context::Impl {
    context_cairo::SurfacePtr surface;
    // The pixels of a context that owns them (not of one drawing into the caller's memory).
    std::shared_ptr<Bitmap> bitmap;
    bool opaque = false;
    // Beside each graphics state: the rectangular clip (device pixels) not yet given to cairo, and whether cairo's
    // state was saved for it. A view clips to its bounds before it draws, and nearly everything drawn lies inside:
    // saving cairo's state and clipping it for every view cost more than most views draw. Cairo's state is saved
    // only where a clip is put down; the rest of what it holds is set again by each operation.
    struct Level {
        std::optional<Rect> pendingClip; // the null rectangle: nothing shows
        bool cairoSaved = false;
        bool cairoClipped = false; // at this level or above
    };
    std::vector<Level> levels{Level{}};
    ~Impl() = default;
};

} // namespace gfx
