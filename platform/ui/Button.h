#pragma once
// The custom-type button: a control that shows, per state, a title (with its colour and shadow colour), an
// image and a background image. A state without its own value shows the normal state's (a button that is
// both highlighted and selected looks up that combined state first, then normal), so a value set for the
// disabled state only shows while disabled: screens may keep a value there that is never seen.
//
// Layout: the content rectangle is the bounds less contentEdgeInsets (contentRectForBounds). Image and title
// sit side by side, image first, placed as one group by the content alignment; each element is placed in the
// content rectangle less its own insets, so with centred content an inset of n on one side moves the element
// by n / 2, and with left-aligned content by n. The image keeps its size (cut to the content); the title
// label gets the rest of the width. The background image fills backgroundRectForBounds (the bounds).
// Subclasses override the four rectangle functions to move the parts.
//
// Dimming: without an image of its own for the state, a highlighted button shows its images darkened and a
// disabled one shows them faded, unless adjustsImageWhenHighlighted / adjustsImageWhenDisabled is off.
//
// Defaults: white title, no title shadow, bold system font of 15 points with middle truncation on one line,
// content centred.
//
// Main thread only.

#include "platform/gfx/Image.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <map>
#include <optional>
#include <string>

namespace ui {

class Button : public Control {
public:
    static std::shared_ptr<Button> create(const gfx::Rect& frame = {});
    explicit Button(const gfx::Rect& frame = {});
    ~Button() override;

    // --- Values per state (a combination of ControlState bits). An empty value clears the state's own.
    void setTitle(std::optional<std::string> title, unsigned state = ControlStateNormal);
    void setTitleColor(std::optional<gfx::Color> color, unsigned state = ControlStateNormal);
    void setTitleShadowColor(std::optional<gfx::Color> color, unsigned state = ControlStateNormal);
    void setImage(gfx::ImagePtr image, unsigned state = ControlStateNormal);
    void setBackgroundImage(gfx::ImagePtr image, unsigned state = ControlStateNormal);
    // The value shown in `state`: its own, else the normal state's; empty when neither is set.
    std::optional<std::string> titleForState(unsigned state) const;
    std::optional<gfx::Color> titleColorForState(unsigned state) const;
    std::optional<gfx::Color> titleShadowColorForState(unsigned state) const;
    gfx::ImagePtr imageForState(unsigned state) const;
    gfx::ImagePtr backgroundImageForState(unsigned state) const;

    // The values of the current state.
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    std::optional<gfx::Color> currentTitleColor() const { return titleColorForState(state()); }
    std::optional<gfx::Color> currentTitleShadowColor() const { return titleShadowColorForState(state()); }
    gfx::ImagePtr currentImage() const { return imageForState(state()); }
    gfx::ImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }

    // --- Parts: font, line count, alignment of the title through its label; content mode of the image.
    const LabelPtr& titleLabel() const { return titleLabel_; }
    const ImageViewPtr& imageView() const { return imageView_; }

    const gfx::EdgeInsets& contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(const gfx::EdgeInsets& insets);
    const gfx::EdgeInsets& titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(const gfx::EdgeInsets& insets);
    const gfx::EdgeInsets& imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(const gfx::EdgeInsets& insets);

    bool adjustsImageWhenHighlighted() const { return adjustsWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts);
    bool adjustsImageWhenDisabled() const { return adjustsWhenDisabled_; }
    void setAdjustsImageWhenDisabled(bool adjusts);

    // The images as drawn now, dimming applied.
    gfx::ImagePtr displayedImage() const;
    gfx::ImagePtr displayedBackgroundImage() const;

    // --- Geometry, overridable
    virtual gfx::Rect backgroundRectForBounds(const gfx::Rect& bounds) const;
    virtual gfx::Rect contentRectForBounds(const gfx::Rect& bounds) const;
    virtual gfx::Rect titleRectForContentRect(const gfx::Rect& contentRect) const;
    virtual gfx::Rect imageRectForContentRect(const gfx::Rect& contentRect) const;

    // Image and one-line title side by side plus the content insets, at least the background image's size.
    gfx::Size sizeThatFits(gfx::Size size) const override;
    void layoutSubviews() override;
    void drawRect(gfx::Context& context, const gfx::Rect& rect) override;

protected:
    void stateDidChange() override;

private:
    struct PartSizes {
        gfx::Size image;
        gfx::Size title;
    };
    PartSizes partSizes(const gfx::Rect& contentRect) const;
    gfx::Rect partRect(const gfx::Rect& contentRect, bool image) const;
    struct DimCache {
        gfx::ImagePtr source;
        bool darken = false;
        gfx::ImagePtr result;
    };
    // The image of the current state, darkened or faded when the state has no image of its own.
    gfx::ImagePtr shown(const std::map<unsigned, gfx::ImagePtr>& perState, DimCache& cache) const;
    void updateParts();

    std::map<unsigned, std::string> titles_;
    std::map<unsigned, gfx::Color> titleColors_;
    std::map<unsigned, gfx::Color> titleShadowColors_;
    std::map<unsigned, gfx::ImagePtr> images_;
    std::map<unsigned, gfx::ImagePtr> backgroundImages_;
    LabelPtr titleLabel_;
    ImageViewPtr imageView_;
    gfx::EdgeInsets contentInsets_;
    gfx::EdgeInsets titleInsets_;
    gfx::EdgeInsets imageInsets_;
    bool adjustsWhenHighlighted_ = true;
    bool adjustsWhenDisabled_ = true;

    // Last dimmed copies, so a state change does not redo the pixels every time.
    mutable DimCache imageDim_;
    mutable DimCache backgroundDim_;
};

using ButtonPtr = std::shared_ptr<Button>;

} // namespace ui
