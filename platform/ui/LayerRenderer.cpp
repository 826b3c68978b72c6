/*
 * Paints a tree of layers into a drawing context. A layer passes through draw, which drops hidden
 * or invisible ones and applies the placement, then composite, which either paints straight onto
 * the target or first gathers the subtree in an offscreen picture. drawBody paints one layer's
 * parts and hands its sublayers back to render, so every level takes the same path. A running
 * transition replaces the body with two pictures of the layer, mixed or moved. The layers of one
 * renderer share the time read at construction and the stack order_, which each drawBody call cuts
 * back to the length it found.
 */
#include "platform/ui/LayerRenderer.h"

#include "platform/gfx/Context.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TransitionAnimation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <typeinfo>
#include <vector>

namespace ui {

namespace {

// Below this opacity nothing shows.
constexpr double kInvisible = 1.0 / 512;


// Pixels per unit of the context's current space.
double deviceScale(const gfx::Context& context) {
    // The root of the determinant is the mean scale of both axes and ignores rotation: scales of 2
    // and 8 give 4. The clamp keeps a collapsed transform from asking for a picture without pixels
    // and a huge zoom from asking for an enormous one.
    const gfx::AffineTransform m = context.ctm();
    const double s = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    return std::clamp(s, 0.25, 8.0);
}

// Multiplies the premultiplied pixels of `content` by the alpha of `mask` (same size).
void applyMask(gfx::Context& content, const gfx::Context& mask) {
    uint32_t* px = content.mutablePixels();
    const uint32_t* mk = mask.pixels();
    // The count comes from the content alone, so the mask must have at least as many pixels.
    // composite ensures this by creating both pictures with one size and scale.
    const size_t count = size_t(content.pixelWidth()) * size_t(content.pixelHeight());
    for (size_t i = 0; i < count; ++i) {
        const uint32_t a = mk[i] >> 24;
        if (a == 255) {
            continue;
        }
        const uint32_t p = px[i];
        // All four channels are scaled because the colours are premultiplied and must shrink along
        // with the alpha. Adding 127 rounds to nearest: a channel of 200 under a mask alpha of 128
        // gives 25727 / 255 = 100.
        auto scaled = [a](uint32_t c) { return (c * a + 127) / 255; };
        px[i] =
            scaled(p >> 24) << 24 | scaled((p >> 16) & 0xff) << 16 | scaled((p >> 8) & 0xff) << 8 | scaled(p & 0xff);
    }
    content.markDirty();
}

// Clips to the bounds (rounded by the corner radius) when the layer masks to them; gives the radius in use.
double clipToBounds(const Layer& layer, const LayerProperties& values, gfx::Context& context) {
    // The clip stays on the context after the return, so the caller must restore or discard that
    // state.
    const gfx::Rect& bounds = values.bounds;
    // At most half the shorter side, so that opposite corners can't overlap: a radius of 30 on
    // bounds of 100 by 20 becomes 10.
    const double radius = std::min(values.cornerRadius, std::min(bounds.width(), bounds.height()) / 2);
    if (layer.masksToBounds()) {
        if (radius > 0) {
            context.clipToRoundedRect(bounds, radius);
        } else {
            context.clipToRect(bounds);
        }
    }
    return radius;
}

} // namespace

LayerRenderer::LayerRenderer(Values values) : values_(values), time_(Animation::currentMediaTime()) {}

// The result refers either to the layer's model or into `animated`, so the caller must keep its
// optional alive for as long as it uses the values.
const LayerProperties& LayerRenderer::valuesOf(const Layer& layer, std::optional<LayerProperties>& animated) const {
    // Without animations the presentation is the model itself, not a copy of it for every layer of every frame.
    if (values_ == Values::Model || !layer.hasAnimations()) {
        return layer.model();
    }
    return animated.emplace(layer.presentationAt(time_));
}

void LayerRenderer::render(Layer& layer, gfx::Context& context) {
    draw(layer, context, true);
}

void LayerRenderer::renderContent(Layer& layer, gfx::Context& context) {
    draw(layer, context, false);
}

void LayerRenderer::draw(Layer& layer, gfx::Context& context, bool placed) {
    if (layer.isHidden()) {
        return;
    }
    std::optional<LayerProperties> animated;
    const LayerProperties& values = valuesOf(layer, animated);
    // Just below 1/512 a full channel of 255 would add less than half a step (255 / 512 is about
    // 0.498), so the whole subtree is skipped, shadow included.
    if (values.opacity < kInvisible) {
        return;
    }
    // Undoes the placement, and the clips that drawBody leaves behind, before the next sibling is
    // drawn.
    gfx::Context::StateGuard guard(context);
    if (placed) {
        context.concat(values.toSuperlayer());
    }
    composite(layer, values, context);
}

void LayerRenderer::composite(Layer& layer, const LayerProperties& values, gfx::Context& context) {
    const bool anyShadow = values.shadowOpacity > 0 && values.shadowColor.a() > 0;
    // Painted before anything else so that it lies under the layer. It needs no offscreen group,
    // because drawPathShadow applies the layer's opacity by itself.
    if (anyShadow && layer.shadowPathRect()) {
        drawPathShadow(*layer.shadowPathRect(), values, context);
    }
    // Without a given outline the shadow follows the drawn pixels.
    const bool shadow = anyShadow && !layer.shadowPathRect();
    // Opacity has to act on the finished subtree: if two overlapping opaque sublayers were each
    // drawn at 0.5, the lower one would show through the upper one.
    const bool group = values.opacity < 1 || shadow || layer.mask();
    // A lone picture has nothing to overlap with, so it can take the opacity while being drawn,
    // which saves the offscreen picture. A shadow or a mask still needs the gathered pixels.
    if (group && !shadow && !layer.mask() && showsOnlyContents(layer, values)) {
        drawContents(layer, values, context, values.opacity);
        return;
    }
    if (!group) {
        if (!drawTransition(layer, values, context)) {
            drawBody(layer, values, context);
        }
        return;
    }
    // The subtree becomes one picture, which is then put down with the opacity, shadow and mask.
    gfx::Rect box = extent(layer, values);
    // How far a shadow can reach from the pixels that cast it: radius 4 with offset (3, 4) gives 8
    // + 5 = 13.
    const double spread =
        shadow ? values.shadowRadius * 2 + std::hypot(values.shadowOffset.width, values.shadowOffset.height) : 0;
    // Only the visible part gets a picture, which bounds its size for long content. The clip is
    // widened by the spread because pixels just outside it can still throw their shadow inside.
    box = box.intersection(context.clipBoundingBox().insetBy(-spread, -spread));
    if (box.isNull() || box.isEmpty()) {
        return;
    }
    box = box.integral();
    const double scale = deviceScale(context);
    auto offscreen = gfx::Context::createImage(box.size, false, scale);
    if (!offscreen) {
        return;
    }
    // Moves the corner of the box to the picture's origin, so the drawing code goes on using layer
    // coordinates.
    offscreen->translate(-box.x(), -box.y());
    if (!drawTransition(layer, values, *offscreen)) {
        drawBody(layer, values, *offscreen);
    }
    if (const LayerPtr& mask = layer.mask()) {
        auto maskContext = gfx::Context::createImage(box.size, false, scale);
        if (maskContext) {
            maskContext->translate(-box.x(), -box.y());
            // Drawn through render, so the mask's own position and transform count within this
            // layer's space, as a sublayer's would.
            render(*mask, *maskContext);
            applyMask(*offscreen, *maskContext);
        }
    }
    const gfx::ImagePtr picture = offscreen->takeImage();
    if (!picture) {
        return;
    }
    // The shadow is set only now, after masking, so that it follows the outline of the masked
    // picture as a whole and not each separate drawing step.
    if (shadow) {
        const gfx::Color& c = values.shadowColor;
        context.setShadow(values.shadowOffset, values.shadowRadius, c.withAlpha(c.a() * values.shadowOpacity));
    }
    context.drawImage(*picture, box, gfx::BlendMode::Normal, values.opacity);
    if (shadow) {
        context.clearShadow();
    }
}

// Gates the shortcut in composite. The contents must be present because drawContents dereferences
// them, and the view is tested for null before typeid looks through it.
bool LayerRenderer::showsOnlyContents(const Layer& layer, const LayerProperties& values) const {
    // A plain image view draws nothing of its own (a subclass might).
    if (!layer.contents() || !layer.view() || typeid(*layer.view()) != typeid(ImageView) || values.borderWidth > 0 ||
        (values.backgroundColor && (values.backgroundColor->a() > 0 || values.backgroundColor->isPattern()))) {
        return false;
    }
    for (const auto& sub : layer.sublayers()) {
        if (!sub->isHidden()) {
            return false;
        }
    }
    // drawContents bypasses drawTransition, so taking the shortcut during a transition would skip
    // the effect.
    return !runsTransition(layer);
}

// Looser than the search in drawTransition: an attached transition counts even if it has no
// earlier picture or isn't active now. Callers then merely give up a shortcut.
bool LayerRenderer::runsTransition(const Layer& layer) {
    for (const auto& r : layer.animations_) {
        if (dynamic_cast<const TransitionAnimation*>(r.animation.get())) {
            return true;
        }
    }
    return false;
}

size_t LayerRenderer::firstShown(size_t begin, size_t end, const gfx::Context& context) const {
    // There is nothing to skip with fewer than two. This also keeps an empty range at 0 away from
    // `end - 1`, which would wrap round as an unsigned value.
    if (end - begin < 2) {
        return begin;
    }
    const auto clip = context.wholePixelClip();
    if (!clip || clip->isEmpty()) {
        return begin;
    }
    // Searches from the topmost down, so the first hit leaves the least to draw: if the fourth of
    // five sublayers covers the clip, the first three are skipped. The one at begin isn't tested,
    // as it is the answer anyway.
    for (size_t i = end - 1; i > begin; --i) {
        if (hides(*order_[i], *clip)) {
            return i;
        }
    }
    return begin;
}

// Answers true only when full cover is certain. A wrong false costs some drawing, but a wrong true
// would leave out visible layers.
bool LayerRenderer::hides(const Layer& layer, const gfx::Rect& clip) const {
    if (layer.isHidden() || layer.mask() || runsTransition(layer)) {
        return false;
    }
    std::optional<LayerProperties> animated;
    const LayerProperties& values = valuesOf(layer, animated);
    if (values.opacity < 1 || (values.shadowOpacity > 0 && values.shadowColor.a() > 0)) {
        return false;
    }
    const gfx::AffineTransform place = values.toSuperlayer();
    // Under rotation or skew the covered area is no longer an upright rectangle, and the edge
    // comparison in covers would not hold.
    if (place.b != 0 || place.c != 0) {
        return false;
    }
    // `area` is in the layer's own space and `clip` in its superlayer's, so the area is placed
    // before the edges are compared.
    const auto covers = [&](const gfx::Rect& area) {
        const gfx::Rect shown = place.apply(area);
        return shown.x() <= clip.x() && shown.y() <= clip.y() && shown.maxX() >= clip.maxX() &&
               shown.maxY() >= clip.maxY();
    };
    const bool square = values.cornerRadius <= 0;
    const std::optional<gfx::Color>& background = values.backgroundColor;
    // The background is filled with rounded corners whether or not the layer clips, so any radius
    // rules it out here.
    if (square && background && !background->isPattern() && background->a() >= 1 && covers(values.bounds)) {
        return true;
    }
    const gfx::ImagePtr& contents = layer.contents();
    // Unlike the background, contents are cut by the corner radius only when the layer masks to
    // its bounds, so a radius matters here only in that case.
    if (!contents || !contents->isOpaque() || (layer.masksToBounds() && !square)) {
        return false;
    }
    // Gravity decides what is really covered: a centred picture of 50 by 50 in bounds of 100 by
    // 100 leaves the edges open, while an unclipped one may reach past the bounds.
    gfx::Rect area = gravityRect(layer.contentsGravity(), contents->size(), values.bounds);
    if (layer.masksToBounds()) {
        area = area.intersection(values.bounds);
    }
    return !area.isNull() && covers(area);
}

void LayerRenderer::drawContents(Layer& layer, const LayerProperties& values, gfx::Context& context, double alpha) {
    gfx::Context::StateGuard guard(context);
    const gfx::Rect bounds = values.bounds;
    clipToBounds(layer, values, context);
    const gfx::ImagePtr& contents = layer.contents();
    context.drawImage(*contents, gravityRect(layer.contentsGravity(), contents->size(), bounds), gfx::BlendMode::Normal,
                      alpha);
    // This path stands in for drawBody, so it has to clear the flag as drawBody does.
    layer.needsDisplay_ = false;
}

void LayerRenderer::drawBody(Layer& layer, const LayerProperties& values, gfx::Context& context) {
    // No state of its own: every caller draws on a context whose state it restores (draw) or drops (a picture).
    const gfx::Rect bounds = values.bounds;
    // What lies wholly outside the clip (a cell scrolled away, the pages of a paged view beside the one shown)
    // is left out: its text would be shaped and its pictures filtered for no pixel. Sublayers may reach past
    // their layer's bounds unless it clips them, and so may its contents under some gravities.
    const gfx::Rect shown = context.clipBoundingBox();
    const bool inside = bounds.intersects(shown);
    // With clipping, sublayers can't reach past the bounds either, so the whole subtree is done.
    // Without it the method goes on, since sublayers or contents may still be visible.
    if (!inside && layer.masksToBounds()) {
        layer.needsDisplay_ = false;
        return;
    }
    // When set, this clip holds to the end of the method, so it cuts the contents, the sublayers
    // and the border too.
    const double radius = clipToBounds(layer, values, context);
    if (inside && values.backgroundColor && (values.backgroundColor->a() > 0 || values.backgroundColor->isPattern())) {
        context.setFillColor(*values.backgroundColor);
        // clipToBounds has clipped nothing if the layer doesn't mask to its bounds, so the fill
        // must round its corners by itself.
        if (radius > 0) {
            context.beginPath();
            context.addRoundedRect(bounds, radius);
            context.fillPath();
        } else {
            context.fillRect(bounds);
        }
    }
    if (const gfx::ImagePtr& contents = layer.contents()) {
        const gfx::Rect place = gravityRect(layer.contentsGravity(), contents->size(), bounds);
        if (place.intersects(shown)) {
            context.drawImage(*contents, place);
        }
    }
    if (inside) {
        // Keeps the clip to the bounds, and any state the layer's own drawing sets, away from the
        // sublayers and the border.
        gfx::Context::StateGuard own(context);
        context.clipToRect(bounds);
        layer.drawInContext(context);
    }
    layer.needsDisplay_ = false;
    // Sublayers in rising z position, then in order, on a stack shared down the tree: the sublayers of one layer
    // nearly always share one z position, and a list sorted for each layer cost two allocations apiece.
    const size_t begin = order_.size();
    for (const auto& sub : layer.sublayers()) {
        order_.push_back(sub.get());
    }
    const size_t end = order_.size();
    const auto byZ = [](const Layer* a, const Layer* b) { return a->zPosition() < b->zPosition(); };
    // The check avoids a sort, which may allocate, in the usual case. The sort must be stable to
    // keep equal z positions in sublayer order: z values 0, 1, 0 draw as first, third, second.
    if (!std::is_sorted(order_.begin() + std::ptrdiff_t(begin), order_.end(), byZ)) {
        std::stable_sort(order_.begin() + std::ptrdiff_t(begin), order_.end(), byZ);
    }
    // What an opaque sublayer hides is not drawn: a slide show keeps its earlier pictures under the one shown.
    for (size_t i = firstShown(begin, end, context); i < end; ++i) {
        // Goes by index because the nested drawBody pushes onto order_ and may reallocate it,
        // which would invalidate iterators. Each nested call cuts the stack back to its own start,
        // so the entries below `end` stay in place.
        render(*order_[i], context);
    }
    order_.resize(begin);
    if (inside && values.borderWidth > 0 && values.borderColor.a() > 0) {
        const double w = values.borderWidth;
        // A stroke is centred on its path, so the path moves in by half the width to keep the
        // border inside the bounds: width 4 insets it by 2, and a radius of 10 becomes 8.
        const gfx::Rect edge = bounds.insetBy(w / 2, w / 2);
        context.setStrokeColor(values.borderColor);
        context.setLineWidth(w);
        context.beginPath();
        if (radius > 0) {
            context.addRoundedRect(edge, std::max(0.0, radius - w / 2));
        } else {
            context.addRect(edge);
        }
        context.strokePath();
    }
}

void LayerRenderer::drawPathShadow(const gfx::Rect& outline, const LayerProperties& values, gfx::Context& context) {
    const gfx::Size offset = values.shadowOffset;
    // Room for the blur on each side plus a small margin: radius 4 gives 10. An outline of 100 by
    // 50 at the origin with offset (0, 3) then has the box (-10, -10, 120, 73).
    const double pad = values.shadowRadius * 2 + 2;
    const gfx::Rect box =
        outline.unionWith(outline.offsetBy(offset.width, offset.height)).insetBy(-pad, -pad).integral();
    // The outline is filled in a left half that is cut away; its shadow, thrown right by the same distance,
    // lands in the right half, which is what shows.
    const double away = box.width();
    const double scale = deviceScale(context);
    auto shadowContext = gfx::Context::createImage({2 * away, box.height()}, false, scale);
    if (!shadowContext) {
        return;
    }
    // Puts the left edge of the box at the start of the right half. With that box, the outline is
    // filled at x = 10 and its shadow lands at x = 130, which is 10 into the right half.
    shadowContext->translate(away - box.x(), -box.y());
    const gfx::Color& c = values.shadowColor;
    shadowContext->setShadow({offset.width + away, offset.height}, values.shadowRadius,
                             c.withAlpha(c.a() * values.shadowOpacity));
    // An opaque fill, so the shadow's strength comes from the shadow colour alone. The black
    // itself is cropped off with the left half.
    shadowContext->setFillColor(gfx::Color::blackColor());
    shadowContext->fillRect(outline.offsetBy(-away, 0));
    const auto wide = shadowContext->takeImage();
    // Cropping works in pixels, not units: 120 units at scale 2 means starting at pixel 240 and
    // taking 240.
    const auto picture =
        wide
            ? wide->cropped({std::round(away * scale), 0, std::round(away * scale), double(wide->pixelHeight())}, scale)
            : nullptr;
    if (picture) {
        // This picture is drawn outside the layer's own group, so the layer's opacity has to be
        // applied here.
        context.drawImage(*picture, box, gfx::BlendMode::Normal, values.opacity);
    }
}

// Calls drawBody directly and not draw: drawTransition asks for this image, so going through
// composite would enter the same transition again without end. Transitions of sublayers still
// show, as those pass through render.
gfx::ImagePtr LayerRenderer::bodyImage(Layer& layer, double scale) {
    std::optional<LayerProperties> animated;
    const LayerProperties& values = valuesOf(layer, animated);
    auto context = gfx::Context::createImage(values.bounds.size, false, scale);
    if (!context) {
        return nullptr;
    }
    context->translate(-values.bounds.x(), -values.bounds.y());
    context->clipToRect(values.bounds);
    drawBody(layer, values, *context);
    return context->takeImage();
}

namespace {

// Per-pixel mix of two pictures of the same size: what a cross-dissolve shows at `t`.
gfx::ImagePtr dissolve(const gfx::Image& from, const gfx::Image& to, double t) {
    const auto a = from.bitmap();
    const auto b = to.bitmap();
    if (a->width() != b->width() || a->height() != b->height()) {
        return nullptr;
    }
    auto out = gfx::Bitmap::create(a->width(), a->height());
    if (!out) {
        return nullptr;
    }
    // The weights are in 256ths and add up to 256, so equal pixels stay unchanged and no channel
    // can spill into the next. At t = 0.25 they are 192 and 64, and channels 200 and 100 mix to
    // (38400 + 6400) >> 8 = 175.
    const uint32_t wb = uint32_t(std::lround(std::clamp(t, 0.0, 1.0) * 256)), wa = 256 - wb;
    const size_t count = size_t(a->width()) * size_t(a->height());
    const uint32_t* pa = a->pixels();
    const uint32_t* pb = b->pixels();
    uint32_t* po = out->pixels();
    for (size_t i = 0; i < count; ++i) {
        uint32_t mixed = 0;
        for (int s = 0; s < 32; s += 8) {
            mixed |= ((((pa[i] >> s) & 0xff) * wa + ((pb[i] >> s) & 0xff) * wb) >> 8) << s;
        }
        po[i] = mixed;
    }
    return gfx::Image::create(out, to.scale());
}

} // namespace

// A result of true means the transition has taken the place of the body, while false tells the
// caller to call drawBody itself.
bool LayerRenderer::drawTransition(Layer& layer, const LayerProperties& values, gfx::Context& context) {
    if (values_ != Values::Presentation) {
        return false;
    }
    const TransitionAnimation* transition = nullptr;
    double progress = 0;
    for (const auto& r : layer.animations_) {
        const auto* t = dynamic_cast<const TransitionAnimation*>(r.animation.get());
        if (!t || !t->before()) {
            continue;
        }
        // No value means the transition isn't active at this time. If several are active, the last
        // in the list wins.
        if (const auto time = t->simpleTime(time_ - r.begin)) {
            transition = t;
            progress = t->progress(*time);
        }
    }
    if (!transition) {
        return false;
    }
    const gfx::ImagePtr& before = transition->before();
    // Uses the earlier picture's scale so that the pixel sizes agree when the bounds haven't
    // changed, which dissolve depends on.
    const gfx::ImagePtr after = bodyImage(layer, before->scale());
    if (!after) {
        return false;
    }
    const gfx::Rect bounds = values.bounds;
    const double w = bounds.width(), h = bounds.height();
    gfx::Context::StateGuard guard(context);
    // The moving pictures start or end outside the bounds and must not show there.
    context.clipToRect(bounds);
    // The offset of the new content (it comes in from the subtype's side) at progress p.
    auto entry = [&](double p) -> gfx::Point {
        // For a width of 320 coming from the right, progress 0.25 gives x = 240 and progress 1
        // gives 0.
        switch (transition->subtype()) {
        case TransitionSubtype::FromRight:
            return {w * (1 - p), 0};
        case TransitionSubtype::FromLeft:
            return {-w * (1 - p), 0};
        case TransitionSubtype::FromTop:
            return {0, -h * (1 - p)};
        case TransitionSubtype::FromBottom:
            return {0, h * (1 - p)};
        }
        return {};
    };
    auto place = [&](const gfx::Image& image, gfx::Point offset) {
        context.drawImage(image, bounds.offsetBy(offset.x, offset.y));
    };
    switch (transition->type()) {
    case TransitionType::Fade:
        if (auto mixed = dissolve(*before, *after, progress)) {
            place(*mixed, {});
        }
        break;
    case TransitionType::MoveIn:
        place(*before, {});
        place(*after, entry(progress));
        break;
    case TransitionType::Reveal: {
        // Running entry backwards gives 0 at the start and a full width or height at the end.
        // Negated below, it moves the old picture out on the side opposite the subtype.
        const gfx::Point out = entry(1 - progress);
        place(*after, {});
        place(*before, {-out.x, -out.y});
        break;
    }
    case TransitionType::Push: {
        // Both pictures stay edge to edge: with width 320, from the right at progress 0.25, the
        // old one sits at -80 and ends at 240, just where the new one begins.
        const gfx::Point in = entry(progress);
        const gfx::Point out = entry(1 - progress);
        place(*before, {-out.x, -out.y});
        place(*after, in);
        break;
    }
    case TransitionType::FlipFromLeft:
    case TransitionType::FlipFromRight: {
        // Seen from the front the turning picture narrows to its middle line, then the back widens.
        const bool firstHalf = progress < 0.5;
        // For a width of 200, progress 0.25 gives 100, centred with 50 free on each side. At 0.5
        // it reaches 0 and nothing is drawn.
        const double width = w * std::fabs(1 - 2 * progress);
        if (width > 0) {
            context.drawImage(firstHalf ? *before : *after, {bounds.x() + (w - width) / 2, bounds.y(), width, h});
        }
        break;
    }
    }
    return true;
}

gfx::Rect LayerRenderer::extent(const Layer& layer, const LayerProperties& values) const {
    gfx::Rect box = values.bounds;
    if (layer.masksToBounds()) {
        return box;
    }
    for (const auto& sub : layer.sublayers()) {
        if (sub->isHidden()) {
            continue;
        }
        std::optional<LayerProperties> animated;
        const LayerProperties& subValues = valuesOf(*sub, animated);
        // The recursive result is in the sublayer's own space, so it is transformed before joining
        // this box. composite sizes its offscreen picture from the total.
        box = box.unionWith(subValues.toSuperlayer().apply(extent(*sub, subValues)));
    }
    return box;
}

gfx::Rect LayerRenderer::gravityRect(ContentsGravity gravity, gfx::Size size, const gfx::Rect& bounds) {
    const double w = size.width, h = size.height;
    const double bx = bounds.x(), by = bounds.y(), bw = bounds.width(), bh = bounds.height();
    switch (gravity) {
    case ContentsGravity::Resize:
        return bounds;
    case ContentsGravity::ResizeAspect:
    case ContentsGravity::ResizeAspectFill: {
        // Guards the divisions below against a picture without width or height.
        if (w <= 0 || h <= 0) {
            return bounds;
        }
        const double sx = bw / w, sy = bh / h;
        // The smaller factor fits the picture inside and the larger one fills the bounds. A 200 by
        // 100 picture in 100 by 100 has factors 0.5 and 1: fitted it is 100 by 50 at y = 25,
        // filling it is 200 by 100 at x = -50, past both sides.
        const double s = gravity == ContentsGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        const double rw = w * s, rh = h * s;
        return {bx + (bw - rw) / 2, by + (bh - rh) / 2, rw, rh};
    }
    case ContentsGravity::Center:
        // The remaining gravities keep the size, so a picture larger than the bounds runs past
        // them.
        return {bx + (bw - w) / 2, by + (bh - h) / 2, w, h};
    case ContentsGravity::Top:
        return {bx + (bw - w) / 2, by, w, h};
    case ContentsGravity::Bottom:
        // y grows downward: a height of 30 in bounds 100 high starts 70 below the top.
        return {bx + (bw - w) / 2, by + bh - h, w, h};
    case ContentsGravity::Left:
        return {bx, by + (bh - h) / 2, w, h};
    case ContentsGravity::Right:
        return {bx + bw - w, by + (bh - h) / 2, w, h};
    case ContentsGravity::TopLeft:
        return {bx, by, w, h};
    case ContentsGravity::TopRight:
        return {bx + bw - w, by, w, h};
    case ContentsGravity::BottomLeft:
        return {bx, by + bh - h, w, h};
    case ContentsGravity::BottomRight:
        return {bx + bw - w, by + bh - h, w, h};
    }
    return bounds;
}

} // namespace ui
