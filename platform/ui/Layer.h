#pragma once
// The drawn half of a view: geometry (position, bounds, anchor point, transform), appearance (background,
// opacity, corner radius, border, shadow, contents image) and the animations running on it. Every view owns
// one layer; plain layers (decorations, gradients) can be added as sublayers of any layer and are drawn in
// order with the views' layers.
//
// The getters return model values, the values last set. presentation() gives what is on screen now: the
// model with the running animations applied at the current clock time. Hit-testing, layout and conversions
// read the model; snapshots of the screen read the presentation.
//
// A plain layer animates changes of its animatable properties implicitly (see Transaction); a view's layer
// does not (views animate through View::animate).
//
// Geometry: `position` is where the anchor point of the bounds sits in the superlayer, and the transform
// turns the layer around that point. frame() is derived: the bounding box of the transformed bounds.
//
// Not for: touches and layout (views do those). Main thread only.

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Animation.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gfx {
class Context;
}

namespace ui {

class View;
class Layer;
using LayerPtr = std::shared_ptr<Layer>;

// Where the contents image goes inside the bounds.
enum class ContentsGravity : int {
    Resize = 0,
    ResizeAspect = 1,
    ResizeAspectFill = 2,
    Center = 3,
    Top = 4,
    Bottom = 5,
    Left = 6,
    Right = 7,
    TopLeft = 8,
    TopRight = 9,
    BottomLeft = 10,
    BottomRight = 11,
};

// Every animatable property of a layer at one moment.
struct LayerProperties {
    gfx::Point position;
    gfx::Rect bounds;
    gfx::Point anchorPoint{0.5, 0.5};
    gfx::AffineTransform transform;
    double opacity = 1;
    std::optional<gfx::Color> backgroundColor; // none: nothing drawn
    double cornerRadius = 0;
    double borderWidth = 0;
    gfx::Color borderColor = gfx::Color::blackColor();
    gfx::Color shadowColor = gfx::Color::blackColor();
    double shadowOpacity = 0;
    gfx::Size shadowOffset{0, -3};
    double shadowRadius = 3;

    // The bounding box of the transformed bounds in the superlayer.
    gfx::Rect frame() const;
    // Layer coordinates (bounds) to superlayer coordinates.
    gfx::AffineTransform toSuperlayer() const;
};

class Layer : public std::enable_shared_from_this<Layer> {
public:
    static LayerPtr create();
    Layer();
    virtual ~Layer();
    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

    // --- Geometry (model values)
    gfx::Point position() const { return model_.position; }
    void setPosition(gfx::Point p);
    gfx::Rect bounds() const { return model_.bounds; }
    void setBounds(const gfx::Rect& r);
    gfx::Point anchorPoint() const { return model_.anchorPoint; }
    // Keeps the position: the layer moves around it.
    void setAnchorPoint(gfx::Point p);
    gfx::AffineTransform transform() const { return model_.transform; }
    void setTransform(const gfx::AffineTransform& t);
    gfx::Rect frame() const { return model_.frame(); }
    // Sets position and bounds size so that the untransformed bounds fill `frame`.
    void setFrame(const gfx::Rect& frame);
    double zPosition() const { return zPosition_; }
    // Siblings draw in rising zPosition, then in order.
    void setZPosition(double z);

    // --- Appearance
    double opacity() const { return model_.opacity; }
    void setOpacity(double opacity);
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden);
    const std::optional<gfx::Color>& backgroundColor() const { return model_.backgroundColor; }
    void setBackgroundColor(std::optional<gfx::Color> color);
    double cornerRadius() const { return model_.cornerRadius; }
    void setCornerRadius(double radius);
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks);
    double borderWidth() const { return model_.borderWidth; }
    void setBorderWidth(double width);
    gfx::Color borderColor() const { return model_.borderColor; }
    void setBorderColor(const gfx::Color& color);
    gfx::Color shadowColor() const { return model_.shadowColor; }
    void setShadowColor(const gfx::Color& color);
    double shadowOpacity() const { return model_.shadowOpacity; }
    void setShadowOpacity(double opacity);
    gfx::Size shadowOffset() const { return model_.shadowOffset; }
    void setShadowOffset(gfx::Size offset);
    double shadowRadius() const { return model_.shadowRadius; }
    void setShadowRadius(double radius);
    // A shadow cast by this outline (layer coordinates) instead of by the drawn pixels.
    const std::optional<gfx::Rect>& shadowPathRect() const { return shadowPath_; }
    void setShadowPathRect(std::optional<gfx::Rect> rect);
    // Drawn over the background, placed by the gravity; at its scale.
    const gfx::ImagePtr& contents() const { return contents_; }
    void setContents(gfx::ImagePtr image);
    ContentsGravity contentsGravity() const { return gravity_; }
    void setContentsGravity(ContentsGravity gravity);
    // An opaque layer promises to fill its bounds; drawing may skip what lies below.
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque);
    // Only the parts where this layer (drawn in this layer's coordinates) has alpha show.
    const LayerPtr& mask() const { return mask_; }
    void setMask(LayerPtr mask);
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // --- Tree
    std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
    const std::vector<LayerPtr>& sublayers() const { return sublayers_; }
    void addSublayer(const LayerPtr& layer);
    // Index clamped to 0..count.
    void insertSublayer(const LayerPtr& layer, size_t index);
    void insertSublayerBelow(const LayerPtr& layer, const LayerPtr& sibling);
    void insertSublayerAbove(const LayerPtr& layer, const LayerPtr& sibling);
    void replaceSublayer(const LayerPtr& old, const LayerPtr& replacement);
    void removeFromSuperlayer();

    // The view this layer draws for, or nullptr for a plain layer.
    View* view() const { return view_; }

    // --- Drawing
    // Draws the layer's own content in its bounds coordinates, above background and contents, below the
    // sublayers. The default asks the view's drawRect (if any); subclasses draw themselves.
    virtual void drawInContext(gfx::Context& context);
    void setNeedsDisplay();
    bool needsDisplay() const { return needsDisplay_; }
    // Draws this layer and its sublayers (model values) into `context`, in the context's current space.
    void renderInContext(gfx::Context& context);

    // --- Animations
    // Adds a copy; an animation already under `key` is removed (it stops with finished false). An empty key
    // never replaces anything.
    void addAnimation(const AnimationPtr& animation, const std::string& key = {});
    void removeAnimation(const std::string& key);
    void removeAllAnimations();
    // The copy running under `key`.
    AnimationPtr animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    // True while an animation of this layer runs that was made without letting touches through.
    bool isBlockingInteraction() const;
    bool hasAnimations() const { return !animations_.empty(); }

    // --- Values
    const LayerProperties& model() const { return model_; }
    // The model with the animations applied at the current time.
    LayerProperties presentation() const;
    LayerProperties presentationAt(double mediaTime) const;

    // --- Changes
    // Counts every change to any layer that can alter a drawn frame (properties, contents, the tree, drawing
    // asked for, animations added or removed), so that a host draws only when the count moved. Main thread.
    static std::uint64_t changeCount() { return changes_; }
    // For what draws outside the layers (the status bar, the list of windows).
    static void noteChange() { ++changes_; }

    // --- Coordinates (model values)
    gfx::Point convertPoint(gfx::Point p, const Layer* to) const;
    gfx::Rect convertRect(const gfx::Rect& r, const Layer* to) const;
    // Whether the point (layer coordinates) is inside the bounds.
    virtual bool containsPoint(gfx::Point p) const;

private:
    friend class View;
    friend class AnimationScheduler;
    friend class LayerRenderer;

    struct Running {
        std::string key;
        AnimationPtr animation;
        double begin = 0; // absolute media time
        bool started = false;
        bool ended = false;
        std::uint64_t id = 0;
    };

    void detachFromSuperlayer();
    // Runs `set` (a change of the property at `keyPath`); a plain layer that has been in a tree for a turn
    // animates the change implicitly (see Transaction).
    void changeAnimatable(std::string_view keyPath, const std::function<void()>& set);
    // Removes running entries; their stop callbacks go out with finished false.
    void stopRunning(std::vector<Running> removed);
    // From the scheduler: the animation with this id began or reached its end.
    void animationStarted(std::uint64_t id);
    void animationEnded(std::uint64_t id);
    gfx::AffineTransform toAncestor(const Layer* ancestor) const;

    LayerProperties model_;
    double zPosition_ = 0;
    bool hidden_ = false;
    bool masksToBounds_ = false;
    bool opaque_ = false;
    bool needsDisplay_ = true;
    std::optional<gfx::Rect> shadowPath_;
    gfx::ImagePtr contents_;
    ContentsGravity gravity_ = ContentsGravity::Resize;
    LayerPtr mask_;
    std::string name_;
    std::weak_ptr<Layer> superlayer_;
    std::vector<LayerPtr> sublayers_;
    std::vector<Running> animations_;
    View* view_ = nullptr;
    bool committed_ = false; // has been in a layer tree for a turn of the run loop
    static inline std::uint64_t changes_ = 0;
};

} // namespace ui
