#pragma once
// The first screen of a device without a session: three full-screen pictures that cross-fade and slowly move
// behind a bar that offers registration (also the freshman path), a look at people one may know, and the
// login screen. The screens it opens go on the application's root navigation controller through
// KNAccountsNavigation, which the program installs at launch.
//
// The slide show runs only while the screen is on show: it starts from slide 0 before every appearance and
// stops before the screen goes.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNMemoryWarningViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/base/Timer.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class KNLoginGuideViewController : public KNMemoryWarningViewController, public KNNavigationViewControllerDelegate {
public:
    static constexpr int32_t kImageCount = 3;
    static constexpr double kSlideInterval = 5.5;
    static constexpr double kSlideMoveDuration = 5.0;
    static constexpr double kFadeOutDuration = 4.0;
    static constexpr double kTipFadeOutDuration = 0.5;
    static constexpr double kFadeInDelay = 0.5;
    static constexpr double kFadeInDuration = 1.0;
    // The pixel rectangle of a tall guide picture that a 3.5-inch screen shows.
    static constexpr gfx::Rect kShortScreenCut{0, 88, 640, 960};

    static constexpr std::string_view kRegisterScreen = "KNRegisterViewController";
    static constexpr std::string_view kMatchForUnRegScreen = "MatchForUnReg";
    static constexpr std::string_view kLoginScreen = "login";
    static constexpr std::string_view kRegisterActionCode = "10403";
    static constexpr std::string_view kJustLookActionCode = "10360";

    KNLoginGuideViewController();
    ~KNLoginGuideViewController() override;

    void initWithParams(const base::Value& params) override { (void)params; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void kelvorViewDidUnload() override;

    void registAction(const ui::Button& sender);
    void justLookAction();
    void loginAction();

    void startSwitchSlides();
    void stopSwitchSlides();
    void switchSlide();

    // The frames between which a slide moves, from the main screen's size when the screen was made.
    gfx::Rect slideBeginFrameForIndex(int32_t index) const;
    gfx::Rect slideEndFrameForIndex(int32_t index) const;

    // A bar button with its picture above its title, added to the bar.
    ui::ButtonPtr buildButtonWithImageName(std::string_view imageKey, std::string_view hlImageKey,
                                           const std::string& title, void (KNLoginGuideViewController::*action)());

    // The guide picture of the slide: whole on a 4-inch screen, cut to kShortScreenCut on any other.
    static gfx::ImagePtr slideImage(int32_t index);
    // Starts decoding the pictures the guide shows at once (first slide, bar, logo, buttons) on a worker, for a
    // guide about to be the first screen.
    static void readAheadPictures();

    const std::vector<ui::ImageViewPtr>& imageArray() const { return imageArray_; }
    const std::vector<ui::LabelPtr>& tipArray() const { return tipArray_; }
    int32_t currentIndex() const { return currentIndex_; }
    bool isSwitching() const { return slideSwitchTimer_.isValid(); }
    const ui::ImageViewPtr& guideBarView() const { return guideBarView_; }
    const ui::ImageViewPtr& logoView() const { return logoView_; }
    const ui::ButtonPtr& registBtn() const { return registBtn_; }
    const ui::ButtonPtr& justLookBtn() const { return justLookBtn_; }
    const ui::ButtonPtr& loginBtn() const { return loginBtn_; }
    const ui::ButtonPtr& freshManRegistBtn() const { return freshManRegistBtn_; }

private:
    std::weak_ptr<KNLoginGuideViewController> weakSelf();
    // Makes the view's coordinates those of the screen, wherever the container put the view.
    void alignWithScreen();
    void pushRoute(std::string_view route);

    std::vector<ui::ImageViewPtr> imageArray_;
    std::vector<ui::LabelPtr> tipArray_;
    base::Timer slideSwitchTimer_;
    int32_t imageCount_ = kImageCount;
    int32_t currentIndex_ = -1;
    ui::ImageViewPtr guideBarView_;
    ui::ImageViewPtr logoView_;
    ui::ButtonPtr registBtn_;
    ui::ButtonPtr justLookBtn_;
    ui::ButtonPtr loginBtn_;
    ui::ButtonPtr freshManRegistBtn_;
    double screenWidth_ = 0;
    double screenHeight_ = 0;
};
