#pragma once
// The first-use introduction of location-based groups: three pages of pictures and texts that page together
// over a background with a drifting cloud. Skipping (the bar's button, "完成" on the last page, or a swipe to
// the left) records that the introduction was seen and asks whether the member may create a group: at the
// limit it says so, otherwise the creation guide takes its place.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/SwipeGestureRecognizer.h"

#include <memory>
#include <string_view>

class KNGroupUserGuidViewController : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNGroupUserGuidViewController";
    static constexpr std::string_view kSkipTitle = "跳过";
    static constexpr std::string_view kDoneTitle = "完成";
    static constexpr std::string_view kLimitTitle = "您创建的群已达到上限";
    static constexpr double kCloudSeconds = 22.0;

    static void registerClass();
    void initWithParams(const base::Value&) override {}

    void loadView() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void kelvorViewDidUnload() override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // The skip step.
    void skinUserGuide();
    void executeCloudAnimation();

    int32_t numberOfPage() const { return numberOfPage_; }
    const std::shared_ptr<ui::ScrollView>& scrollViewPicture() const { return scrollViewPicture_; }
    const std::shared_ptr<ui::ScrollView>& scrollViewText() const { return scrollViewText_; }
    const std::shared_ptr<ui::ImageView>& cloudView() const { return cloudView_; }
    const std::shared_ptr<ui::SwipeGestureRecognizer>& swipeGestureRecognizer() const { return swipe_; }

private:
    void customScroolViewContent(ui::ScrollView& scrollView, std::string_view imageName, double imageTop);
    void showWaitView();
    void cancelWaitView();
    void openCreationGuide(const KNGroupCreationGuideItem& item);

    int32_t numberOfPage_ = 3;
    bool stopAnimation_ = false;
    std::shared_ptr<ui::ImageView> cloudView_;
    std::shared_ptr<ui::ScrollView> scrollViewPicture_;
    std::shared_ptr<ui::ScrollView> scrollViewText_;
    ui::HUDPtr progressHud_;
    std::shared_ptr<ui::SwipeGestureRecognizer> swipe_;
};
