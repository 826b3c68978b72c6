#pragma once
// The public pages to explore ("publichomelist"): a hybrid page on the default web host, the explore list for
// members and the public pages' feed for visitors, loaded cache-first, with a bottom tool bar to move through
// the pages opened from it. While the page's keyboard is up the screen cannot be swiped back.
//
// Main thread only.

#include "KNClasses/Floors/TesselPage/KNTesViewController.h"

#include "KNClasses/Floors/Components/Browser/KNBrowserToolBar.h"

#include "platform/ui/Button.h"

class KNPublicHomeListViewController : public KNTesViewController {
public:
    static constexpr std::string_view kClassName = "KNPublicHomeListViewController";
    static constexpr std::string_view kTitle = "公共主页";

    KNPublicHomeListViewController();

    static void registerClass();
    // "http://<default host>/newpage/explore" for a member, "/page/feed" for a visitor.
    static std::string listAddress();

    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;

    void goBack();
    void goForward();
    void refreshWeb();
    // Swipe-back off while the keyboard is up.
    void disablePanGesture(bool disable);

    bool shouldStartLoadWithWildRequest(const net::UrlRequest& request) override;
    bool shouldFinishLoadWithTesselJS(web::WebView& webView) override;

    const std::shared_ptr<ui::View>& bottomToolBar() const { return toolBar_.bar; }
    const std::shared_ptr<ui::Button>& gobackButton() const { return toolBar_.gobackButton; }
    const std::shared_ptr<ui::Button>& nextButton() const { return toolBar_.nextButton; }

private:
    KNBrowserToolBar toolBar_;
    base::ObserverToken keyboardShown_;
    base::ObserverToken keyboardHidden_;
};
