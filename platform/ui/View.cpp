/*
 * Keeps a tree of views and a matching tree of layers in step: geometry and look are read from and
 * written to each view's layer, while order, ownership, layout marks and responder links live in
 * the view. Setters of animatable properties capture the old value, write the layer, then record
 * the change for an open animation block. A move to another superview runs the will-hooks, relinks
 * view and layer together, then runs the did-hooks and asks for layout. Layout marks climb to the
 * root through superview_, and layoutIfNeeded follows them down, repeating while a shared counter
 * moves.
 */
#include "platform/ui/View.h"

#include "platform/base/MainThread.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/PropertyAnimation.h"
#include "platform/ui/ViewAnimationGroup.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

// Every setNeedsLayout counts up, so that a layout pass can tell whether it has to run again.
std::uint64_t& layoutGeneration() {
    // One counter serves all views, so a request made anywhere, even in another window, sends a
    // running layout round once more. That extra pass is short, as unmarked subtrees are skipped.
    static std::uint64_t generation = 0;
    return generation;
}

// Redraw maps to plain stretching because its real effect comes from layerBoundsDidChange, which
// asks for a new drawing when the size changes.
ContentsGravity gravityFor(ContentMode mode) {
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return ContentsGravity::Resize;
    case ContentMode::ScaleAspectFit:
        return ContentsGravity::ResizeAspect;
    case ContentMode::ScaleAspectFill:
        return ContentsGravity::ResizeAspectFill;
    case ContentMode::Center:
        return ContentsGravity::Center;
    case ContentMode::Top:
        return ContentsGravity::Top;
    case ContentMode::Bottom:
        return ContentsGravity::Bottom;
    case ContentMode::Left:
        return ContentsGravity::Left;
    case ContentMode::Right:
        return ContentsGravity::Right;
    case ContentMode::TopLeft:
        return ContentsGravity::TopLeft;
    case ContentMode::TopRight:
        return ContentsGravity::TopRight;
    case ContentMode::BottomLeft:
        return ContentsGravity::BottomLeft;
    case ContentMode::BottomRight:
        return ContentsGravity::BottomRight;
    }
    // Reached only by a value outside the enum, such as a cast integer.
    return ContentsGravity::Resize;
}

// Splits `delta` over the flexible parts in proportion to their sizes (evenly when they are all zero).
void distribute(double delta, bool flex[3], double part[3]) {
    int count = 0;
    double total = 0;
    for (int i = 0; i < 3; ++i) {
        if (flex[i]) {
            ++count;
            total += std::max(0.0, part[i]);
        }
    }
    // Nothing may stretch, so the parts stay as they are and the delta is not shared out.
    if (count == 0) {
        return;
    }
    // A delta of 30 over flexible parts of 100 and 50 adds 20 and 10. A negative part weighs
    // nothing: with -10 and 50 flexible, the 50 takes the whole delta. The even split also avoids
    // dividing by a zero total.
    for (int i = 0; i < 3; ++i) {
        if (flex[i]) {
            part[i] += total > 0 ? delta * std::max(0.0, part[i]) / total : delta / count;
        }
    }
}

// Sets one animatable property of a view's layer, reporting the change to an open animation block.
template <class T, class Setter> void animatedSet(Layer& layer, std::string_view keyPath, const T& value, Setter set) {
    // Has to be read before the write, which replaces the old value. An empty result means nothing
    // is recorded.
    const std::optional<AnimatableValue> from = ViewAnimationGroup::captureFrom(layer, keyPath);
    set(layer, value);
    if (from) {
        // The end value is read back from the model instead of taken from `value`, so the record
        // holds what the layer really stored.
        if (auto to = PropertyAnimation::valueForKeyPath(layer.model(), keyPath)) {
            ViewAnimationGroup::record(layer, keyPath, *from, *to);
        }
    }
}

} // namespace

ViewPtr View::create(const gfx::Rect& frame) {
    return std::make_shared<View>(frame);
}

View::View(const gfx::Rect& frame) : View(frame, Layer::create()) {}

// A null layer is replaced by a plain one, because the rest of the class dereferences layer_
// without checking it.
View::View(const gfx::Rect& frame, LayerPtr layer) : layer_(layer ? std::move(layer) : Layer::create()) {
    layer_->view_ = this;
    layer_->setOpaque(true);
    const gfx::Rect f = frame.standardized();
    // Written straight into the model, so no change is recorded even when a view is made inside an
    // animation block. Position is the middle of the frame: (10, 20, 100, 40) gives bounds of 100
    // by 40 and position (60, 40).
    layer_->model_.bounds = {0, 0, f.width(), f.height()};
    layer_->model_.position = {f.x() + f.width() / 2, f.y() + f.height() / 2};
}

View::~View() {
    // The layer may outlive the view (someone kept it): it must not call back.
    layer_->view_ = nullptr;
    // Subviews may have other owners and outlive this view, so their raw back pointers must not be
    // left dangling.
    for (const auto& sub : subviews_) {
        sub->superview_ = nullptr;
    }
}

// --- Geometry

gfx::Rect View::frame() const {
    return layer_->frame();
}

void View::setFrame(const gfx::Rect& frame) {
    base::assertMainThread();
    const gfx::Rect f = frame.standardized();
    const gfx::Rect bounds = layer_->bounds();
    const gfx::Point anchor = layer_->anchorPoint();
    // Only the size goes into the bounds; their origin is the offset of the view's own coordinates
    // and stays. The centre depends on the anchor: for frame (10, 20, 100, 40) it is (60, 40) with
    // the anchor at (0.5, 0.5), but (10, 20) at (0, 0). An animation block therefore sees a bounds
    // change and a position change, not a frame change.
    setBounds({bounds.origin, f.size});
    setCenter({f.x() + anchor.x * f.width(), f.y() + anchor.y * f.height()});
}

gfx::Rect View::bounds() const {
    return layer_->bounds();
}

void View::setBounds(const gfx::Rect& bounds) {
    base::assertMainThread();
    animatedSet(*layer_, "bounds", bounds, [](Layer& l, const gfx::Rect& b) { l.setBounds(b); });
}

gfx::Point View::center() const {
    return layer_->position();
}

void View::setCenter(gfx::Point center) {
    base::assertMainThread();
    animatedSet(*layer_, "position", center, [](Layer& l, gfx::Point p) { l.setPosition(p); });
}

gfx::AffineTransform View::transform() const {
    return layer_->transform();
}

void View::setTransform(const gfx::AffineTransform& transform) {
    base::assertMainThread();
    animatedSet(*layer_, "transform", transform, [](Layer& l, const gfx::AffineTransform& t) { l.setTransform(t); });
}

double View::contentScaleFactor() const {
    return gfx::Screen::scale();
}

// --- Appearance

double View::alpha() const {
    return layer_->opacity();
}

void View::setAlpha(double alpha) {
    base::assertMainThread();
    animatedSet(*layer_, "opacity", alpha, [](Layer& l, double a) { l.setOpacity(a); });
}

bool View::isHidden() const {
    return layer_->isHidden();
}

void View::setHidden(bool hidden) {
    base::assertMainThread();
    if (hidden == layer_->isHidden()) {
        return;
    }
    // No change is recorded for an animation block here, unlike in setAlpha.
    layer_->setHidden(hidden);
}

bool View::isOpaque() const {
    return layer_->isOpaque();
}

void View::setOpaque(bool opaque) {
    layer_->setOpaque(opaque);
}

std::optional<gfx::Color> View::backgroundColor() const {
    return layer_->backgroundColor();
}

void View::setBackgroundColor(std::optional<gfx::Color> color) {
    base::assertMainThread();
    const std::optional<AnimatableValue> from = ViewAnimationGroup::captureFrom(*layer_, "backgroundColor");
    layer_->setBackgroundColor(color);
    // Clearing the colour leaves no end value to animate to, and a pattern is an image, not a
    // single colour; both reach the layer without a record. This extra condition is why
    // animatedSet is not used.
    if (from && color && !color->isPattern()) {
        ViewAnimationGroup::record(*layer_, "backgroundColor", *from, *color);
    }
}

bool View::clipsToBounds() const {
    return layer_->masksToBounds();
}

void View::setClipsToBounds(bool clips) {
    layer_->setMasksToBounds(clips);
}

void View::setContentMode(ContentMode mode) {
    contentMode_ = mode;
    layer_->setContentsGravity(gravityFor(mode));
}

// --- Identity

ViewPtr View::viewWithTag(int tag) {
    if (tag_ == tag) {
        return std::static_pointer_cast<View>(weak_from_this().lock());
    }
    for (const auto& sub : subviews_) {
        if (auto found = sub->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

// --- Tree

Window* View::windowRaw() const {
    const View* top = this;
    for (const View* up = superview_; up; up = up->superview_) {
        top = up;
    }
    // Only the topmost view can be the window, so the cast is tried once, at the root; a detached
    // tree gives nullptr. Called on a window, this answers the window itself.
    return dynamic_cast<Window*>(const_cast<View*>(top));
}

std::shared_ptr<Window> View::window() const {
    Window* w = windowRaw();
    // The lock gives null while nothing owns the window through a shared pointer, for instance in
    // its constructor, even though windowRaw finds it.
    return w ? std::static_pointer_cast<Window>(w->weak_from_this().lock()) : nullptr;
}

ViewPtr View::superview() const {
    return superview_ ? std::static_pointer_cast<View>(superview_->weak_from_this().lock()) : nullptr;
}

bool View::isDescendantOfView(const View* view) const {
    if (!view) {
        return false;
    }
    if (view == this) {
        return true;
    }
    for (const View* up = superview_; up; up = up->superview_) {
        if (up == view) {
            return true;
        }
    }
    return false;
}

// Screens that the client puts straight into a window (its own screen stack, its root container) hear that
// they appear and disappear from here. A screen with a parent hears it from its container, and a window's root
// controller from its window, so those are left alone. The transition calls skip what changes nothing: a
// screen whose presenter already began its appearance gets no second will-call, and then no did-call from
// here either.
void View::beginAppearanceForMove(Window* newWindow) {
    // Cleared first, so that a flag left by an earlier move cannot lead to a did-call for this
    // one.
    appearanceBegunByMove_ = false;
    auto controller = std::dynamic_pointer_cast<ViewController>(controller_.lock());
    // isViewLoaded is asked before view(), so view() is called only on a controller that already
    // has its view. The last test drops a controller that has since taken another view.
    if (!controller || controller->parentViewController() || !controller->isViewLoaded() ||
        controller->view().get() != this) {
        return;
    }
    // windowRaw() still answers the old window here, or null for a view that comes from outside
    // any; newWindow is null on the way out. Checking both recognises a window's root controller
    // in either direction.
    for (Window* window : {windowRaw(), newWindow}) {
        if (window && window->rootViewController() == controller) {
            return;
        }
    }
    // The state is compared before and after because the call may change nothing. Only a real
    // change leaves a did-call owed.
    const auto before = controller->appearanceState();
    controller->beginAppearanceTransition(newWindow != nullptr, false);
    appearanceBegunByMove_ = controller->appearanceState() != before;
}

void View::endAppearanceForMove() {
    if (!appearanceBegunByMove_) {
        return;
    }
    // Cleared before the call, so a nested move made from the controller's handler does not find
    // the old debt and pay it twice.
    appearanceBegunByMove_ = false;
    if (auto controller = std::dynamic_pointer_cast<ViewController>(controller_.lock())) {
        controller->endAppearanceTransition();
    }
}

void View::notifyWindowChange(Window* oldWindow, Window* newWindow, bool after) {
    // The halves mirror each other: before the move the controller hears first and then the view,
    // after it the view hears first and then the controller. In both, a view hears before its
    // subviews.
    if (after) {
        didMoveToWindow();
        endAppearanceForMove();
    } else {
        beginAppearanceForMove(newWindow);
        willMoveToWindow(newWindow);
    }
    const auto children = subviews_; // hooks may change the tree
    for (const auto& sub : children) {
        sub->notifyWindowChange(oldWindow, newWindow, after);
    }
}

void View::resignFirstResponderInSubtree() {
    forceResignFirstResponder();
    for (const auto& sub : subviews_) {
        sub->resignFirstResponderInSubtree();
    }
}

// Links view and layer only; hooks, window notices and layout requests are left to the callers.
// The view must already have a shared owner, since shared_from_this throws otherwise.
void View::attach(View* superview, size_t index) {
    // `this` is already detached; the superview owns it from here.
    auto self = std::static_pointer_cast<View>(shared_from_this());
    // Clamped here, at the last moment, because will-hooks may have changed the number of subviews
    // since the caller worked out the index.
    index = std::min(index, superview->subviews_.size());
    // The layer goes just below the layer of the subview it now precedes, so plain sublayers keep their place.
    if (index < superview->subviews_.size()) {
        superview->layer_->insertSublayerBelow(layer_, superview->subviews_[index]->layer_);
    } else {
        superview->layer_->addSublayer(layer_);
    }
    superview->subviews_.insert(superview->subviews_.begin() + std::ptrdiff_t(index), self);
    superview_ = superview;
    // Marks made while the view was detached stopped at the top of its own subtree. They are
    // carried up now, or a layout pass from above would never reach it.
    if (layoutBelow_) {
        superview->noteLayoutBelow();
    }
}

// The caller must hold a reference of its own: erasing drops the superview's, which may be the
// last, and `this` is used after that.
void View::detach() {
    if (View* super = superview_) {
        auto& siblings = super->subviews_;
        const auto it =
            std::find_if(siblings.begin(), siblings.end(), [this](const ViewPtr& v) { return v.get() == this; });
        if (it != siblings.end()) {
            siblings.erase(it);
        }
    }
    layer_->removeFromSuperlayer();
    superview_ = nullptr;
}

void View::insertSubview(const ViewPtr& view, size_t index) {
    base::assertMainThread();
    if (!view || view.get() == this || isDescendantOfView(view.get()) || view->weak_from_this().expired()) {
        return; // no cycles, and only shared views can be subviews
    }
    // Keeps the view alive through detach, when the old superview lets go of it.
    const ViewPtr keep = view;
    View* const oldSuper = view->superview_;
    if (oldSuper == this) {
        // A move within this view: no superview or window hooks.
        const auto it = std::find(subviews_.begin(), subviews_.end(), view);
        // The index counts the list with the view still in it, and taking the view out shifts
        // later siblings down by one. In a list a, b, c, moving a to index 2 becomes 1 and gives
        // b, a, c; index 3 becomes 2 and gives b, c, a.
        const size_t from = size_t(it - subviews_.begin());
        view->detach();
        keep->attach(this, index > from ? index - 1 : index);
        setNeedsLayout();
        return;
    }
    // Both windows are read before anything moves, as the old one cannot be found from the view
    // once it is detached.
    Window* oldWindow = view->windowRaw();
    Window* newWindow = windowRaw();
    view->willMoveToSuperview(this);
    if (oldWindow != newWindow) {
        view->notifyWindowChange(oldWindow, newWindow, false);
    }
    // The old superview is told while the view is still in its list, so the hook can look at it in
    // place.
    if (oldSuper) {
        oldSuper->willRemoveSubview(view.get());
        view->detach();
        oldSuper->setNeedsLayout();
    }
    // The first responder role does not travel to another window or out of one. A move within the
    // same window keeps it.
    if (oldWindow && oldWindow != newWindow) {
        view->resignFirstResponderInSubtree();
    }
    view->attach(this, index);
    view->didMoveToSuperview();
    if (oldWindow != newWindow) {
        view->notifyWindowChange(oldWindow, newWindow, true);
    }
    didAddSubview(view.get());
    // The moved view is marked along with this one, so it is laid out in its new place even if it
    // had nothing to do in the old one.
    view->setNeedsLayout();
    setNeedsLayout();
}

void View::addSubview(const ViewPtr& view) {
    base::assertMainThread();
    insertSubview(view, subviews_.size());
}

void View::insertSubviewAbove(const ViewPtr& view, const ViewPtr& sibling) {
    const auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // An unknown or null sibling puts the view on top. The index counts the list as it is now;
    // insertSubview corrects it when the view itself sits lower in the same list.
    insertSubview(view, it == subviews_.end() ? subviews_.size() : size_t(it - subviews_.begin()) + 1);
}

void View::insertSubviewBelow(const ViewPtr& view, const ViewPtr& sibling) {
    const auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
    // Here too a sibling that is not found means on top, not at the back.
    insertSubview(view, it == subviews_.end() ? subviews_.size() : size_t(it - subviews_.begin()));
}

void View::bringSubviewToFront(const ViewPtr& view) {
    base::assertMainThread();
    if (view && view->superview_ == this) {
        // One past the end; insertSubview takes one off for the view's own removal, which makes it
        // the last and so the frontmost subview.
        insertSubview(view, subviews_.size());
    }
}

void View::sendSubviewToBack(const ViewPtr& view) {
    base::assertMainThread();
    if (view && view->superview_ == this) {
        // Not the same as insertSubview(view, 0): the layer goes to index 0, beneath plain
        // sublayers too, while attach would put it just below the first subview's layer.
        const ViewPtr keep = view;
        view->detach();
        subviews_.insert(subviews_.begin(), keep);
        layer_->insertSublayer(keep->layer_, 0);
        keep->superview_ = this;
        if (keep->layoutBelow_) {
            noteLayoutBelow();
        }
        setNeedsLayout();
    }
}

void View::exchangeSubviews(size_t index1, size_t index2) {
    if (index1 >= subviews_.size() || index2 >= subviews_.size() || index1 == index2) {
        return;
    }
    std::swap(subviews_[index1], subviews_[index2]);
    // Swap the layers' places too.
    auto& layers = layer_->sublayers_;
    // The views have already traded places, so `a` is the layer of the view that was at index2. An
    // exchange is symmetric, so that does not matter. Swapping just these two leaves plain
    // sublayers between them in place.
    const auto a = std::find(layers.begin(), layers.end(), subviews_[index1]->layer_);
    const auto b = std::find(layers.begin(), layers.end(), subviews_[index2]->layer_);
    if (a != layers.end() && b != layers.end()) {
        std::iter_swap(a, b);
    }
}

void View::removeFromSuperview() {
    base::assertMainThread();
    View* super = superview_;
    if (!super) {
        return;
    }
    const auto keep = weak_from_this().lock(); // the superview may hold the last reference
    Window* oldWindow = windowRaw();
    super->willRemoveSubview(this);
    willMoveToSuperview(nullptr);
    // The will-calls and the resignation run while the view is still in the tree, so their
    // handlers can reach the superview and window. The did-calls wait until after detach.
    if (oldWindow) {
        notifyWindowChange(oldWindow, nullptr, false);
        resignFirstResponderInSubtree();
    }
    detach();
    super->setNeedsLayout();
    didMoveToSuperview();
    if (oldWindow) {
        notifyWindowChange(oldWindow, nullptr, true);
    }
}

void View::removeAllSubviews() {
    // A copy, because each removal erases from subviews_ and would upset the loop. A child that a
    // hook has already detached is skipped by removeFromSuperview itself.
    const auto children = subviews_;
    for (const auto& sub : children) {
        sub->removeFromSuperview();
    }
}

// --- Layout

void View::setNeedsLayout() {
    base::assertMainThread();
    // The flag selects this view for layoutSubviews, the marks let a pass find it from above, and
    // the counter makes a pass already under way repeat.
    needsLayout_ = true;
    noteLayoutBelow();
    ++layoutGeneration();
    Layer::noteChange();
}

void View::noteLayoutBelow() {
    // Up to the root every time: a layout pass clears the marks top down, so a marked view may sit under an
    // unmarked one while the pass runs.
    for (View* view = this; view; view = view->superview_) {
        view->layoutBelow_ = true;
    }
}

// Starts at this view, not at the root, so marks on its ancestors and their other subtrees stay
// for a later call. After the eighth pass it returns even if marks remain; the next call picks
// them up.
void View::layoutIfNeeded() {
    base::assertMainThread();
    // Layout can ask for more layout (a subview resized by its superview); passes repeat while it does, with
    // a bound in case two views keep undoing each other.
    for (int pass = 0; pass < 8; ++pass) {
        const std::uint64_t before = layoutGeneration();
        // Only the subtrees with a view that needs layout are walked: a still screen's hundreds of views are not.
        std::vector<ViewPtr> stack;
        const auto visit = [&stack](View& view) {
            if (!view.layoutBelow_) {
                return;
            }
            // Both marks are cleared before layoutSubviews runs, so a request made during it sets
            // them again and is not lost.
            view.layoutBelow_ = false;
            if (view.needsLayout_) {
                view.needsLayout_ = false;
                view.layoutSubviews();
            }
            // Pushed in reverse, so the first subview is popped first and its whole subtree is
            // done before the second. The list is read after layoutSubviews, so subviews added
            // there are laid out in this same walk.
            for (auto it = view.subviews_.rbegin(); it != view.subviews_.rend(); ++it) {
                if ((*it)->layoutBelow_) {
                    stack.push_back(*it);
                }
            }
        };
        visit(*this);
        while (!stack.empty()) {
            // The stack holds shared references, so a view that another view's layout removes from
            // the tree is still alive when its turn comes.
            const ViewPtr view = std::move(stack.back());
            stack.pop_back();
            visit(*view);
        }
        // An unchanged counter means nobody asked for layout during the pass. If a resized subview
        // moved it from 40 to 41, another pass runs, and ends here once it adds no request.
        if (layoutGeneration() == before) {
            return;
        }
    }
}

gfx::Size View::sizeThatFits(gfx::Size size) const {
    (void)size;
    return bounds().size;
}

void View::sizeToFit() {
    const gfx::Size fitted = sizeThatFits(bounds().size);
    const gfx::Rect f = frame();
    setFrame({f.origin, fitted});
}

void View::layerBoundsDidChange(const gfx::Rect& oldBounds) {
    const gfx::Size newSize = layer_->bounds().size;
    // A new bounds origin shifts the content without resizing it, so it needs no layout, redrawing
    // or autoresizing.
    if (oldBounds.size == newSize) {
        return;
    }
    setNeedsLayout();
    if (contentMode_ == ContentMode::Redraw) {
        setNeedsDisplay();
    }
    // The layer already has the new size, so the old one is handed on; the margins cannot be
    // worked out without it.
    resizeSubviews(oldBounds.size);
}

void View::resizeSubviews(gfx::Size oldSize) {
    if (!autoresizesSubviews_) {
        return;
    }
    const gfx::Size newSize = layer_->bounds().size;
    const auto children = subviews_;
    for (const auto& sub : children) {
        sub->autoresize(oldSize, newSize);
    }
}

void View::autoresize(gfx::Size oldSuperSize, gfx::Size newSuperSize) {
    const unsigned m = autoresizingMask_;
    if (m == AutoresizingNone) {
        return;
    }
    const gfx::Rect f = frame();
    bool hFlex[3] = {(m & AutoresizingFlexibleLeftMargin) != 0, (m & AutoresizingFlexibleWidth) != 0,
                     (m & AutoresizingFlexibleRightMargin) != 0};
    // Near margin, size and far margin add up to the old superview size. At x 50 and width 100 in
    // a width of 200 they are 50, 100, 50; growing to 230 with width and right margin flexible
    // gives 50, 120, 60.
    double h[3] = {f.x(), f.width(), oldSuperSize.width - f.maxX()};
    distribute(newSuperSize.width - oldSuperSize.width, hFlex, h);
    bool vFlex[3] = {(m & AutoresizingFlexibleTopMargin) != 0, (m & AutoresizingFlexibleHeight) != 0,
                     (m & AutoresizingFlexibleBottomMargin) != 0};
    double v[3] = {f.y(), f.height(), oldSuperSize.height - f.maxY()};
    distribute(newSuperSize.height - oldSuperSize.height, vFlex, v);
    // The far margin follows from the other two and is not set. Sizes stop at zero: a superview
    // shrinking by 50 around a flexible width of 20, with fixed margins, would otherwise give -30.
    setFrame({h[0], v[0], std::max(0.0, h[1]), std::max(0.0, v[1])});
}

// --- Drawing

void View::setNeedsDisplay() {
    layer_->setNeedsDisplay();
}

void View::setNeedsDisplayInRect(const gfx::Rect& rect) {
    base::assertMainThread();
    (void)rect; // the whole view is drawn again: drawing is cheap enough at this size
    layer_->setNeedsDisplay();
}

bool View::needsDisplay() const {
    return layer_->needsDisplay();
}

void View::drawRect(gfx::Context& context, const gfx::Rect& rect) {
    (void)context;
    (void)rect;
}

// --- Touches

bool View::acceptsTouches() const {
    // Looks at this view alone; hitTest covers the ancestors by stopping at the first one that
    // refuses. Since the model takes new values at once, a view fading to alpha 0 refuses touches
    // from the start of the fade.
    return !layer_->isHidden() && userInteractionEnabled_ && layer_->opacity() >= 0.01 &&
           !layer_->isBlockingInteraction();
}

ViewPtr View::hitTest(gfx::Point point, const Event* event) {
    // A point outside this view ends the search, so a subview that sticks out of the bounds gets
    // no touches there unless pointInside is overridden.
    if (!acceptsTouches() || !pointInside(point, event)) {
        return nullptr;
    }
    const auto children = subviews_;
    // Later subviews lie in front, hence the reverse order. The walk uses a copy because
    // overridden hitTest or pointInside methods may change the tree.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const View& sub = **it;
        // The transform leads from the subview up to this view, so its inverse brings the point
        // down. For an untransformed subview at (10, 20) with a zero bounds origin, (15, 25)
        // becomes (5, 5).
        const gfx::Point local = sub.layer_->model_.toSuperlayer().inverted().apply(point);
        if (auto hit = (*it)->hitTest(local, event)) {
            return hit;
        }
    }
    return std::static_pointer_cast<View>(weak_from_this().lock());
}

bool View::pointInside(gfx::Point point, const Event* event) const {
    (void)event;
    return bounds().contains(point);
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    base::assertMainThread();
    if (recognizer && std::find(recognizers_.begin(), recognizers_.end(), recognizer) == recognizers_.end()) {
        recognizers_.push_back(recognizer);
    }
}

void View::removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
    std::erase(recognizers_, recognizer);
}

// --- Coordinates

gfx::AffineTransform View::transformToScreen() const {
    return layer_->toAncestor(nullptr);
}

namespace {

// The transform from a view's bounds to its window's coordinates (or its top view's, outside a window).
gfx::AffineTransform toWindowSpace(const View& view) {
    const Layer* top = view.layer().get();
    for (auto up = top->superlayer(); up; up = up->superlayer()) {
        top = up.get();
    }
    // The way to the screen includes the top layer's own last step, which the inverse takes off
    // again. With a window at (0, 20), a view whose origin is at (10, 70) on the screen has it at
    // (10, 50) in the window.
    return view.transformToScreen().concat(top->model().toSuperlayer().inverted());
}

gfx::AffineTransform between(const View& from, const View* to) {
    if (!to) {
        return toWindowSpace(from);
    }
    // Going up to the screen and down again needs no common ancestor; the steps through shared
    // ancestors cancel out.
    return from.transformToScreen().concat(to->transformToScreen().inverted());
}

} // namespace

gfx::Point View::convertPointTo(gfx::Point point, const View* to) const {
    return between(*this, to).apply(point);
}

gfx::Point View::convertPointFrom(gfx::Point point, const View* from) const {
    // `between` takes a null target but not a null source, so the way from window coordinates is
    // built here as the inverse of the way to them.
    if (!from) {
        return toWindowSpace(*this).inverted().apply(point);
    }
    return between(*from, this).apply(point);
}

gfx::Rect View::convertRectTo(const gfx::Rect& rect, const View* to) const {
    return between(*this, to).apply(rect);
}

gfx::Rect View::convertRectFrom(const gfx::Rect& rect, const View* from) const {
    if (!from) {
        return toWindowSpace(*this).inverted().apply(rect);
    }
    return between(*from, this).apply(rect);
}

// --- Responder chain

std::shared_ptr<Responder> View::nextResponder() const {
    // The controller is held weakly; once it is gone the chain goes straight to the superview.
    if (auto controller = controller_.lock()) {
        return controller;
    }
    return superview();
}

bool View::becomeFirstResponder() {
    if (!windowRaw()) {
        return false; // only views on screen can take the keyboard and shakes
    }
    return Responder::becomeFirstResponder();
}

// --- Animations

void View::animate(double duration, const std::function<void()>& animations,
                   std::function<void(bool finished)> completion) {
    animate(duration, 0, AnimationOptionNone, animations, std::move(completion));
}

void View::animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                   std::function<void(bool finished)> completion) {
    ViewAnimationGroup::Settings settings;
    settings.duration = duration;
    settings.delay = delay;
    settings.options = options;
    settings.completion = std::move(completion);
    ViewAnimationGroup::begin(std::move(settings));
    // A null block is skipped without returning, because each begin needs its commit: the group
    // still closes and takes its completion with it.
    if (animations) {
        animations();
    }
    ViewAnimationGroup::commit();
}

void View::transition(const ViewPtr& view, double duration, unsigned options, const std::function<void()>& animations,
                      std::function<void(bool finished)> completion) {
    if (!view) {
        return;
    }
    ViewAnimationGroup::transition(*view, duration, options, animations, std::move(completion));
}

void View::transition(const ViewPtr& from, const ViewPtr& to, double duration, unsigned options,
                      std::function<void(bool finished)> completion) {
    const ViewPtr container = from ? from->superview() : nullptr;
    // Without a superview to run in, or without `to`, nothing changes and `completion` is not
    // called.
    if (!container || !to) {
        return;
    }
    // The block captures locals by reference, so it must run before this function returns and must
    // not be kept for later.
    ViewAnimationGroup::transition(
        *container, duration, options,
        [&] {
            if (options & AnimationOptionShowHideTransitionViews) {
                from->setHidden(true);
                to->setHidden(false);
                return;
            }
            if (to->superview_ != container.get()) {
                // `from` is still in the list to mark the place, and leaves only afterwards: a,
                // from, b becomes a, from, to, b and then a, to, b. If `to` is already in the
                // container it keeps its own place.
                container->insertSubviewAbove(to, from);
            }
            from->removeFromSuperview();
        },
        std::move(completion));
}

void View::beginAnimations(const std::string& animationId) {
    ViewAnimationGroup::Settings settings;
    settings.animationId = animationId;
    // The older form asks for no blocking of touches, whereas animate leaves this setting at its
    // default.
    settings.blocksInteraction = false;
    ViewAnimationGroup::begin(std::move(settings));
}

void View::commitAnimations() {
    ViewAnimationGroup::commit();
}

// Outside a begin and commit pair there are no current settings, and the call does nothing; the
// same goes for the setters that follow.
void View::setAnimationDuration(double duration) {
    if (auto* s = ViewAnimationGroup::current()) {
        s->duration = duration;
    }
}

void View::setAnimationDelay(double delay) {
    if (auto* s = ViewAnimationGroup::current()) {
        s->delay = delay;
    }
}

void View::setAnimationCurve(AnimationCurve curve) {
    if (auto* s = ViewAnimationGroup::current()) {
        // The curve takes bits 16 and 17, which are cleared first so that old and new do not mix:
        // EaseIn (1) laid over EaseOut (2) would read as Linear (3).
        s->options = (s->options & ~(3u << 16)) | (unsigned(curve) << 16);
    }
}

void View::setAnimationRepeatCount(double count) {
    // Stored in a field of its own, not through AnimationOptionRepeat; autoreversing is handled
    // likewise.
    if (auto* s = ViewAnimationGroup::current()) {
        s->repeatCount = count;
    }
}

void View::setAnimationRepeatAutoreverses(bool autoreverses) {
    if (auto* s = ViewAnimationGroup::current()) {
        s->autoreverses = autoreverses;
    }
}

void View::setAnimationBeginsFromCurrentState(bool fromCurrent) {
    if (auto* s = ViewAnimationGroup::current()) {
        // Touches this one bit only, so a curve set earlier survives.
        s->options = fromCurrent ? (s->options | AnimationOptionBeginFromCurrentState)
                                 : (s->options & ~unsigned(AnimationOptionBeginFromCurrentState));
    }
}

void View::setAnimationWillStart(std::function<void(const std::string& animationId)> willStart) {
    if (auto* s = ViewAnimationGroup::current()) {
        s->willStart = std::move(willStart);
    }
}

void View::setAnimationDidStop(std::function<void(const std::string& animationId, bool finished)> didStop) {
    if (auto* s = ViewAnimationGroup::current()) {
        s->didStop = std::move(didStop);
    }
}

void View::setAnimationsEnabled(bool enabled) {
    ViewAnimationGroup::setEnabled(enabled);
}

bool View::areAnimationsEnabled() {
    return ViewAnimationGroup::isEnabled();
}

void View::performWithoutAnimation(const std::function<void()>& actions) {
    // The earlier setting is put back, not simply switched on, so a nested call, or one made while
    // animations are off, leaves them off.
    const bool was = ViewAnimationGroup::isEnabled();
    ViewAnimationGroup::setEnabled(false);
    if (actions) {
        actions();
    }
    ViewAnimationGroup::setEnabled(was);
}

} // namespace ui
