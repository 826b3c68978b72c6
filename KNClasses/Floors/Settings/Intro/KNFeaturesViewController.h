#pragma once
// The new features of this client version: three full-screen pictures and a last page with a start button,
// paged sideways. The application delegate shows it after a first sign-in (or the first start of a new version)
// and hears startExperience when the member leaves it, to go on to the main container; the settings screen
// shows it again with nobody listening. The start button is the only way out.
//
// While it shows, the status bar is hidden and the in-app message pop-ups are off. A page's picture is read when
// the page or a neighbour shows, so that opening the pages reads two pictures, not four.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNMemoryWarningViewController.h"

#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

class KNFeaturesViewController;

class KNFeaturesViewControllerDelegate {
public:
    virtual ~KNFeaturesViewControllerDelegate() = default;
    // The member pressed the start button of the first-run pages.
    virtual void startExperience(KNFeaturesViewController& screen) = 0;
};

class KNFeaturesViewController : public KNMemoryWarningViewController, public ui::ScrollViewDelegate {
public:
    // Posted with a number object: kPopUpsOff while the pages show, kPopUpsOn when they close.
    static constexpr std::string_view kMessagePopShowNotification = "kKNNotifyMessagePopShow";
    static constexpr int64_t kPopUpsOff = 13;
    static constexpr int64_t kPopUpsOn = 12;
    static constexpr int kPageCount = 4;
    static constexpr double kStartButtonWidth = 178.5;
    static constexpr double kStartButtonHeight = 36;
    // The start button's top above the bottom edge, on a 4-inch screen and on a shorter one.
    static constexpr double kStartButtonRiseTall = 72;
    static constexpr double kStartButtonRise = 60;
    static constexpr double kCloseDuration = 1.5;
    static constexpr double kCloseAlpha = 0.4;
    static constexpr double kCloseScale = 1.2;

    static std::shared_ptr<KNFeaturesViewController> create();
    // Hides the status bar.
    KNFeaturesViewController();
    ~KNFeaturesViewController() override;

    // The picture of a page ("introduced_1" ... "introduced_4"): on a 4-inch screen the "_iphone5" file at
    // scale 1, else the plain one; the skin's picture of that name when the bundle has none.
    static gfx::ImagePtr pageImage(std::string_view page);
    // 320 x 568 points (or 640 x 1136 pixels).
    static bool isTallScreen();

    void loadView() override;
    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
    bool shouldAutorotate() const override { return false; }
    void kelvorViewDidUnload() override;

    // The last page at `frame`: its picture and the start button.
    std::shared_ptr<ui::View> theLastView(const gfx::Rect& frame);
    // The start button: shows the status bar and the pop-ups again, lets the pages grow and fade, then tells the
    // delegate (first run only) and goes.
    void startExperiences();
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    const std::shared_ptr<ui::ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<ui::PageControl>& pageControl() const { return pageControl_; }
    const std::shared_ptr<ui::Button>& startButton() const { return startButton_; }
    bool isFirst() const { return isFirst_; }
    void setIsFirst(bool first) { isFirst_ = first; }
    std::shared_ptr<KNFeaturesViewControllerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KNFeaturesViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    void closed();
    // Reads the pictures of `page` and its neighbours that are not read yet.
    void showPicturesNear(int page);

    std::shared_ptr<ui::ScrollView> scrollView_;
    std::shared_ptr<ui::PageControl> pageControl_;
    std::shared_ptr<ui::Button> startButton_;
    // The picture of each page, the last one's under its start button.
    std::array<std::shared_ptr<ui::ImageView>, kPageCount> pictures_;
    std::array<bool, kPageCount> read_{};
    bool isFirst_ = false;
    bool closing_ = false;
    std::weak_ptr<KNFeaturesViewControllerDelegate> delegate_;
};
