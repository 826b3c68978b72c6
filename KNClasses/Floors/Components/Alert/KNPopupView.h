#pragma once
// A small panel that its owner fills with subviews (buttons, a background picture) and presents just under a
// target view inside a container, with a pop or a fade-and-slide, and dismisses again. Every presentation
// adds the pointer's height to the panel.
//
// Not for: panels over the dimmed screen (BlockBackground), menus of the navigation bar.
//
// Main thread only.

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>

class KNPopupView;

class KNPopupViewDelegate {
public:
    virtual ~KNPopupViewDelegate() = default;
    virtual void popupViewWasDismissedByUser(KNPopupView& popup) = 0;
    virtual void popupViewDirectionChanged(int32_t direction) = 0;
    // The popup's x in its container; nothing: the delegate does not choose (the popup stays at x 0).
    virtual std::optional<double> popupViewGetViewFrameX(KNPopupView& popup) = 0;
};

class KNPopupView : public ui::View {
public:
    enum Animation : int32_t { AnimationFadeAndSlide = 0, AnimationPop = 1 };

    // The popup overlaps the target's bottom edge by this much.
    static constexpr double kTargetOverlap = 6;
    static constexpr double kSlideDistance = 10;
    static constexpr double kPopDuration = 0.15;
    static constexpr double kPopSettleDuration = 0.1;

    static std::shared_ptr<KNPopupView> create(const gfx::Rect& frame = {});
    explicit KNPopupView(const gfx::Rect& frame = {});
    ~KNPopupView() override;

    std::shared_ptr<KNPopupViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KNPopupViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // The object it was presented for: set by the first presentation when none was set, cleared on dismissal.
    const std::shared_ptr<void>& targetObject() const { return targetObject_; }
    void setTargetObject(std::shared_ptr<void> object) { targetObject_ = std::move(object); }
    int32_t animation() const { return animation_; }
    void setAnimation(int32_t animation) { animation_ = animation; }
    double pointerSize() const { return pointerSize_; }
    void setPointerSize(double size) { pointerSize_ = size; }

    const std::shared_ptr<ui::ImageView>& backgroundView() const { return backgroundView_; }
    // The picture fills the popup, beneath every other subview; the popup's own colour goes clear.
    void setBackgroundView(std::shared_ptr<ui::ImageView> view);

    // Adds the popup to `container`, its top edge 6 points above the target's bottom edge (or at the
    // container's edge the target lies beyond), at x 0 or where the delegate says.
    void presentPointingAtView(const ui::ViewPtr& target, const ui::ViewPtr& container, bool animated);
    // Without animation at once; with it the popup fades out in place first.
    void dismissAnimated(bool animated);
    void finaliseDismiss();

private:
    std::weak_ptr<KNPopupViewDelegate> delegate_;
    std::shared_ptr<void> targetObject_;
    int32_t animation_ = AnimationFadeAndSlide;
    std::shared_ptr<ui::ImageView> backgroundView_;
    double pointerSize_ = 5.0;
};
