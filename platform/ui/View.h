#pragma once
// A rectangle of the screen in a retained tree: it draws itself (drawRect), lays out its subviews
// (layoutSubviews), and receives the touches that land on it (hit-testing, the responder chain). A view's
// geometry and look live in its layer (layer()); the view's setters write the layer's model values, and inside
// an animation block (View::animate) they animate.
//
// Ownership: a superview owns its subviews (shared); a subview points back without owning. Make views with
// View::create or std::make_shared<MyView>(frame): the tree and the responder chain rely on shared ownership
// (a view may add subviews in its own constructor, before anything owns it).
//
// Layout runs before every snapshot and every event: views that asked for it (setNeedsLayout, a change of
// bounds size, a new subview) get layoutSubviews, top down.
//
// Main thread only.

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Context;
}

namespace ui {

class GestureRecognizer;
class View;
class Window;
using ViewPtr = std::shared_ptr<View>;

// How a view's content fills its bounds when their size differs, numbered as the client numbers them.
enum class ContentMode : int {
    ScaleToFill = 0,
    ScaleAspectFit = 1,
    ScaleAspectFill = 2,
    Redraw = 3,
    Center = 4,
    Top = 5,
    Bottom = 6,
    Left = 7,
    Right = 8,
    TopLeft = 9,
    TopRight = 10,
    BottomLeft = 11,
    BottomRight = 12,
};

// Which margins and sizes follow a change of the superview's size.
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1 << 0,
    AutoresizingFlexibleWidth = 1 << 1,
    AutoresizingFlexibleRightMargin = 1 << 2,
    AutoresizingFlexibleTopMargin = 1 << 3,
    AutoresizingFlexibleHeight = 1 << 4,
    AutoresizingFlexibleBottomMargin = 1 << 5,
};

// Options of View::animate, numbered as the client numbers them.
enum AnimationOptions : unsigned {
    AnimationOptionNone = 0,
    AnimationOptionLayoutSubviews = 1 << 0,
    AnimationOptionAllowUserInteraction = 1 << 1,
    AnimationOptionBeginFromCurrentState = 1 << 2,
    AnimationOptionRepeat = 1 << 3,
    AnimationOptionAutoreverse = 1 << 4,
    AnimationOptionOverrideInheritedDuration = 1 << 5,
    AnimationOptionOverrideInheritedCurve = 1 << 6,
    AnimationOptionAllowAnimatedContent = 1 << 7,
    AnimationOptionShowHideTransitionViews = 1 << 8,
    AnimationOptionCurveEaseInOut = 0 << 16,
    AnimationOptionCurveEaseIn = 1 << 16,
    AnimationOptionCurveEaseOut = 2 << 16,
    AnimationOptionCurveLinear = 3 << 16,
    AnimationOptionTransitionNone = 0 << 20,
    AnimationOptionTransitionFlipFromLeft = 1 << 20,
    AnimationOptionTransitionFlipFromRight = 2 << 20,
    AnimationOptionTransitionCurlUp = 3 << 20,
    AnimationOptionTransitionCurlDown = 4 << 20,
    AnimationOptionTransitionCrossDissolve = 5 << 20,
    AnimationOptionPreferredFramesPerSecondDefault = 0 << 24,
    AnimationOptionPreferredFramesPerSecond60 = 3 << 24,
    AnimationOptionPreferredFramesPerSecond30 = 7 << 24,
};

enum class AnimationCurve : int { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

class View : public Responder {
public:
    static ViewPtr create(const gfx::Rect& frame = {});
    explicit View(const gfx::Rect& frame = {});
    ~View() override;

    // --- Geometry (model values; the animatable ones animate inside an animation block)
    gfx::Rect frame() const;
    void setFrame(const gfx::Rect& frame);
    gfx::Rect bounds() const;
    void setBounds(const gfx::Rect& bounds);
    gfx::Point center() const;
    void setCenter(gfx::Point center);
    gfx::AffineTransform transform() const;
    void setTransform(const gfx::AffineTransform& transform);
    double contentScaleFactor() const;

    // --- Appearance
    double alpha() const;
    void setAlpha(double alpha);
    bool isHidden() const;
    virtual void setHidden(bool hidden);
    bool isOpaque() const;
    void setOpaque(bool opaque);
    // None (the default) draws nothing; a pattern colour tiles its image.
    std::optional<gfx::Color> backgroundColor() const;
    void setBackgroundColor(std::optional<gfx::Color> color);
    bool clipsToBounds() const;
    void setClipsToBounds(bool clips);
    ContentMode contentMode() const { return contentMode_; }
    void setContentMode(ContentMode mode);
    // Corner radius, border, shadow, anchor point, contents and sublayers.
    const LayerPtr& layer() const { return layer_; }

    // --- Identity
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // This view or the first descendant (depth first, in subview order) with the tag.
    ViewPtr viewWithTag(int tag);

    // --- Tree
    // Null while the superview is still in its constructor (it adds its subviews there all the same).
    ViewPtr superview() const;
    const std::vector<ViewPtr>& subviews() const { return subviews_; }
    // The window this view is in, or nullptr.
    std::shared_ptr<Window> window() const;
    // Moves `view` here from any superview it had, on top of the others.
    void addSubview(const ViewPtr& view);
    // Index clamped to 0..count.
    void insertSubview(const ViewPtr& view, size_t index);
    void insertSubviewAbove(const ViewPtr& view, const ViewPtr& sibling);
    void insertSubviewBelow(const ViewPtr& view, const ViewPtr& sibling);
    void bringSubviewToFront(const ViewPtr& view);
    void sendSubviewToBack(const ViewPtr& view);
    void exchangeSubviews(size_t index1, size_t index2);
    void removeFromSuperview();
    void removeAllSubviews();
    // This view or one of its ancestors is `view`.
    bool isDescendantOfView(const View* view) const;

    // Hooks around tree changes; the defaults do nothing.
    virtual void willMoveToSuperview(View* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() {}
    virtual void willMoveToWindow(Window* newWindow) { (void)newWindow; }
    virtual void didMoveToWindow() {}
    virtual void didAddSubview(View* subview) { (void)subview; }
    virtual void willRemoveSubview(View* subview) { (void)subview; }

    // --- Layout
    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view (when it needs it) and then its subviews that need it, top down.
    void layoutIfNeeded();
    // The default does nothing: autoresizing has already moved the subviews.
    virtual void layoutSubviews() {}
    // The size that suits the content within `size`; the default answers the current bounds size.
    virtual gfx::Size sizeThatFits(gfx::Size size) const;
    // Resizes to sizeThatFits(current size), keeping the origin.
    void sizeToFit();

    // --- Drawing
    void setNeedsDisplay();
    void setNeedsDisplayInRect(const gfx::Rect& rect);
    bool needsDisplay() const;
    // Draws the view's own content into `context`, whose space is the view's bounds, clipped to them; `rect`
    // is the part that needs drawing. Called when the view is rendered, after the background and below the
    // subviews. The default draws nothing.
    virtual void drawRect(gfx::Context& context, const gfx::Rect& rect);

    // --- Touches
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    // While such a view tracks a touch, no other view of its window gets a new one, and it gets none while
    // another view tracks one.
    bool isExclusiveTouch() const { return exclusiveTouch_; }
    void setExclusiveTouch(bool exclusive) { exclusiveTouch_ = exclusive; }
    // The deepest view under `point` (this view's coordinates) that takes touches: hidden views, views with
    // interaction off, views with alpha below 0.01 and views in an animation that blocks touches answer
    // nullptr with their whole subtree; subviews are asked front to back where pointInside holds. Model
    // values only.
    virtual ViewPtr hitTest(gfx::Point point, const Event* event);
    // Inside the bounds. Override to enlarge the touch area or to let touches through.
    virtual bool pointInside(gfx::Point point, const Event* event) const;
    // Can take touches now (visible, interaction on, alpha, not blocked by an animation): the checks of
    // hitTest before the point is looked at.
    bool acceptsTouches() const;
    // Gesture recognisers see the touches of this view and its subviews.
    void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

    // --- Coordinates (model values). nullptr: the window's coordinates. Views of different windows convert
    // through the screen.
    gfx::Point convertPointTo(gfx::Point point, const View* to) const;
    gfx::Point convertPointFrom(gfx::Point point, const View* from) const;
    gfx::Rect convertRectTo(const gfx::Rect& rect, const View* to) const;
    gfx::Rect convertRectFrom(const gfx::Rect& rect, const View* from) const;
    // This view's bounds coordinates to screen points, and back.
    gfx::AffineTransform transformToScreen() const;

    // --- Responder chain: the controller whose view this is, else the superview.
    std::shared_ptr<Responder> nextResponder() const override;
    bool becomeFirstResponder() override;
    // Set by a view controller on the view it owns (not retained).
    void setViewController(std::weak_ptr<Responder> controller) { controller_ = std::move(controller); }
    std::shared_ptr<Responder> viewController() const { return controller_.lock(); }

    // --- Status bar tap: a scroll view that scrolls to top when the status bar is tapped answers true and
    // acts in scrollToTopFromStatusBar(). The application picks the single candidate of the key window.
    virtual bool isScrollToTopCandidate() const { return false; }
    virtual void scrollToTopFromStatusBar() {}

    // --- Animations (class functions)
    // Property changes made inside `animations` animate over `duration` seconds: frame, bounds, center,
    // transform, alpha and background colour. The model takes the new values at once; the presentation moves
    // on the run loop's clock. `completion` runs from the run loop when every animation of the block has
    // stopped: finished false when one of them was replaced or removed first.
    static void animate(double duration, const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = nullptr);
    static void animate(double duration, double delay, unsigned options, const std::function<void()>& animations,
                        std::function<void(bool finished)> completion = nullptr);
    // A flip or cross-dissolve of `view` from its look before `animations` to its look after (the transition
    // bits of the options pick the kind; the changes themselves do not animate unless the options allow
    // animated content).
    static void transition(const ViewPtr& view, double duration, unsigned options,
                           const std::function<void()>& animations,
                           std::function<void(bool finished)> completion = nullptr);
    // The same on `from`'s superview while `to` takes `from`'s place (`from` leaves the superview; with
    // AnimationOptionShowHideTransitionViews `from` is hidden and `to` shown instead).
    static void transition(const ViewPtr& from, const ViewPtr& to, double duration, unsigned options,
                           std::function<void(bool finished)> completion = nullptr);
    // The older form: changes between begin and commit animate with the settings made in between.
    static void beginAnimations(const std::string& animationId = {});
    static void commitAnimations();
    static void setAnimationDuration(double duration);
    static void setAnimationDelay(double delay);
    static void setAnimationCurve(AnimationCurve curve);
    static void setAnimationRepeatCount(double count);
    static void setAnimationRepeatAutoreverses(bool autoreverses);
    static void setAnimationBeginsFromCurrentState(bool fromCurrent);
    static void setAnimationWillStart(std::function<void(const std::string& animationId)> willStart);
    static void setAnimationDidStop(std::function<void(const std::string& animationId, bool finished)> didStop);
    // Off: changes in blocks apply at once (completion still runs, finished true).
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();
    static void performWithoutAnimation(const std::function<void()>& actions);

protected:
    // For subclasses that draw through a layer of their own kind.
    View(const gfx::Rect& frame, LayerPtr layer);

private:
    friend class Layer;
    friend class Window;
    friend class Application;
    friend class LayerRenderer;

    // From the layer: its bounds or position changed.
    void layerBoundsDidChange(const gfx::Rect& oldBounds);
    void resizeSubviews(gfx::Size oldSize);
    void autoresize(gfx::Size oldSuperSize, gfx::Size newSuperSize);
    void detach();
    void attach(View* superview, size_t index);
    void notifyWindowChange(Window* oldWindow, Window* newWindow, bool after);
    // Appearance calls for the screen whose view this is, when no container speaks for it (see View.cpp).
    void beginAppearanceForMove(Window* newWindow);
    void endAppearanceForMove();
    void resignFirstResponderInSubtree();
    // Window that would hold this view, through weak parents (no shared_ptr churn).
    Window* windowRaw() const;

    LayerPtr layer_;
    // Not owned: the superview owns this view and clears the pointer when it goes.
    View* superview_ = nullptr;
    // Marks this view and every view above it as having layout to do below.
    void noteLayoutBelow();

    std::vector<ViewPtr> subviews_;
    std::weak_ptr<Responder> controller_;
    std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
    ContentMode contentMode_ = ContentMode::ScaleToFill;
    int tag_ = 0;
    unsigned autoresizingMask_ = AutoresizingNone;
    bool autoresizesSubviews_ = true;
    bool needsLayout_ = true;
    // This view or one below it needs layout (layoutIfNeeded walks only such subtrees).
    bool layoutBelow_ = true;
    bool userInteractionEnabled_ = true;
    bool multipleTouchEnabled_ = false;
    bool exclusiveTouch_ = false;
    // The move into or out of a window changed this view's controller's appearance: the did-call is owed.
    bool appearanceBegunByMove_ = false;
};

} // namespace ui
