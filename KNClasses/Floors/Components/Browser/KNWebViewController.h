#pragma once
// The plain in-app browser: one web view under the screen's navigation bar, a tool bar at the bottom with back,
// forward and refresh, and a back button that leaves the screen. A screen makes it with an address and a title;
// the screen registry opens it as "KNWebViewController" with the parameters "url" and "title".
//
// Not for: pages that talk to native code, sharing, or load feedback: it shows no spinner and no error, and its
// buttons stay enabled whatever the history holds (a tap with nowhere to go does nothing).
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "platform/web/WebView.h"

#include <memory>
#include <optional>
#include <string>

class KNWebViewController : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNWebViewController";
    static constexpr double kToolBarHeight = 44;
    static constexpr double kToolButtonSide = 35;

    // initWithURL:title:
    static std::shared_ptr<KNWebViewController> create(std::string url, std::optional<std::string> title);
    KNWebViewController() = default;
    KNWebViewController(std::string url, std::optional<std::string> title);
    ~KNWebViewController() override;

    // Makes the class known to the screen registry under its own name.
    static void registerClass();

    // "url" and "title" of the dictionary; a missing title leaves the bar's title empty.
    void initWithParams(const base::Value& params) override;

    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;

    // Back or forward only when the history allows it.
    void goBack();
    void goForward();
    // A load in progress stops first; then the page loads again.
    void refreshWeb();
    // Pops the screen, animated.
    virtual void backButtonClicked();

    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    const std::optional<std::string>& navTitle() const { return navTitle_; }
    void setNavTitle(std::optional<std::string> title) { navTitle_ = std::move(title); }

    const std::shared_ptr<web::WebView>& webView() const { return webView_; }
    const std::shared_ptr<ui::View>& bottomToolBar() const { return bottomToolBar_; }
    const std::shared_ptr<ui::Button>& gobackButton() const { return gobackButton_; }
    const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }
    const std::shared_ptr<ui::Button>& refreshButton() const { return refreshButton_; }

private:
    net::UrlRequest pageRequest() const;

    std::string url_;
    std::optional<std::string> navTitle_;
    std::shared_ptr<web::WebView> webView_;
    std::shared_ptr<ui::View> bottomToolBar_;
    std::shared_ptr<ui::Button> gobackButton_;
    std::shared_ptr<ui::Button> nextButton_;
    std::shared_ptr<ui::Button> refreshButton_;
};
