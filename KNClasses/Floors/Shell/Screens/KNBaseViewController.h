#pragma once
// The base of most screens: it follows skin changes, owns the state overlay (KNOverlayView) that covers the
// content while it loads, when it is empty, after a failure or when access is refused, records a page view
// ("pageDispatch") on every appearance, and shows short text messages in a heads-up display.
//
// Skin registration (and whatever else a screen hands out references to itself for) needs shared ownership:
// make screens with KNBaseViewController::make<T>(...), which attaches them at once; a screen made another way
// is attached when its view is loaded.
//
// Main thread only (checked); the page view is recorded from the global queue.

#include "KNClasses/Floors/Shell/Screens/KNContentControllerDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNMemoryWarningViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Floors/Shell/Screens/KNSkinRegistration.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

class KNBaseViewController : public KNMemoryWarningViewController,
                             public KCResChangeSkinProtocol,
                             public KNContentControllerDelegate {
public:
    static constexpr std::string_view kLoadingText = "努力加载中...";
    static constexpr std::string_view kEmptyText = "暂无内容";
    static constexpr std::string_view kErrorText = "网络不给力，请稍后再试";
    static constexpr std::string_view kForbiddenText = "对方只公开了一部分信息，加为好友可以了解更多信息";
    static constexpr std::string_view kPageStatisticIdentifier = "pageDispatch";
    static constexpr double kOverlayFadeDuration = 0.3;
    static constexpr double kSimpleHUDDelay = 1.3;
    static constexpr double kSimpleHUDMargin = 10;

    template <class T, class... Args> static std::shared_ptr<T> make(Args&&... args) {
        auto screen = std::make_shared<T>(std::forward<Args>(args)...);
        screen->attachToOwner();
        return screen;
    }

    KNBaseViewController() = default;
    ~KNBaseViewController() override;

    // The inherited view, then the overlay (made on the first load and after each unload) on top of it,
    // hidden, with the default texts.
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void kelvorViewDidUnload() override;

    // Shows the state (KNOverlayView::Status) in the overlay and brings it to the front; any state but none
    // fades it in, none fades it out (or switches at once when the overlay does not animate).
    virtual void setOverlayStatus(int32_t status);

    // With a visible skinned overlay: restyles it and records the page again (viewWillAppear(false)).
    void changeSkinAction(KCResManager& manager) override;
    SkinFollowUp skinFollowUp() const override { return SkinFollowUp::Reappear; }
    void handleSwipeRight() override {}

    // A text-only heads-up display over the view, gone after the delay.
    void showSimpleHUD(const std::string& text, double delay = kSimpleHUDDelay);

    const std::shared_ptr<KNOverlayView>& overlayView() const { return overlayView_; }
    void setOverlayView(std::shared_ptr<KNOverlayView> overlay) { overlayView_ = std::move(overlay); }

    // Once owned: registers for skin changes and calls didAttachToOwner; later calls do nothing.
    void attachToOwner();
    bool isRegisteredForSkinChanges() const { return skinRegistration_.isRegistered(); }

protected:
    // The screen is owned by a std::shared_ptr now: subclasses hand out weak references to themselves here.
    virtual void didAttachToOwner() {}

private:
    std::shared_ptr<KNOverlayView> overlayView_;
    KNSkinRegistration skinRegistration_;
    bool attached_ = false;
};
