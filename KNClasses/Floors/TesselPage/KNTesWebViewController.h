#pragma once
// The in-app browser for links the client does not handle itself ("webView"): the page under the client's
// bar, its title taken from the page ("浏览网页" until then), and a bottom tool bar with back, forward and
// refresh. Links the URL map cannot route load in place. Opened by address, pushed or presented modally in
// its own navigation controller.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Floors/TesselPage/KNTesViewController.h"

#include "KNClasses/Floors/Components/Browser/KNBrowserToolBar.h"

#include "platform/ui/Button.h"

class KNTesWebViewController : public KNTesViewController, public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNTesWebViewController";
    static constexpr std::string_view kDefaultTitle = "浏览网页";
    static constexpr std::string_view kCannotOpenText = "无法打开该页面";
    // The stack's pan mode while the page is its first screen: no swipe back.
    static constexpr int32_t kNoSwipeBack = 1;

    KNTesWebViewController() { initNavParts(); }
    explicit KNTesWebViewController(std::string_view urlString) : KNTesViewController(urlString) { initNavParts(); }
    explicit KNTesWebViewController(std::shared_ptr<TesselURLAction> action) : KNTesViewController(std::move(action)) {
        initNavParts();
    }

    static void registerClass();
    // The page over the whole program: in a navigation of its own, presented on the root navigation controller
    // after whatever it presented is gone.
    static void presentOverProgram(std::string_view urlString);
    // "url" of the dictionary.
    void initWithParams(const base::Value& params) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void kelvorViewDidUnload() override;

    void goBack();
    void goForward();
    void refreshWeb();
    // Leaves the browser: the root navigation controller's modal screen goes, or the page is popped.
    void backButtonAction();
    // Empty: the default title.
    void setTitle(std::string title) override;

    bool shouldStartLoadWithWildRequest(const net::UrlRequest& request) override;
    bool shouldFinishLoadWithTesselJS(web::WebView& webView) override;
    void didFailLoadWithError(web::WebView& webView, const net::Error& error) override;

    const std::shared_ptr<ui::View>& bottomToolBar() const { return toolBar_.bar; }
    const std::shared_ptr<ui::Button>& gobackButton() const { return toolBar_.gobackButton; }
    const std::shared_ptr<ui::Button>& nextButton() const { return toolBar_.nextButton; }
    const std::shared_ptr<ui::Button>& refreshButton() const { return toolBar_.refreshButton; }

protected:
    bool isPlainPage() const override { return false; }
    bool keepsDecelerationRate() const override { return true; }

private:
    void initNavParts();

    KNBrowserToolBar toolBar_;
};
