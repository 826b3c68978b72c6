#pragma once
// The 50-point bar at the bottom of the album grid, the photo editor, the crop screen and the watermark editor:
// a left button, a right button and, over the right button, a badge with a count. With a count of 0 the right
// button is dimmed and off and the badge hidden. Each screen dresses the buttons; the delegate hears them.
//
// Main thread only.

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class KNImagePickerToolBar;

class KNImagePickerToolBarDelegate {
public:
    virtual ~KNImagePickerToolBarDelegate() = default;
    virtual void knImageToolBarClickLeftButton(KNImagePickerToolBar& bar) { (void)bar; }
    // The right button or the badge.
    virtual void knImageToolBarClickRightButton(KNImagePickerToolBar& bar) { (void)bar; }
};

class KNImagePickerToolBar : public ui::View {
public:
    static constexpr double kHeight = 50;
    static constexpr const char* kBadgeAnimationKey = "animationForRightBadgeButton";

    static std::shared_ptr<KNImagePickerToolBar> create(const gfx::Rect& frame);
    explicit KNImagePickerToolBar(const gfx::Rect& frame);

    void setDelegate(std::weak_ptr<KNImagePickerToolBarDelegate> delegate) { delegate_ = std::move(delegate); }
    void setLeftButtonTitle(const std::string& left, const std::string& right);
    // Skin picture names; an empty name leaves the button without one.
    void setLeftButtonImagePath(const std::string& left, const std::string& right);
    void setLeftButtonBackgroundImagePath(const std::string& left, const std::string& right);
    void setRightBageNumber(unsigned count) { setRightBageNumber(count, true); }
    void setRightBageNumber(unsigned count, bool animation);
    static std::shared_ptr<ui::KeyframeAnimation> animationForRightBadgeButton();

    void layoutSubviews() override;

    const std::shared_ptr<ui::Button>& leftButton() const { return leftButton_; }
    const std::shared_ptr<ui::Button>& rightButton() const { return rightButton_; }
    const std::shared_ptr<ui::Button>& rightBadgeButton() const { return rightBadgeButton_; }

private:
    void build();
    void clickLeftButton();
    void clickBadgeButton();

    std::weak_ptr<KNImagePickerToolBarDelegate> delegate_;
    std::shared_ptr<ui::ImageView> background_;
    std::shared_ptr<ui::Button> leftButton_;
    std::shared_ptr<ui::Button> rightButton_;
    std::shared_ptr<ui::Button> rightBadgeButton_;
};
