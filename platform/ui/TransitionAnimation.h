#pragma once
// A transition of a whole layer from what it showed when the transition was added to what it shows now:
// fade (a cross-dissolve), push, move-in and reveal from a side, and the two flips that view transitions use.
// The layer's look before is captured when the transition is added, so add it first and then change the
// layer (or its sublayers) in the same turn of the run loop.

#include "platform/gfx/Image.h"
#include "platform/ui/Animation.h"

namespace ui {

enum class TransitionType : int { Fade = 0, MoveIn = 1, Push = 2, Reveal = 3, FlipFromLeft = 4, FlipFromRight = 5 };
// The side the new content comes from.
enum class TransitionSubtype : int { FromRight = 0, FromLeft = 1, FromTop = 2, FromBottom = 3 };

class TransitionAnimation : public Animation {
public:
    static std::shared_ptr<TransitionAnimation> create(TransitionType type = TransitionType::Fade);
    explicit TransitionAnimation(TransitionType type = TransitionType::Fade) : type_(type) {}

    TransitionType type() const { return type_; }
    void setType(TransitionType type) { type_ = type; }
    TransitionSubtype subtype() const { return subtype_; }
    void setSubtype(TransitionSubtype subtype) { subtype_ = subtype; }

    // The look of the layer before (its bounds, at the screen's scale); set when added to a layer.
    const gfx::ImagePtr& before() const { return before_; }
    void setBefore(gfx::ImagePtr image) { before_ = std::move(image); }

    std::shared_ptr<Animation> copy() const override;
    // Transitions change no property: the renderer draws them.
    void apply(double time, LayerProperties& presentation, const LayerProperties& model) const override;

private:
    TransitionType type_;
    TransitionSubtype subtype_ = TransitionSubtype::FromRight;
    gfx::ImagePtr before_;
};

} // namespace ui
