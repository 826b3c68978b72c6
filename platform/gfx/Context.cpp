/*
 * Draws paths, colours, image patterns and callers' own cairo painting into a block of 32-bit
 * pixels. Points go through the current transform as they are added, so path_ is kept in device
 * space. Fills, strokes and painters pass through perform, which settles the clip, and then run,
 * which draws directly or by way of a layer when there is a shadow or a mask. Graphics states live
 * in states_, with a parallel stack of clip levels in impl_. A rectangular clip waits in its level
 * and reaches cairo when a drawing needs it, so code that uses cr_ outside perform must settle the
 * pending clip first.
 */
#include "platform/gfx/Context.h"
#include "platform/gfx/ContextCairo.h"
#include "platform/gfx/DrawRecording.h"

#include "platform/gfx/Screen.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfx {

using namespace context_cairo;

namespace {

// PlusDarker has no cairo operator and is drawn as a normal blend. The return behind the switch
// covers a value outside the enumeration.
cairo_operator_t operatorFor(BlendMode mode) {
    switch (mode) {
    case BlendMode::Normal:
        return CAIRO_OPERATOR_OVER;
    case BlendMode::Multiply:
        return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::Screen:
        return CAIRO_OPERATOR_SCREEN;
    case BlendMode::Overlay:
        return CAIRO_OPERATOR_OVERLAY;
    case BlendMode::Darken:
        return CAIRO_OPERATOR_DARKEN;
    case BlendMode::Lighten:
        return CAIRO_OPERATOR_LIGHTEN;
    case BlendMode::ColorDodge:
        return CAIRO_OPERATOR_COLOR_DODGE;
    case BlendMode::ColorBurn:
        return CAIRO_OPERATOR_COLOR_BURN;
    case BlendMode::SoftLight:
        return CAIRO_OPERATOR_SOFT_LIGHT;
    case BlendMode::HardLight:
        return CAIRO_OPERATOR_HARD_LIGHT;
    case BlendMode::Difference:
        return CAIRO_OPERATOR_DIFFERENCE;
    case BlendMode::Exclusion:
        return CAIRO_OPERATOR_EXCLUSION;
    case BlendMode::Hue:
        return CAIRO_OPERATOR_HSL_HUE;
    case BlendMode::Saturation:
        return CAIRO_OPERATOR_HSL_SATURATION;
    case BlendMode::Color:
        return CAIRO_OPERATOR_HSL_COLOR;
    case BlendMode::Luminosity:
        return CAIRO_OPERATOR_HSL_LUMINOSITY;
    case BlendMode::Clear:
        return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Copy:
        return CAIRO_OPERATOR_SOURCE;
    case BlendMode::SourceIn:
        return CAIRO_OPERATOR_IN;
    case BlendMode::SourceOut:
        return CAIRO_OPERATOR_OUT;
    case BlendMode::SourceAtop:
        return CAIRO_OPERATOR_ATOP;
    case BlendMode::DestinationOver:
        return CAIRO_OPERATOR_DEST_OVER;
    case BlendMode::DestinationIn:
        return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::DestinationOut:
        return CAIRO_OPERATOR_DEST_OUT;
    case BlendMode::DestinationAtop:
        return CAIRO_OPERATOR_DEST_ATOP;
    case BlendMode::Xor:
        return CAIRO_OPERATOR_XOR;
    case BlendMode::PlusDarker:
        return CAIRO_OPERATOR_OVER;
    case BlendMode::PlusLighter:
        return CAIRO_OPERATOR_ADD;
    }
    return CAIRO_OPERATOR_OVER;
}

// Three box blurs approximate a Gaussian of the given standard deviation (in place, one channel).
void blurAlpha(unsigned char* data, int w, int h, int stride, double sigma) {
    if (sigma <= 0.25 || w <= 0 || h <= 0)
        return;
    // Box widths for three passes (the usual ideal-average construction).
    const double wIdeal = std::sqrt(12 * sigma * sigma / 3 + 1);
    // Box widths must be odd to have a centre pixel. For sigma 2 the ideal is sqrt(17), about 4.1,
    // so wl is 3 and wu is 5; mIdeal is 1.5, m becomes 2, and the passes are 3, 3 and 5 wide.
    int wl = int(std::floor(wIdeal));
    if (wl % 2 == 0)
        --wl;
    const int wu = wl + 2;
    const double mIdeal = (12 * sigma * sigma - 3 * wl * wl - 12 * wl - 9) / (-4.0 * wl - 4);
    const int m = int(std::round(mIdeal));
    // One line of scratch space, long enough for a row or a column. Results wait here because the
    // moving window still reads the old values of the line.
    std::vector<unsigned char> tmp(size_t(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        const int r = ((pass < m ? wl : wu) - 1) / 2;
        if (r <= 0)
            continue;
        const int window = 2 * r + 1;
        // Blurs one line of n bytes that lie step apart. The window sum is updated by one byte
        // leaving and one entering, so the cost does not grow with the radius. Bytes outside the
        // line count as 0, which darkens the edges; the caller pads the buffer for this reason.
        auto run = [&](unsigned char* base, int n, int step) {
            int sum = 0;
            for (int i = -r; i <= r; ++i)
                sum += (i >= 0 && i < n) ? base[i * step] : 0;
            for (int i = 0; i < n; ++i) {
                tmp[size_t(i)] = (unsigned char)((sum + window / 2) / window);
                const int out = i - r, in = i + r + 1;
                sum -= (out >= 0) ? base[out * step] : 0;
                sum += (in < n) ? base[in * step] : 0;
            }
            for (int i = 0; i < n; ++i)
                base[i * step] = tmp[size_t(i)];
        };
        // Rows first, then columns: two passes along lines give the same box as one pass over a
        // square, for far less work.
        for (int y = 0; y < h; ++y)
            run(data + size_t(y) * stride, w, 1);
        for (int x = 0; x < w; ++x)
            run(data + x, h, stride);
    }
}

// Hands the coordinates over as they are, so the caller chooses their space through cairo's
// matrix; emitPath sets the identity for device paths.
void emitElements(cairo_t* cr, const Path& path) {
    for (const Path::Element& e : path.elements()) {
        switch (e.op) {
        case Path::Op::Move:
            cairo_move_to(cr, e.p[0].x, e.p[0].y);
            break;
        case Path::Op::Line:
            cairo_line_to(cr, e.p[0].x, e.p[0].y);
            break;
        case Path::Op::Cubic:
            cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y);
            break;
        case Path::Op::Close:
            cairo_close_path(cr);
            break;
        }
    }
}
} // namespace

// --- Creation ---------------------------------------------------------------------------------------------------

Context::Context(std::unique_ptr<Impl> impl, double scale, Origin origin, const AffineTransform& base)
    : impl_(std::move(impl)), scale_(scale), origin_(origin), base_(base) {
    cr_ = cairo_create(impl_->surface.get());
    // The bottom state holds the base transform, and restoreGState does not pop it, so state() has
    // something to return even after unbalanced restores.
    states_.emplace_back();
    states_.back().ctm = base_;
    applyCtm();
}

Context::~Context() {
    if (cr_)
        cairo_destroy(cr_);
}

namespace {
std::unique_ptr<Context::Impl> makeImpl(int w, int h, bool opaque) {
    // The product is taken in 64 bits, since two valid int sides can overflow 32.
    if (w <= 0 || h <= 0 || int64_t(w) * h > kMaxImagePixels)
        return nullptr;
    auto impl = std::make_unique<Context::Impl>();
    impl->opaque = opaque;
    // The pixels live in a bitmap, so that the finished picture can become an image without a copy.
    impl->bitmap = Bitmap::create(w, h, opaque);
    if (!impl->bitmap)
        return nullptr;
    // cairo draws straight into the bitmap's memory, so the bitmap has to live as long as drawing
    // goes on; impl holds both.
    auto* data = reinterpret_cast<unsigned char*>(impl->bitmap->pixels());
    // In RGB24 the top byte of a pixel is undefined. image and takeImage therefore set it to 255
    // before the pixels become an image.
    impl->surface = adopt(cairo_image_surface_create_for_data(data, opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                                              w, h, int(impl->bitmap->bytesPerRow())));
    if (!impl->surface)
        return nullptr;
    return impl;
}

// With y up, scale 2 and 100 pixels of height, the user point (10, 20) lands on device (20, 60).
AffineTransform baseFor(Context::Origin origin, double scale, int pixelHeight) {
    if (origin == Context::Origin::TopLeft)
        return AffineTransform::makeScale(scale, scale);
    // y up: user (x, y) -> device (x * s, H - y * s)
    return AffineTransform{scale, 0, 0, -scale, 0, double(pixelHeight)};
}
} // namespace

std::unique_ptr<Context> Context::createImage(Size size, bool opaque, double scale) {
    // A scale of zero, below zero, NaN or infinity falls back to the screen's.
    if (scale <= 0 || !std::isfinite(scale))
        scale = Screen::scale();
    if (!(size.width > 0 && size.height > 0) || !std::isfinite(size.width) || !std::isfinite(size.height))
        return nullptr;
    // Part of a pixel still needs a whole one, but the small subtraction keeps rounding noise from
    // adding a row or column: 20.0000000001 gives 20, not 21.
    const double pw = std::ceil(size.width * scale - 1e-9), ph = std::ceil(size.height * scale - 1e-9);
    // Each side is checked as a double, before the cast to int; makeImpl then checks their
    // product.
    if (pw > double(kMaxImagePixels) || ph > double(kMaxImagePixels))
        return nullptr;
    auto impl = makeImpl(int(pw), int(ph), opaque);
    if (!impl)
        return nullptr;
    return std::unique_ptr<Context>(
        new Context(std::move(impl), scale, Origin::TopLeft, baseFor(Origin::TopLeft, scale, int(ph))));
}

std::unique_ptr<Context> Context::createBitmap(int pixelWidth, int pixelHeight, bool opaque, Origin origin) {
    auto impl = makeImpl(pixelWidth, pixelHeight, opaque);
    if (!impl)
        return nullptr;
    return std::unique_ptr<Context>(new Context(std::move(impl), 1.0, origin, baseFor(origin, 1.0, pixelHeight)));
}

std::unique_ptr<Context> Context::createForData(std::span<uint8_t> data, int pixelWidth, int pixelHeight,
                                                size_t bytesPerRow, Origin origin) {
    // cairo wants a stride that is a multiple of 4 and takes it as an int. The last row must be
    // present at its full stride, padding included.
    if (pixelWidth <= 0 || pixelHeight <= 0 || int64_t(pixelWidth) * pixelHeight > kMaxImagePixels ||
        bytesPerRow < size_t(pixelWidth) * 4 || bytesPerRow % 4 != 0 || bytesPerRow > size_t(INT32_MAX) ||
        data.size() < bytesPerRow * size_t(pixelHeight))
        return nullptr;
    // The bitmap stays null here: the pixels belong to the caller, who must keep them alive while
    // the context draws. takeImage sees the null and copies instead.
    auto impl = std::make_unique<Impl>();
    impl->surface = adopt(cairo_image_surface_create_for_data(data.data(), CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight,
                                                              int(bytesPerRow)));
    if (!impl->surface)
        return nullptr;
    return std::unique_ptr<Context>(new Context(std::move(impl), 1.0, origin, baseFor(origin, 1.0, pixelHeight)));
}

int Context::pixelWidth() const {
    return cairo_image_surface_get_width(impl_->surface.get());
}
int Context::pixelHeight() const {
    return cairo_image_surface_get_height(impl_->surface.get());
}
Size Context::size() const {
    return {pixelWidth() / scale_, pixelHeight() / scale_};
}

// --- State ------------------------------------------------------------------------------------------------------

void Context::applyCtm() {
    const cairo_matrix_t m = toCairo(state().ctm);
    cairo_set_matrix(cr_, &m);
}

// Copies the drawing state but does not call cairo_save yet. The new level inherits the waiting
// clip and starts with cairoSaved false, so a save and restore pair without a cairo clip in
// between costs cairo nothing.
void Context::saveGState() {
    states_.push_back(states_.back());
    const Impl::Level& outer = impl_->levels.back();
    impl_->levels.push_back({outer.pendingClip, false, outer.cairoClipped});
}

void Context::restoreGState() {
    // A restore without a matching save is ignored.
    if (states_.size() <= 1)
        return;
    states_.pop_back();
    // Read before the level is popped. cairo_restore may run only if this level did a cairo_save,
    // or it would undo a clip of an outer level. The outer level still has its own pending clip,
    // even if the inner one had already applied its copy.
    const bool saved = impl_->levels.back().cairoSaved;
    impl_->levels.pop_back();
    if (saved)
        cairo_restore(cr_);
    // cairo's matrix is still the one of the inner state, or the one from the moment of the late
    // cairo_save, so it is set anew.
    applyCtm();
}

namespace {
bool finite(const AffineTransform& t) {
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
           std::isfinite(t.tx) && std::isfinite(t.ty);
}
} // namespace

// Puts the new transform in front of the current one. translate, scaleBy and rotate come through
// here, so scaleBy(0, 1) leaves the transform as it was.
void Context::concat(const AffineTransform& t) {
    const AffineTransform next = t.concat(state().ctm);
    // A singular or broken transform would put cairo into an error state for good; ignore it.
    if (!finite(next) || !next.isInvertible())
        return;
    state().ctm = next;
    applyCtm();
}

void Context::translate(double tx, double ty) {
    concat(AffineTransform::makeTranslation(tx, ty));
}
void Context::scaleBy(double sx, double sy) {
    concat(AffineTransform::makeScale(sx, sy));
}
void Context::rotate(double radians) {
    concat(AffineTransform::makeRotation(radians));
}

AffineTransform Context::userTransform() const {
    // The current transform ends with the base, so its inverse at the end leaves what callers have
    // added since creation.
    return state().ctm.concat(base_.inverted());
}

void Context::setFillColor(const Color& c) {
    state().fill = c;
}
void Context::setStrokeColor(const Color& c) {
    state().stroke = c;
}
void Context::setAlpha(double alpha) {
    state().alpha = std::isnan(alpha) ? 1.0 : std::clamp(alpha, 0.0, 1.0);
}
void Context::setBlendMode(BlendMode mode) {
    state().blend = mode;
}
void Context::setLineWidth(double width) {
    // A width that is not finite leaves the old one in place. A negative one becomes 0, with which
    // strokeCurrent draws nothing.
    if (std::isfinite(width))
        state().lineWidth = std::max(0.0, width);
}
void Context::setLineCap(LineCap cap) {
    state().cap = cap;
}
void Context::setLineJoin(LineJoin join) {
    state().join = join;
}
void Context::setMiterLimit(double limit) {
    if (std::isfinite(limit))
        state().miterLimit = limit;
}
void Context::setLineDash(double phase, std::vector<double> lengths) {
    double total = 0;
    // cairo goes into a lasting error state on a negative length or on lengths that are all zero.
    // So {-1, 4} becomes {0, 4}, and {0, 0} becomes an empty list, which is a solid line.
    for (double& l : lengths) {
        l = std::isfinite(l) ? std::max(0.0, l) : 0.0;
        total += l;
    }
    if (total <= 0)
        lengths.clear();
    state().dashPhase = std::isfinite(phase) ? phase : 0;
    state().dashes = std::move(lengths);
}
void Context::setShadow(Size offset, double blur) {
    setShadow(offset, blur, Color(0, 0, 0, 1.0 / 3));
}
void Context::setShadow(Size offset, double blur, const Color& color) {
    State& s = state();
    // A fully transparent colour or a broken offset turns the shadow off, which also spares run
    // the layer. Offset and blur are not changed by the current transform; run multiplies them by
    // scale_ alone.
    s.hasShadow = color.a() > 0 && std::isfinite(offset.width) && std::isfinite(offset.height);
    s.shadowOffset = offset;
    s.shadowBlur = std::isfinite(blur) ? std::max(0.0, blur) : 0;
    s.shadowColor = color;
}
void Context::clearShadow() {
    state().hasShadow = false;
}
void Context::setShouldAntialias(bool antialias) {
    state().antialias = antialias;
}
void Context::setInterpolationQuality(InterpolationQuality q) {
    state().interpolation = q;
}

// --- Path -------------------------------------------------------------------------------------------------------

void Context::beginPath() {
    path_ = Path();
}
// The point is transformed now, so a later change of the transform does not move it. The line
// width, in contrast, follows the transform in force when the path is stroked.
void Context::moveTo(Point p) {
    path_.moveTo(state().ctm.apply(p));
}
void Context::lineTo(Point p) {
    path_.lineTo(state().ctm.apply(p));
}
void Context::quadCurveTo(Point c, Point end) {
    path_.quadCurveTo(state().ctm.apply(c), state().ctm.apply(end));
}
void Context::curveTo(Point c1, Point c2, Point end) {
    path_.curveTo(state().ctm.apply(c1), state().ctm.apply(c2), state().ctm.apply(end));
}
void Context::closePath() {
    path_.closeSubpath();
}

// Adds a user-space path to path_. With continueSubpath set, a leading Move is dropped, because it
// repeats the point path_ is already at and would break the subpath in two; Moves further on are
// kept.
void Context::appendUserPath(const Path& user, bool continueSubpath) {
    bool skip = continueSubpath;
    const AffineTransform& t = state().ctm;
    for (const Path::Element& e : user.elements()) {
        if (skip && e.op == Path::Op::Move) {
            skip = false;
            continue;
        }
        skip = false;
        switch (e.op) {
        case Path::Op::Move:
            path_.moveTo(t.apply(e.p[0]));
            break;
        case Path::Op::Line:
            path_.lineTo(t.apply(e.p[0]));
            break;
        case Path::Op::Cubic:
            path_.curveTo(t.apply(e.p[0]), t.apply(e.p[1]), t.apply(e.p[2]));
            break;
        case Path::Op::Close:
            path_.closeSubpath();
            break;
        }
    }
}

void Context::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    Path p;
    const bool had = path_.hasCurrentPoint();
    // The scratch path starts at the current point, taken back from device to user space, so that
    // the arc can join on to it. The arc is built in user space and transformed afterwards, which
    // lets a circle become an ellipse under uneven scaling.
    if (had)
        p.moveTo(state().ctm.inverted().apply(path_.currentPoint()));
    p.addArc(center, radius, startAngle, endAngle, clockwise);
    appendUserPath(p, had);
}

void Context::addArcToPoint(Point p1, Point p2, double radius) {
    Path p;
    const bool had = path_.hasCurrentPoint();
    // The corner is worked out from the current point as well as p1 and p2, so that point has to
    // be in the same user space as they are.
    if (had)
        p.moveTo(state().ctm.inverted().apply(path_.currentPoint()));
    p.addArcToPoint(p1, p2, radius);
    appendUserPath(p, had);
}

void Context::addRect(const Rect& r) {
    appendUserPath(Path::rect(r), false);
}
void Context::addRects(const std::vector<Rect>& rects) {
    for (const Rect& r : rects)
        addRect(r);
}
void Context::addEllipseInRect(const Rect& r) {
    appendUserPath(Path::ellipse(r), false);
}
void Context::addRoundedRect(const Rect& r, double radius) {
    appendUserPath(Path::roundedRect(r, radius), false);
}
void Context::addPath(const Path& path) {
    appendUserPath(path, false);
}

Rect Context::pathBoundingBox() const {
    const Rect device = path_.boundingBox();
    return device.isNull() ? device : state().ctm.inverted().apply(device);
}

void Context::emitPath(const Path& devicePath) {
    cairo_new_path(cr_);
    // cairo stores path points in device space, so giving them under the identity keeps them from
    // being transformed twice. The user transform comes back at the end because pen width, dashes
    // and pattern sources are read through it.
    cairo_identity_matrix(cr_);
    emitElements(cr_, devicePath);
    applyCtm();
}

// --- Pipeline ---------------------------------------------------------------------------------------------------

void Context::setSourceColor(const Color& c, double alpha) {
    if (c.isPattern()) {
        const Image& image = *c.pattern();
        SurfacePtr s = surfaceFor(uprightBitmap(image));
        if (!s)
            return;
        PatternPtr pattern(cairo_pattern_create_for_surface(s.get()));
        cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(pattern.get(), filterFor(state().interpolation));
        // Tiles start at the user-space origin, each the image's size in points.
        const cairo_matrix_t m = toCairo(AffineTransform::makeScale(image.scale(), image.scale()));
        // cairo's pattern matrix goes from user space to pattern pixels: at image scale 2, one
        // point covers two pixels, so a 40 pixel wide image repeats every 20 points.
        cairo_pattern_set_matrix(pattern.get(), &m);
        // A pattern's alpha is applied by the caller (paint with alpha); colours fold it in.
        cairo_set_source(cr_, pattern.get());
        return;
    }
    cairo_set_source_rgba(cr_, c.r(), c.g(), c.b(), c.a() * alpha);
}

// deviceBounds must cover all that op draws. A null rectangle means that the reach is unknown, and
// the waiting clip is then applied.
void Context::perform(const std::function<void(double alpha)>& op, const Rect& deviceBounds) {
    const State& s = state();
    // A shadow or a mask reaches past what is drawn.
    if (!deviceBounds.isNull() && !s.hasShadow && !s.mask)
        clipFor(deviceBounds);
    else
        applyPendingClip();
    run(op, nullptr);
}

// drawn is given for fills, whose path tells how far they reach. A stroke spreads past its path by
// the line width, so strokeCurrent passes none.
void Context::perform(const std::function<void(double alpha)>& op, const Path* drawn) {
    const State& s = state();
    if (drawn && !s.hasShadow && !s.mask)
        clipFor(drawn->boundingBox());
    else
        applyPendingClip();
    run(op, drawn);
}

// Calls op once. Without shadow and mask op draws straight to the surface with the state's alpha
// and blend mode; otherwise it draws at full alpha into a layer, and both settings apply when the
// layer is put down.
void Context::run(const std::function<void(double alpha)>& op, const Path* drawn) {
    const State& s = state();
    cairo_set_antialias(cr_, s.antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr_, operatorFor(s.blend));
    const bool clear = s.blend == BlendMode::Clear;
    const bool shadow = s.hasShadow && !clear;
    auto* mask = static_cast<cairo_surface_t*>(s.mask.get());
    if (!shadow && !mask) {
        op(s.alpha);
        return;
    }

    // Draw into a layer, then put the shadow and the layer down through the mask. The layer is as large as the
    // clip unless what op fills is known: a label's shadow would otherwise be blurred over the whole screen.
    cairo_save(cr_);
    if (drawn) {
        const Rect box = drawn->boundingBox();
        // Rounded outwards, so 10.2 to 20.5 becomes 10 to 21 and partly covered edge pixels stay
        // in the layer.
        const double x0 = std::floor(box.x()), y0 = std::floor(box.y());
        cairo_identity_matrix(cr_);
        cairo_new_path(cr_);
        cairo_rectangle(cr_, x0, y0, std::ceil(box.maxX()) - x0, std::ceil(box.maxY()) - y0);
        cairo_clip(cr_);
        applyCtm();
    }
    cairo_push_group(cr_);
    // Inside the layer things are drawn normally; the blend mode has to meet the real background,
    // not the empty layer.
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    op(1.0);
    // Popping restores the user transform and sets the layer's pattern to it; everything below works in
    // device space instead.
    PatternPtr content(cairo_pop_group(cr_));
    // Lifts the narrow clip around the path as well, without which the shadow would be cut off at
    // the shape's own box.
    cairo_restore(cr_);
    cairo_identity_matrix(cr_);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    cairo_pattern_set_matrix(content.get(), &identity);
    cairo_set_operator(cr_, operatorFor(s.blend));

    // Paints directly, or through the mask. The shadow already uses a cairo mask of its own, so
    // with a state mask the painting goes into a group first, which then serves as the source. The
    // mask surface lies at the device origin.
    auto putDown = [&](const std::function<void()>& setSourceAndPaint) {
        if (!mask) {
            setSourceAndPaint();
            return;
        }
        cairo_push_group(cr_);
        setSourceAndPaint();
        PatternPtr layer(cairo_pop_group(cr_));
        cairo_set_source(cr_, layer.get());
        cairo_mask_surface(cr_, mask, 0, 0);
    };

    if (shadow) {
        cairo_surface_t* layer = nullptr;
        if (cairo_pattern_get_surface(content.get(), &layer) == CAIRO_STATUS_SUCCESS &&
            cairo_surface_get_type(layer) == CAIRO_SURFACE_TYPE_IMAGE) {
            cairo_surface_flush(layer);
            double offX = 0, offY = 0;
            cairo_surface_get_device_offset(layer, &offX, &offY);
            const int lw = cairo_image_surface_get_width(layer), lh = cairo_image_surface_get_height(layer);
            // The blur is given in points and counts as two standard deviations. Blur 4 at scale 2
            // gives sigma 4 and a pad of 13 pixels on each side, room for the blur to fade out.
            const double sigma = s.shadowBlur * scale_ / 2;
            const int pad = int(std::ceil(3 * sigma)) + 1;
            // Alpha alone is kept, since the shadow is one colour whatever the colours of the
            // content.
            SurfacePtr alphaSurface = adopt(cairo_image_surface_create(CAIRO_FORMAT_A8, lw + 2 * pad, lh + 2 * pad));
            if (alphaSurface && lw > 0 && lh > 0) {
                {
                    cairo_t* a = cairo_create(alphaSurface.get());
                    // The layer's own device offset must not move it inside the blur buffer.
                    cairo_surface_set_device_offset(layer, 0, 0);
                    cairo_set_source_surface(a, layer, pad, pad);
                    cairo_paint(a);
                    cairo_destroy(a);
                    // The offset is put back because content still uses this surface and is
                    // painted from it below.
                    cairo_surface_set_device_offset(layer, offX, offY);
                }
                // Flushed before the bytes are touched directly and marked dirty after, as cairo
                // requires.
                cairo_surface_flush(alphaSurface.get());
                blurAlpha(cairo_image_surface_get_data(alphaSurface.get()), lw + 2 * pad, lh + 2 * pad,
                          cairo_image_surface_get_stride(alphaSurface.get()), sigma);
                cairo_surface_mark_dirty(alphaSurface.get());
                const double dx = s.shadowOffset.width * scale_;
                // With the origin at the bottom left, a positive height moves the shadow up the
                // picture, which is towards smaller device y.
                const double dy = s.shadowOffset.height * scale_ * (origin_ == Origin::TopLeft ? 1 : -1);
                // Layer pixel (0, 0) sits at device (-offX, -offY).
                const double x = -offX - pad + dx, y = -offY - pad + dy;
                const Color& c = s.shadowColor;
                putDown([&] {
                    cairo_set_source_rgba(cr_, c.r(), c.g(), c.b(), c.a() * s.alpha);
                    cairo_mask_surface(cr_, alphaSurface.get(), x, y);
                });
            }
        }
    }
    // The content comes after the shadow, so it lies on top. The alpha is applied to the finished
    // layer, so overlapping parts inside it do not show through each other.
    putDown([&] {
        cairo_set_source(cr_, content.get());
        cairo_paint_with_alpha(cr_, s.alpha);
    });
    applyCtm();
}

// Width and dashes are in user units: cairo reads them through its matrix, which emitPath has just
// set back to the user transform.
void Context::applyStrokeStyle() {
    const State& s = state();
    cairo_set_line_width(cr_, s.lineWidth);
    cairo_set_line_cap(cr_, s.cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                            : s.cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                       : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, s.join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                             : s.join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                         : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr_, s.miterLimit);
    cairo_set_dash(cr_, s.dashes.data(), int(s.dashes.size()), s.dashPhase);
}

void Context::fillCurrent(bool evenOdd) {
    // The path is used up by drawing, even when nothing is drawn. Taking it out first also leaves
    // path_ ready for the next path.
    const Path p = std::move(path_);
    path_ = Path();
    if (p.isEmpty())
        return;
    const Color fill = state().fill;
    perform(
        [&](double alpha) {
            emitPath(p);
            cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            setSourceColor(fill, alpha);
            // cairo_fill takes no alpha, and a pattern source does not carry it. The shape
            // therefore becomes a temporary clip and the pattern is painted through it. The
            // restore ends the clip.
            if (fill.isPattern() && alpha < 1) {
                cairo_save(cr_);
                cairo_clip(cr_);
                cairo_paint_with_alpha(cr_, alpha);
                cairo_restore(cr_);
                cairo_new_path(cr_);
            } else {
                cairo_fill(cr_);
            }
        },
        &p);
}

void Context::strokeCurrent() {
    const Path p = std::move(path_);
    path_ = Path();
    // Leaves before perform, so a stroke without width does not force the waiting clip into cairo.
    if (p.isEmpty() || state().lineWidth <= 0)
        return;
    const Color stroke = state().stroke;
    perform([&](double alpha) {
        emitPath(p);
        applyStrokeStyle();
        setSourceColor(stroke, alpha);
        if (stroke.isPattern() && alpha < 1) {
            // There is no clip to the outline of a stroke, so the pattern is stroked opaque into a
            // group and the group is painted with the alpha.
            cairo_push_group(cr_);
            cairo_stroke(cr_);
            cairo_pop_group_to_source(cr_);
            cairo_paint_with_alpha(cr_, alpha);
        } else {
            cairo_stroke(cr_);
        }
    });
}

void Context::fillPath() {
    fillCurrent(false);
}
void Context::eoFillPath() {
    fillCurrent(true);
}
void Context::strokePath() {
    strokeCurrent();
}

void Context::drawPath(PathDrawingMode mode) {
    // Filling uses up the path, so the combined modes put this copy back before they stroke. The
    // stroke lies over the fill.
    const Path p = path_;
    switch (mode) {
    case PathDrawingMode::Fill:
        fillCurrent(false);
        break;
    case PathDrawingMode::EOFill:
        fillCurrent(true);
        break;
    case PathDrawingMode::Stroke:
        strokeCurrent();
        break;
    case PathDrawingMode::FillStroke:
    case PathDrawingMode::EOFillStroke:
        fillCurrent(mode == PathDrawingMode::EOFillStroke);
        path_ = p;
        strokeCurrent();
        break;
    }
}

void Context::fillRect(const Rect& r) {
    // While a recording is active, plain colour fills are noted with their transform and alpha and
    // then drawn as usual. Pattern fills are drawn but not noted.
    if (DrawRecording* recording = DrawRecording::current(); recording && !state().fill.isPattern())
        recording->add(DrawnRect{state().ctm, r, state().fill, state().alpha});
    // Starts a new path, so whatever the caller was building in path_ is lost. The other methods
    // that draw a shape in one call do the same.
    beginPath();
    addRect(r);
    fillPath();
}

// The rectangles form one path and are filled once, so a translucent colour is not laid down twice
// where they overlap.
void Context::fillRects(const std::vector<Rect>& rects) {
    beginPath();
    addRects(rects);
    fillPath();
}

void Context::strokeRect(const Rect& r) {
    beginPath();
    addRect(r);
    strokePath();
}

void Context::strokeRect(const Rect& r, double width) {
    // The guard puts the old state back on return, so the width holds for this call alone.
    StateGuard guard(*this);
    setLineWidth(width);
    strokeRect(r);
}

// Does not go through perform: alpha, blend mode, shadow and mask have no effect on clearing. The
// clip and the antialias setting still count.
void Context::clearRect(const Rect& r) {
    beginPath();
    addRect(r);
    const Path p = std::move(path_);
    path_ = Path();
    clipFor(p.boundingBox());
    // Keeps the clear operator and the antialias mode from leaking into later drawing.
    cairo_save(cr_);
    emitPath(p);
    cairo_set_antialias(cr_, state().antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr_);
    cairo_restore(cr_);
    applyCtm();
}

void Context::fillEllipseInRect(const Rect& r) {
    beginPath();
    addEllipseInRect(r);
    fillPath();
}

void Context::strokeEllipseInRect(const Rect& r) {
    beginPath();
    addEllipseInRect(r);
    strokePath();
}

void Context::strokeLineSegments(const std::vector<Point>& points) {
    beginPath();
    // Points are taken in pairs, each its own line; a last point without a partner is ignored.
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        moveTo(points[i]);
        lineTo(points[i + 1]);
    }
    strokePath();
}

void Context::paint() {
    // Covers the whole clip. No bounds are given to perform, so a waiting clip is applied first.
    const Color fill = state().fill;
    perform([&](double alpha) {
        setSourceColor(fill, alpha);
        if (fill.isPattern())
            cairo_paint_with_alpha(cr_, alpha);
        else
            cairo_paint(cr_);
    });
}

// --- Clipping ---------------------------------------------------------------------------------------------------

namespace {

// The rectangle a device path outlines when it is one rectangle with sides along the axes.
std::optional<Rect> axisRect(const Path& p) {
    const auto& e = p.elements();
    if (e.size() != 5 || e[0].op != Path::Op::Move || e[1].op != Path::Op::Line || e[2].op != Path::Op::Line ||
        e[3].op != Path::Op::Line || e[4].op != Path::Op::Close)
        return std::nullopt;
    const Point a = e[0].p[0], b = e[1].p[0], c = e[2].p[0], d = e[3].p[0];
    // The comparisons are exact. The first side may run along x, as in (0,0) (10,0) (10,5) (0,5),
    // or along y, as after a quarter turn. A path with any other list of elements is treated as a
    // general shape.
    const bool across = a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x;
    const bool down = a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y;
    if (!across && !down)
        return std::nullopt;
    // a and c are opposite corners, so they give the rectangle whichever way round it was drawn.
    return Rect{std::min(a.x, c.x), std::min(a.y, c.y), std::fabs(c.x - a.x), std::fabs(c.y - a.y)};
}

bool wholePixels(const Rect& r) {
    return r.x() == std::floor(r.x()) && r.y() == std::floor(r.y()) && r.width() == std::floor(r.width()) &&
           r.height() == std::floor(r.height());
}

} // namespace

// Narrows the waiting clip without a call to cairo: 0 to 100 and then 50 to 150 leaves 50 to 100.
// A null rectangle means that everything is hidden, while an empty optional means that no clip is
// waiting.
void Context::clipToDeviceRect(const Rect& r) {
    Impl::Level& level = impl_->levels.back();
    level.pendingClip = level.pendingClip ? level.pendingClip->intersection(r) : r;
}

// Gives the waiting clip to cairo. It replaces cairo's current path, so it has to run before a
// path is emitted, which is why perform calls it ahead of op.
void Context::applyPendingClip() {
    Impl::Level& level = impl_->levels.back();
    if (!level.pendingClip)
        return;
    const Rect r = *level.pendingClip;
    level.pendingClip.reset();
    // A clip in cairo can only shrink, and cairo_restore is the way back. One save per level is
    // enough; restoreGState undoes it.
    if (!level.cairoSaved) {
        cairo_save(cr_);
        level.cairoSaved = true;
    }
    level.cairoClipped = true;
    cairo_new_path(cr_);
    cairo_identity_matrix(cr_);
    if (r.isNull()) {
        cairo_rectangle(cr_, 0, 0, 0, 0);
    } else {
        // Corner by corner, as a clip path gives them: cairo_rectangle would round the size apart from the origin.
        cairo_move_to(cr_, r.minX(), r.minY());
        cairo_line_to(cr_, r.maxX(), r.minY());
        cairo_line_to(cr_, r.maxX(), r.maxY());
        cairo_line_to(cr_, r.minX(), r.maxY());
        cairo_close_path(cr_);
    }
    // Only clips set with antialiasing on are made to wait, so this mode fits whatever the state
    // says by now.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
    applyCtm();
}

// A drawing wholly inside the waiting clip is not cut by it, so the clip can go on waiting. With a
// clip of 0 to 100, a shape from 10 to 20 leaves it alone and one from 90 to 110 applies it.
void Context::clipFor(const Rect& deviceBounds) {
    const std::optional<Rect>& pending = impl_->levels.back().pendingClip;
    if (pending && !pending->contains(deviceBounds))
        applyPendingClip();
}

void Context::clipToDevicePath(const Path& p, bool evenOdd) {
    // One rectangle is the same area under both fill rules, so evenOdd plays no part here. Without
    // antialiasing the clip goes to cairo at once, with its hard edges.
    if (state().antialias) {
        if (const auto r = axisRect(p)) {
            clipToDeviceRect(*r);
            return;
        }
    }
    // The waiting rectangle goes first; cairo then intersects the new shape with it.
    applyPendingClip();
    Impl::Level& level = impl_->levels.back();
    if (!level.cairoSaved) {
        cairo_save(cr_);
        level.cairoSaved = true;
    }
    level.cairoClipped = true;
    emitPath(p);
    cairo_set_antialias(cr_, state().antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_fill_rule(cr_, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    if (p.isEmpty()) {
        // Clipping to nothing hides everything, as the platform does.
        cairo_rectangle(cr_, 0, 0, 0, 0);
    }
    cairo_clip(cr_);
}

void Context::clip() {
    const Path p = std::move(path_);
    path_ = Path();
    clipToDevicePath(p, false);
}

void Context::eoClip() {
    const Path p = std::move(path_);
    path_ = Path();
    clipToDevicePath(p, true);
}

void Context::clipToRect(const Rect& r) {
    const AffineTransform& m = state().ctm;
    // Without rotation or skew the rectangle stays a rectangle, so no path is built. standardized
    // turns negative sizes into positive ones. A quarter turn takes the path way, where axisRect
    // still recognises it.
    if (state().antialias && m.b == 0 && m.c == 0) {
        clipToDeviceRect(m.apply(r.standardized()));
        return;
    }
    clipToPath(Path::rect(r));
}

void Context::clipToRects(const std::vector<Rect>& rects) {
    // One path with all rectangles clips to the areas together; clipping to them one after another
    // would leave just their common part.
    Path p;
    p.addRects(rects);
    clipToPath(p);
}

void Context::clipToRoundedRect(const Rect& r, double radius) {
    clipToPath(Path::roundedRect(r, radius));
}

void Context::clipToPath(const Path& path) {
    // Works on a copy in device space and leaves path_ alone, unlike clip and eoClip, which use it
    // up.
    clipToDevicePath(path.transformed(state().ctm), false);
}
Rect Context::clipBoundingBox() const {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    const Rect r{std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
    // cairo does not know the waiting clip yet, so it is intersected here instead of being
    // applied. One from 10.3 to 20.6 device pixels counts as 10 to 21.
    const std::optional<Rect>& pending = impl_->levels.back().pendingClip;
    if (!pending)
        return r;
    // In whole pixels, as cairo gives the extents of its own clip.
    const Rect shown = pending->isNull() ? pending->intersection(r)
                                         : state().ctm.inverted().apply(pending->integral()).intersection(r);
    // An empty result has a zero size at the origin of cairo's clip, so callers do not receive a
    // null rectangle.
    return shown.isNull() ? Rect{r.x(), r.y(), 0, 0} : shown;
}

// The clip in user space, when it is one rectangle of whole device pixels and the state draws
// plainly: full alpha, normal blending, no shadow, no mask. No value means that one of these does
// not hold or that nothing is visible. The waiting clip is read but not applied.
std::optional<Rect> Context::wholePixelClip() const {
    const State& s = state();
    if (s.alpha < 1 || s.blend != BlendMode::Normal || s.hasShadow || s.mask) {
        return std::nullopt;
    }
    const Impl::Level& level = impl_->levels.back();
    std::optional<Rect> kept;
    if (level.pendingClip) {
        if (level.pendingClip->isNull() || !wholePixels(*level.pendingClip))
            return std::nullopt;
        kept = state().ctm.inverted().apply(*level.pendingClip);
        // cairo has no clip of its own at this level, so the waiting one is the whole answer. It
        // is not cut to the surface and may reach beyond it.
        if (!level.cairoClipped)
            return kept;
    }
    // cairo lists the clip as rectangles only when it is made of whole device pixels.
    std::unique_ptr<cairo_rectangle_list_t, decltype(&cairo_rectangle_list_destroy)> list(
        cairo_copy_clip_rectangle_list(cr_), cairo_rectangle_list_destroy);
    // A clip made of several rectangles, or one cairo cannot list, gives no value.
    if (!list || list->status != CAIRO_STATUS_SUCCESS || list->num_rectangles != 1) {
        return std::nullopt;
    }
    const cairo_rectangle_t& r = list->rectangles[0];
    const Rect own{r.x, r.y, r.width, r.height};
    if (!kept)
        return own;
    const Rect both = own.intersection(*kept);
    return both.isNull() ? std::nullopt : std::optional<Rect>(both);
}

// --- Output -----------------------------------------------------------------------------------------------------

ImagePtr Context::image() const {
    cairo_surface_t* s = impl_->surface.get();
    cairo_surface_flush(s);
    const int w = pixelWidth(), h = pixelHeight();
    // A copy, so drawing can go on afterwards without changing the image.
    auto bitmap = Bitmap::create(w, h, impl_->opaque);
    if (!bitmap)
        return nullptr;
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        // Row by row, because the strides of the two pixel blocks may differ.
        std::memcpy(bitmap->row(y), data + size_t(y) * stride, size_t(w) * 4);
        if (impl_->opaque) {
            uint32_t* row = bitmap->row(y);
            for (int x = 0; x < w; ++x)
                row[x] |= 0xff000000u;
        }
    }
    return Image::create(std::move(bitmap), scale_);
}

ImagePtr Context::takeImage() {
    // Without a bitmap of its own, as after createForData, the context can only copy.
    if (!impl_->bitmap)
        return image();
    cairo_surface_t* s = impl_->surface.get();
    // Drawing that cairo still holds back has to reach the pixels before they are handed over.
    cairo_surface_flush(s);
    std::shared_ptr<Bitmap> bitmap = std::move(impl_->bitmap);
    if (impl_->opaque) {
        uint32_t* p = bitmap->pixels();
        const size_t count = size_t(bitmap->width()) * size_t(bitmap->height());
        for (size_t i = 0; i < count; ++i)
            p[i] |= 0xff000000u;
    }
    // Drawing after this reaches a finished surface, which cairo ignores, never the image's pixels.
    cairo_surface_finish(s);
    return Image::create(std::move(bitmap), scale_);
}

// Flushes first, so the words include all drawing so far. The memory is the surface's own, in rows
// of bytesPerRow.
const uint32_t* Context::pixels() const {
    cairo_surface_flush(impl_->surface.get());
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(impl_->surface.get()));
}

// After writing, call markDirty, or cairo may go on with what it remembers of the old pixels.
uint32_t* Context::mutablePixels() {
    cairo_surface_flush(impl_->surface.get());
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(impl_->surface.get()));
}

size_t Context::bytesPerRow() const {
    return size_t(cairo_image_surface_get_stride(impl_->surface.get()));
}

void Context::markDirty() {
    cairo_surface_mark_dirty(impl_->surface.get());
}

// The caller draws outside perform, so the waiting clip is applied now. Alpha, blend mode, shadow
// and mask of the state are not applied to such drawing; drawWith does that.
cairo_t* Context::cairo() {
    applyPendingClip();
    return cr_;
}

void Context::drawWith(const std::function<void(cairo_t*)>& painter) {
    // Null bounds say that the painter's reach is unknown.
    drawWith(Rect::null(), painter);
}

// Runs the painter with the fill colour as source and the user transform set. deviceBounds must
// cover all it draws, because a waiting clip that contains them is left out.
void Context::drawWith(const Rect& deviceBounds, const std::function<void(cairo_t*)>& painter) {
    if (!painter)
        return;
    const Color fill = state().fill;
    perform([&](double alpha) {
        cairo_new_path(cr_);
        applyCtm();
        setSourceColor(fill, alpha);
        // The painter's own calls know nothing of the alpha, and a pattern cannot carry it, so it
        // draws into a group that is then painted with the alpha.
        if (fill.isPattern() && alpha < 1) {
            cairo_push_group(cr_);
            setSourceColor(fill, 1);
            painter(cr_);
            cairo_pop_group_to_source(cr_);
            cairo_paint_with_alpha(cr_, alpha);
        } else {
            painter(cr_);
        }
        // Drops a path or matrix the painter left behind. Other cairo settings are not put back
        // here, so a painter that sets a clip needs its own save and restore.
        cairo_new_path(cr_);
        applyCtm();
    }, deviceBounds);
}

} // namespace gfx
