#pragma once
// The preview of an own photo as the chat background: the sized photo, tiled when it is small, otherwise shown
// at its size in a scroll view that starts centred, so the member chooses what stays visible. A tap shows or
// hides the bar; the bar's button keeps the choice (the visible part, or the tile) as the member's background
// for every conversation and returns to the conversation below.
//
// Make it with KNBaseViewController::make, then initWithSelectedImage. Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

#include <memory>

class KNChatBackgroundPreViewController : public KNNavigationViewController {
public:
    static constexpr std::string_view kTitle = "预览";
    static constexpr std::string_view kConfirmTitle = "确定";
    static constexpr std::string_view kDialogueClass = "KSChatMucDialogueViewController";

    void initWithSelectedImage(const gfx::ImagePtr& image);
    void viewDidLoad() override;
    void buttonConfirm();

    const gfx::ImagePtr& reSizeImage() const { return reSizeImage_; }
    bool isPatternImage() const { return isPatternImage_; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }

private:
    gfx::ImagePtr reSizeImage_;
    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::ImageView> currentImageView_;
    bool isPatternImage_ = true;
    bool isNavHidden_ = false;
};
