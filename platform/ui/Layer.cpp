/*
 * Keeps a tree of layers, sets their model values and runs animations over them. Setters for
 * animatable properties go through changeAnimatable, which may turn the change into a
 * BasicAnimation and hand it to addAnimation. Running entries sit in animations_ while the
 * scheduler, knowing them by id, calls back into animationStarted and animationEnded;
 * presentationAt lays them over model_ on demand and leaves the model untouched. Tree edits meet
 * in detachFromSuperlayer and insertSublayer, which keep the parent's strong list and the child's
 * weak back pointer in step.
 */
#include "platform/ui/Layer.h"

#include "platform/base/MainThread.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/AnimationScheduler.h"
#include "platform/ui/BasicAnimation.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/Transaction.h"
#include "platform/ui/TransitionAnimation.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <atomic>

namespace ui {

namespace {

// Ids start at 1, so the 0 a fresh Running entry holds never names a tracked animation. The
// counter has no lock because animations are added on the main thread only.
std::uint64_t nextAnimationId() {
    static std::uint64_t next = 0;
    return ++next;
}

} // namespace

// The steps apply left to right: the anchor moves to the origin, the transform acts around it,
// then the anchor lands on position. With bounds 0, 0, 100 x 50, anchor 0.5, 0.5, no transform and
// position 60, 45, the anchor is 50, 25 and the corner 0, 0 comes out at 10, 20.
gfx::AffineTransform LayerProperties::toSuperlayer() const {
    const gfx::Point anchor(bounds.x() + anchorPoint.x * bounds.width(), bounds.y() + anchorPoint.y * bounds.height());
    return gfx::AffineTransform::makeTranslation(-anchor.x, -anchor.y)
        .concat(transform)
        .concat(gfx::AffineTransform::makeTranslation(position.x, position.y));
}

gfx::Rect LayerProperties::frame() const {
    // Without a transform the bounds' origin cancels out, so position, anchor and size suffice:
    // position 60, 45 with size 100 x 50 and a centred anchor gives 10, 20, 100 x 50.
    if (transform.isIdentity()) {
        return {position.x - anchorPoint.x * bounds.width(), position.y - anchorPoint.y * bounds.height(),
                bounds.width(), bounds.height()};
    }
    return toSuperlayer().apply(gfx::Rect({bounds.origin, bounds.size}));
}

LayerPtr Layer::create() {
    return std::make_shared<Layer>();
}

Layer::Layer() = default;

Layer::~Layer() {
    // Whatever still runs stops now; its callbacks go out from the run loop.
    std::vector<Running> running;
    // Emptied before stopping, so the entries are already out of the layer when their stops are
    // posted.
    running.swap(animations_);
    stopRunning(std::move(running));
    // Sublayers may outlive this layer through other owners; they are left as roots without a
    // superlayer.
    for (const auto& sub : sublayers_) {
        sub->superlayer_.reset();
    }
}

// The old value has to be read before `set` runs and the new one after it, so the setter passes
// its assignment as a function. When the conditions for animating fail, `from` stays empty and the
// model simply changes.
void Layer::changeAnimatable(std::string_view keyPath, const std::function<void()>& set) {
    noteChange();
    std::optional<AnimatableValue> from;
    if (!view_ && committed_ && !superlayer_.expired() && !Transaction::disableActions()) {
        // Starting from the shown value avoids a jump when a change interrupts another: if a fade
        // from 1 to 0 shows 0.4 and opacity is set to 1, the new animation runs from 0.4 to 1.
        from = PropertyAnimation::valueForKeyPath(presentation(), keyPath);
    }
    set();
    if (!from) {
        return;
    }
    // Read back from the model, not from the caller's argument, because setters may clamp: opacity
    // 1.5 animates towards 1.
    const auto to = PropertyAnimation::valueForKeyPath(model_, keyPath);
    if (!to || *to == *from) {
        return;
    }
    auto animation = BasicAnimation::create(std::string(keyPath));
    animation->setFromValue(*from);
    animation->setToValue(*to);
    animation->setDuration(Transaction::animationDuration());
    animation->setTimingFunction(Transaction::animationTimingFunction());
    if (auto stopped = Transaction::trackImplicitAnimation()) {
        animation->setDidStop(std::move(stopped));
    }
    // The key path doubles as the key, so a newer implicit animation replaces the one still
    // running on the same property.
    addAnimation(animation, std::string(keyPath));
}

void Layer::setPosition(gfx::Point p) {
    changeAnimatable("position", [&] { model_.position = p; });
}

void Layer::setBounds(const gfx::Rect& r) {
    const gfx::Rect old = model_.bounds;
    if (old == r) {
        return;
    }
    changeAnimatable("bounds", [&] { model_.bounds = r; });
    // The view hears of the change only once the model holds the new bounds, and gets the old ones
    // to compare. A plain layer asks for a redraw only when the size differs; moving the bounds'
    // origin alone does not.
    if (view_) {
        view_->layerBoundsDidChange(old);
    } else if (old.size != r.size) {
        needsDisplay_ = true;
    }
}

void Layer::setAnchorPoint(gfx::Point p) {
    changeAnimatable("anchorPoint", [&] { model_.anchorPoint = p; });
}

void Layer::setTransform(const gfx::AffineTransform& t) {
    changeAnimatable("transform", [&] { model_.transform = t; });
}

// Keeps the bounds' origin and derives position from the anchor: frame 10, 20, 100 x 50 with a
// centred anchor gives position 60, 45. On a plain layer, size and position may each start an
// implicit animation of their own.
void Layer::setFrame(const gfx::Rect& frame) {
    const gfx::Rect f = frame.standardized();
    setBounds({model_.bounds.origin, f.size});
    setPosition({f.x() + model_.anchorPoint.x * f.width(), f.y() + model_.anchorPoint.y * f.height()});
}

// zPosition is not part of LayerProperties, so no animation can carry it and the change shows at
// once. The same holds for hidden, masking, the shadow path, contents, gravity and opaque.
void Layer::setZPosition(double z) {
    noteChange();
    zPosition_ = z;
}

void Layer::setOpacity(double opacity) {
    changeAnimatable("opacity", [&] { model_.opacity = std::clamp(opacity, 0.0, 1.0); });
}

void Layer::setHidden(bool hidden) {
    noteChange();
    hidden_ = hidden;
}

void Layer::setBackgroundColor(std::optional<gfx::Color> color) {
    noteChange();
    if (color && color->isPattern()) {
        model_.backgroundColor = std::move(color); // patterns do not mix
        return;
    }
    changeAnimatable("backgroundColor", [&] { model_.backgroundColor = std::move(color); });
}

void Layer::setCornerRadius(double radius) {
    changeAnimatable("cornerRadius", [&] { model_.cornerRadius = std::max(0.0, radius); });
}

void Layer::setMasksToBounds(bool masks) {
    noteChange();
    masksToBounds_ = masks;
}

void Layer::setBorderWidth(double width) {
    changeAnimatable("borderWidth", [&] { model_.borderWidth = std::max(0.0, width); });
}

void Layer::setBorderColor(const gfx::Color& color) {
    changeAnimatable("borderColor", [&] { model_.borderColor = color; });
}

void Layer::setShadowColor(const gfx::Color& color) {
    changeAnimatable("shadowColor", [&] { model_.shadowColor = color; });
}

void Layer::setShadowOpacity(double opacity) {
    changeAnimatable("shadowOpacity", [&] { model_.shadowOpacity = std::clamp(opacity, 0.0, 1.0); });
}

void Layer::setShadowOffset(gfx::Size offset) {
    changeAnimatable("shadowOffset", [&] { model_.shadowOffset = offset; });
}

void Layer::setShadowRadius(double radius) {
    changeAnimatable("shadowRadius", [&] { model_.shadowRadius = std::max(0.0, radius); });
}

void Layer::setShadowPathRect(std::optional<gfx::Rect> rect) {
    noteChange();
    shadowPath_ = rect;
}

void Layer::setContents(gfx::ImagePtr image) {
    noteChange();
    contents_ = std::move(image);
}

void Layer::setContentsGravity(ContentsGravity gravity) {
    noteChange();
    gravity_ = gravity;
}

void Layer::setOpaque(bool opaque) {
    noteChange();
    opaque_ = opaque;
}

void Layer::setMask(LayerPtr mask) {
    noteChange();
    if (mask && mask.get() == this) {
        return;
    }
    // A mask is held by mask_ alone, not by a place in a tree, so it leaves its old superlayer
    // first. Passing null clears the mask.
    if (mask) {
        mask->removeFromSuperlayer();
    }
    mask_ = std::move(mask);
}

// --- Tree

void Layer::detachFromSuperlayer() {
    noteChange();
    if (auto super = superlayer_.lock()) {
        auto& siblings = super->sublayers_;
        const auto it =
            std::find_if(siblings.begin(), siblings.end(), [this](const LayerPtr& l) { return l.get() == this; });
        if (it != siblings.end()) {
            siblings.erase(it);
        }
    }
    // Runs after the parent has dropped its strong pointer, so the caller must hold one of its own
    // for this layer to be still alive here.
    superlayer_.reset();
}

void Layer::addSublayer(const LayerPtr& layer) {
    insertSublayer(layer, SIZE_MAX);
}

void Layer::insertSublayer(const LayerPtr& layer, size_t index) {
    noteChange();
    base::assertMainThread();
    if (!layer || layer.get() == this) {
        return;
    }
    // A layer cannot go below itself.
    for (auto up = superlayer_.lock(); up; up = up->superlayer_.lock()) {
        if (up == layer) {
            return;
        }
    }
    // `layer` may refer to an element of the very list that detaching erases from; this copy keeps
    // both the pointer and the layer valid.
    const LayerPtr keep = layer;
    keep->detachFromSuperlayer();
    // Clamped after detaching, since the layer may have been a child here already. Moving the
    // first of three children to index 3 leaves two, so the index becomes 2, the end.
    index = std::min(index, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + std::ptrdiff_t(index), keep);
    keep->superlayer_ = weak_from_this();
    // A view's layer skips this because changeAnimatable never animates it. The posted block holds
    // the layer weakly, so waiting for the next turn does not keep a dropped layer alive.
    if (!keep->committed_ && !keep->view_) {
        // What is set up in this turn shows at once; later changes animate.
        base::RunLoop::main().post(
            [weak = std::weak_ptr<Layer>(keep)] {
                if (auto layer = weak.lock()) {
                    layer->committed_ = true;
                }
            },
            base::RunLoopMode::Common);
    }
}

void Layer::insertSublayerBelow(const LayerPtr& layer, const LayerPtr& sibling) {
    if (!layer || layer == sibling) {
        return;
    }
    const LayerPtr keep = layer;
    // Detaching comes before the search so that the index fits the shortened list. In A, B, C,
    // moving A below C leaves B, C with C at 1, which gives B, A, C; an index taken earlier would
    // be 2 and put A last. An unknown sibling sends the layer to the back, index 0.
    keep->detachFromSuperlayer();
    const auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    insertSublayer(keep, it == sublayers_.end() ? 0 : size_t(it - sublayers_.begin()));
}

void Layer::insertSublayerAbove(const LayerPtr& layer, const LayerPtr& sibling) {
    if (!layer || layer == sibling) {
        return;
    }
    const LayerPtr keep = layer;
    keep->detachFromSuperlayer();
    const auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
    // One past the sibling draws the layer after it; an unknown sibling puts the layer at the end,
    // in front.
    insertSublayer(keep, it == sublayers_.end() ? sublayers_.size() : size_t(it - sublayers_.begin()) + 1);
}

void Layer::replaceSublayer(const LayerPtr& old, const LayerPtr& replacement) {
    const auto it = std::find(sublayers_.begin(), sublayers_.end(), old);
    if (it == sublayers_.end() || !replacement) {
        return;
    }
    const size_t index = size_t(it - sublayers_.begin());
    const LayerPtr keep = old;
    keep->detachFromSuperlayer();
    insertSublayer(replacement, index);
}

void Layer::removeFromSuperlayer() {
    base::assertMainThread();
    detachFromSuperlayer();
}

// --- Drawing

void Layer::drawInContext(gfx::Context& context) {
    if (view_) {
        view_->drawRect(context, model_.bounds);
    }
}

void Layer::setNeedsDisplay() {
    noteChange();
    needsDisplay_ = true;
}

void Layer::renderInContext(gfx::Context& context) {
    // Uses model values, so running animations do not show in the result.
    LayerRenderer(LayerRenderer::Values::Model).renderContent(*this, context);
}

// --- Animations

void Layer::addAnimation(const AnimationPtr& animation, const std::string& key) {
    noteChange();
    base::assertMainThread();
    if (!animation) {
        return;
    }
    // Replacing happens before the new entry exists, otherwise it would be removed along with the
    // old one. Keyless animations skip this and pile up side by side.
    if (!key.empty()) {
        removeAnimation(key);
    }
    Running entry;
    entry.key = key;
    entry.animation = animation->copy();
    // A transition needs the look from before the change. It is captured here, ahead of adding the
    // entry, so the transition does not appear in its own starting image; one that already has an
    // image keeps it.
    if (auto* transition = dynamic_cast<TransitionAnimation*>(entry.animation.get());
        transition && !transition->before()) {
        transition->setBefore(
            LayerRenderer(LayerRenderer::Values::Presentation).bodyImage(*this, gfx::Screen::scale()));
    }
    const double now = Animation::currentMediaTime();
    // A positive beginTime is taken as absolute media time, anything else means now. Beginning at
    // 10 with an active duration of 0.3, the scheduler is told an end of 10.3.
    entry.begin = animation->beginTime() > 0 ? animation->beginTime() : now;
    entry.id = nextAnimationId();
    const double end = entry.begin + entry.animation->activeDuration();
    animations_.push_back(entry);
    AnimationScheduler::sharedInstance().track(weak_from_this(), entry.id, entry.begin, end,
                                               entry.animation->preferredFramesPerSecond());
}

// An empty key matches the keyless entries and removes them together.
void Layer::removeAnimation(const std::string& key) {
    noteChange();
    std::vector<Running> removed;
    std::erase_if(animations_, [&](Running& r) {
        if (r.key != key) {
            return false;
        }
        removed.push_back(std::move(r));
        return true;
    });
    stopRunning(std::move(removed));
}

void Layer::removeAllAnimations() {
    noteChange();
    std::vector<Running> removed;
    removed.swap(animations_);
    stopRunning(std::move(removed));
}

void Layer::stopRunning(std::vector<Running> removed) {
    for (auto& r : removed) {
        AnimationScheduler::sharedInstance().untrack(r.id);
        // An entry that ended but was kept after completion has had its finished stop; a second
        // one with false would contradict it.
        if (r.ended) {
            continue; // its stop already went out
        }
        AnimationScheduler::postStop([animation = r.animation] { animation->notifyStop(false); });
    }
}

AnimationPtr Layer::animationForKey(const std::string& key) const {
    if (key.empty()) {
        return nullptr;
    }
    for (const auto& r : animations_) {
        if (r.key == key) {
            return r.animation;
        }
    }
    return nullptr;
}

std::vector<std::string> Layer::animationKeys() const {
    std::vector<std::string> keys;
    for (const auto& r : animations_) {
        if (!r.key.empty()) {
            keys.push_back(r.key);
        }
    }
    return keys;
}

bool Layer::isBlockingInteraction() const {
    if (animations_.empty()) {
        return false;
    }
    const double now = Animation::currentMediaTime();
    for (const auto& r : animations_) {
        // The clock is checked besides the flag, as the end may have passed before the scheduler
        // reports it. An animation whose begin still lies ahead already blocks.
        if (r.animation->blocksInteraction_ && !r.ended && now < r.begin + r.animation->activeDuration()) {
            return true;
        }
    }
    return false;
}

void Layer::animationStarted(std::uint64_t id) {
    for (const auto& r : animations_) {
        if (r.id == id) {
            r.animation->notifyStart();
            // Leaves at once, because the start callback may have added or removed animations and
            // so invalidated the loop.
            return;
        }
    }
}

// An unknown id means the animation was removed meanwhile and its stop already posted, so nothing
// happens.
void Layer::animationEnded(std::uint64_t id) {
    const auto it = std::find_if(animations_.begin(), animations_.end(), [id](const Running& r) { return r.id == id; });
    if (it == animations_.end()) {
        return;
    }
    it->ended = true;
    // Held separately because erasing the entry invalidates `it`, and the posted stop still needs
    // the animation.
    const AnimationPtr animation = it->animation;
    if (animation->isRemovedOnCompletion()) {
        animations_.erase(it);
    }
    AnimationScheduler::postStop([animation] { animation->notifyStop(true); });
}

// --- Values

LayerProperties Layer::presentation() const {
    return presentationAt(Animation::currentMediaTime());
}

// Entries apply in the order they were added, each working on what the earlier ones left, with the
// plain model also at hand. One that yields no time for this moment contributes nothing.
LayerProperties Layer::presentationAt(double mediaTime) const {
    LayerProperties shown = model_;
    for (const auto& r : animations_) {
        if (const auto t = r.animation->simpleTime(mediaTime - r.begin)) {
            r.animation->apply(*t, shown, model_);
        }
    }
    return shown;
}

// --- Coordinates

gfx::AffineTransform Layer::toAncestor(const Layer* ancestor) const {
    gfx::AffineTransform t;
    const Layer* layer = this;
    std::shared_ptr<Layer> holder;
    while (layer && layer != ancestor) {
        t = t.concat(layer->model_.toSuperlayer());
        // Keeps the locked superlayer alive while the raw pointer walks through it.
        holder = layer->superlayer_.lock();
        layer = holder.get();
    }
    return t;
}

// Goes through the space outside the root layer; with no target the point stays in that space.
gfx::Point Layer::convertPoint(gfx::Point p, const Layer* to) const {
    const gfx::Point screen = toAncestor(nullptr).apply(p);
    return to ? to->toAncestor(nullptr).inverted().apply(screen) : screen;
}

gfx::Rect Layer::convertRect(const gfx::Rect& r, const Layer* to) const {
    gfx::AffineTransform t = toAncestor(nullptr);
    if (to) {
        // Both ways are joined before the rectangle is mapped once. Mapping twice would take a
        // bounding box of a bounding box: between two layers turned by 45 degrees, a 10 x 10
        // square would grow to about 14 and then to 20.
        t = t.concat(to->toAncestor(nullptr).inverted());
    }
    return t.apply(r);
}

bool Layer::containsPoint(gfx::Point p) const {
    return model_.bounds.contains(p);
}

} // namespace ui
