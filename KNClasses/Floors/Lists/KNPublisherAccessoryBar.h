#pragma once
// The 44-point top bar of the publisher screens: a skinned background, a back button, a title after it and a
// send button on the right. It lays out and reports taps; its owner sets the texts and answers the taps.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string>

class KNPublisherAccessoryBar;

// Both taps are optional: the defaults do nothing.
class KNPublisherAccessoryBarDelegate {
public:
    virtual ~KNPublisherAccessoryBarDelegate() = default;
    virtual void publisherAccessoryBarLeftButtonClick(KNPublisherAccessoryBar& bar) { (void)bar; }
    // The bar itself always passes no parameters.
    virtual void publisherAccessoryBarRightButtonClick(KNPublisherAccessoryBar& bar, const base::Value* params) {
        (void)bar, (void)params;
    }
};

class KNPublisherAccessoryBar : public KNView {
public:
    static constexpr double kBarHeight = 44;
    static constexpr double kTitlePadding = 10;

    static std::shared_ptr<KNPublisherAccessoryBar> create(const gfx::Rect& frame);
    explicit KNPublisherAccessoryBar(const gfx::Rect& frame);

    const std::string& title() const { return title_; }
    // Shown at the next layout.
    void setTitle(std::string title);
    bool backButtonEnable() const { return backButtonEnable_; }
    void setBackButtonEnable(bool enable);
    bool rightButtonEnable() const { return rightButtonEnable_; }
    void setRightButtonEnable(bool enable);
    // The send button's size while it has no image.
    void setRightButtonSize(gfx::Size size) { rightButtonSize_ = size; }
    int32_t publishState() const { return publishState_; }
    void setPublishState(int32_t state) { publishState_ = state; }

    void setPublisherBarDelegate(std::weak_ptr<KNPublisherAccessoryBarDelegate> delegate) {
        delegate_ = std::move(delegate);
    }

    const std::shared_ptr<ui::ImageView>& backgroundView() const { return backgroundView_; }
    const std::shared_ptr<ui::Button>& backButton() const { return backButton_; }
    const std::shared_ptr<ui::Button>& rightButton() const { return rightButton_; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }

    void layoutSubviews() override;
    void changeSkinAction(KCResManager& manager) override;

private:
    void build();
    void applySkin();
    // The image's size; with a title on the background, the title's width and the background's height; else
    // the size the owner set.
    gfx::Size rightButtonSize() const;

    std::shared_ptr<ui::ImageView> backgroundView_;
    std::shared_ptr<ui::Button> backButton_;
    std::shared_ptr<ui::Button> rightButton_;
    std::shared_ptr<ui::Label> titleLabel_;
    std::string title_;
    std::weak_ptr<KNPublisherAccessoryBarDelegate> delegate_;
    int32_t publishState_ = 0;
    gfx::Size rightButtonSize_;
    bool backButtonEnable_ = true;
    bool rightButtonEnable_ = true;
};
