#pragma once
// The cover picture at the top of a member's or a public page's home. It shows a downloaded picture as wide
// as the cover, placed vertically by a stored position (netScale) so that a reference point of the picture
// meets the owner's head (x 15, y 168 in the cover); lets the owner drag it up and down inside a 200-point
// window to choose a new position; cuts out the visible part for upload; and plays one of eight particle
// effects over it.
//
// The owning screens read and store the position and the effect type, send them to the server and count a
// chosen effect in the action log (addActionLogWithEmitterType). The head widths are kept for them; the
// cover's own arithmetic does not use them.
//
// Not for: the head picture itself (KNUserHead), the stretching header around the cover (the screens').
//
// Main thread only, the download answers included.

#include "KNClasses/Floors/Heads/KVEmitterLayer.h"

#include "core/Picwell/PicwellManager.h"

#include "platform/gfx/Image.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

// A stored cover position: the head reference point as fractions of the picture's width and height, and the
// scale factors stored with it.
struct CGCoverScale {
    float headLeft = 0;
    float headTop = 0;
    float widthtScale = 1;
    float heightScale = 1;
};

class CoverUpdateDelegate {
public:
    virtual ~CoverUpdateDelegate() = default;
    // The picture's vertical offset after a display: 0, or the gap above it that the owner takes up.
    virtual void coverDidUpdate(float offset) { (void)offset; }
    // A downloaded picture is shown.
    virtual void coverImageDidFinishLoad() {}
};

class KVUICover : public ui::Control {
public:
    // The head reference point in the cover, the height of the window the picture moves in, and the height
    // from which a new picture's height scale is derived.
    static constexpr double kHeadX = 15;
    static constexpr double kHeadY = 168;
    static constexpr double kMoveWindowHeight = 200;
    static constexpr double kReferenceHeight = 246;
    // The cut-out is this high for its width (200 of 320).
    static constexpr double kCutAspect = 0.625;
    // Effect types: 0 none, 1 bubbles, 2 none, 3 flowers, 4 fire, 5 snow, 6 rain, 7 hearts, 8 stars,
    // 9 fireflies.
    static constexpr int32_t kLastSpecial = 9;

    static std::shared_ptr<KVUICover> create(const gfx::Rect& frame = {});
    explicit KVUICover(const gfx::Rect& frame = {});
    ~KVUICover() override;

    const ui::ImageViewPtr& imageView() const { return imageView_; }
    const std::shared_ptr<ui::ActivityIndicator>& indicator() const { return indicator_; }
    const gfx::ImagePtr& image() const { return image_; }

    // --- Pictures
    // Keeps and shows the picture at the stored position; nothing for none.
    void setImage(gfx::ImagePtr image);
    // Shows a newly picked picture with its top at the cover's top and derives the position from it.
    void setImageFullSize(gfx::ImagePtr image);
    void setImageWithURL(std::string_view url);
    // Cancels this cover's earlier downloads and shows the placeholder at once.
    void setImageWithURL(std::string_view url, gfx::ImagePtr placeholder);
    // The download's answers.
    void webImageManagerDidFinishWithImage(PicwellManager& manager, const gfx::ImagePtr& image);
    void webImageManagerDidFailWithErrorForURL(PicwellManager& manager, const std::optional<net::Error>& error,
                                               const std::string& url);

    // --- Position
    CGCoverScale netScale() const { return netScale_; }
    void setNetScale(const CGCoverScale& scale) { netScale_ = scale; }
    void setCoverPosition(const CGCoverScale& scale, gfx::ImagePtr image);
    // Stores the position and the head width (the cover's own when 0); the picture is not shown again.
    void setCoverPosition(const CGCoverScale& scale, float headWidth);
    double currX() const { return currX_; }
    double currY() const { return currY_; }
    // One drag step: the picture moves by dy inside its window (dx is not used) and the position follows.
    void moveToX(double dx, double dy);
    // The visible part of the full picture, for upload; none without a picture.
    gfx::ImagePtr createCoverImage() const;

    // --- Flags and owner state
    bool canMove() const { return canMove_; }
    void setCanMove(bool canMove) { canMove_ = canMove; }
    bool isFullSize() const { return isFullSize_; }
    void setIsFullSize(bool fullSize) { isFullSize_ = fullSize; }
    int32_t coverstate() const { return coverstate_; }
    // 1: the cover of a page header, whose owner takes up a gap above the picture; 2: being repositioned.
    void setCoverstate(int32_t state) { coverstate_ = state; }
    bool isNeedEmmitter() const { return isNeedEmmitter_; }
    void setIsNeedEmmitter(bool need) { isNeedEmmitter_ = need; }
    float headWidth() const { return headWidth_; }
    void setHeadWidth(float width) { headWidth_ = width; }
    float netheadWidth() const { return netheadWidth_; }
    void setDelegate(std::weak_ptr<CoverUpdateDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::weak_ptr<CoverUpdateDelegate>& delegate() const { return delegate_; }

    // --- Particle effects
    int32_t special() const { return special_; }
    // Types outside 0...9 are logged and stored as 0.
    void setSpecial(int32_t special);
    // Replaces a running effect with the one of special().
    void startEmmitter();
    void cancelEmmitter();
    // Builds the effect of special() into the effect view; nothing for types 0 and 2.
    void EmitterLayer();
    const ui::ViewPtr& emmitter() const { return emmitter_; }
    // The action-log code of an effect type; none for types without one.
    static std::optional<std::string_view> actionCodeForEmitterType(int32_t type);
    static void addActionLogWithEmitterType(int32_t type);

    // --- Touches
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;

protected:
    bool beginTrackingWithTouch(const ui::Touch& touch, const ui::Event& event) override;
    bool continueTrackingWithTouch(const ui::Touch& touch, const ui::Event& event) override;

private:
    class Asker;

    void initMemberVariables();
    void calculatAndSetImageInCover();
    void cancelDownloads();

    ui::ImageViewPtr imageView_;
    gfx::ImagePtr image_;
    std::shared_ptr<ui::ActivityIndicator> indicator_;
    CGCoverScale netScale_;
    double currX_ = 0;
    double currY_ = 0;
    gfx::Point gestureStartPoint_;
    double offsetX_ = 0;
    double offsetY_ = 0;
    bool canMove_ = false;
    bool isFullSize_ = false;
    float headWidth_ = 70;
    float netheadWidth_ = 0;
    int32_t special_ = 0;
    ui::ViewPtr emmitter_;
    int32_t coverstate_ = 0;
    std::weak_ptr<CoverUpdateDelegate> delegate_;
    std::shared_ptr<PicwellManager> manager_;
    std::shared_ptr<Asker> asker_;
    bool isNeedEmmitter_ = true;
};

using KVUICoverPtr = std::shared_ptr<KVUICover>;
