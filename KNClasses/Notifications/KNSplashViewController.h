#pragma once
// One splash page full screen: the unpacked package's "index.html" in a hybrid page, so that the page can
// use the bridge. A grey cover with the logo, a spinner, "努力加载中......" and "取消" hides the page until it
// has loaded; the page closes itself after its time unless it used the bridge or left for another address.
// Its action codes are the splash id plus 1-3 (shown after a push, a local notice, at start-up), 4 (a link
// away, the bridge's "openURL") and 5 (the bridge's "public"). The page may put its splash on the blacklist.
//
// Closing runs every step whatever closes it (the timer, "取消", the page's "dismiss", a link opened apart,
// coming back from a pushed screen): the timer stops, the screen leaves the modal stack once, the manager's
// shown flag clears, the pop-ups and the send-queue notice come back.
//
// Made by the splash manager through the screen factory. Main thread only.

#include "KNClasses/Floors/Settings/KNSplashManager.h"
#include "KNClasses/Floors/TesselPage/KNTesPageKinds.h"
#include "KNClasses/Floors/TesselPage/TesselBaseViewController.h"

#include "platform/base/Timer.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"

#include <optional>
#include <string>

class KNSplashViewController : public TesselBaseViewController, public KNSplashScreen, public KNTesSplashPage {
public:
    static constexpr std::string_view kClassName = "KNSplashViewController";
    static constexpr std::string_view kLoadingText = "努力加载中......";
    static constexpr double kHideDelay = 0.8;

    static void registerClass();

    KNSplashViewController();
    ~KNSplashViewController() override;
    void initWithSplashId(const std::string& splashId, double autoCloseTime, int32_t type);

    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;

    // --- The page
    void loadNewURLString(const std::string& url, double autoCloseTime) override;
    bool shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                    web::NavigationType type) override;
    void webViewDidFinishLoad(web::WebView& webView) override;
    bool shouldStartLoadWithWildRequest(const net::UrlRequest& request) override;
    bool shouldFinishLoadWithTesselJS(web::WebView& webView) override {
        (void)webView;
        return true;
    }
    void pushViewController(std::shared_ptr<ui::ViewController> screen, bool animated) override;
    bool dismissModalViewControllerAnimated(bool animated, std::function<void()> completion = nullptr) override;
    // Coming back from a screen the page pushed closes the splash too.
    void viewWillAppear(bool animated) override;

    // --- KNTesSplashPage
    int32_t splashId() const override;
    void addSelfToBlackList(bool add) override;

    void hideLoading();
    void closeSplash();

    const std::optional<std::string>& splashIdText() const { return splashId_; }
    int32_t splashType() const { return splashType_; }
    bool isTimerRunning() const { return timer_.isValid(); }
    const std::shared_ptr<ui::View>& loadingView() const { return loadingView_; }
    const std::shared_ptr<ui::Button>& closeButton() const { return closeButton_; }

private:
    void startTimer(double seconds);
    void countAction(int offset) const;
    // Leaves the modal stack and undoes what showing did; once.
    void finish(int animationType);

    std::shared_ptr<ui::Button> closeButton_;
    std::optional<std::string> splashId_;
    base::Timer timer_;
    base::Timer hideTimer_;
    std::shared_ptr<ui::View> loadingView_;
    std::shared_ptr<ui::ActivityIndicator> activityView_;
    int32_t splashType_ = 0;
    bool firstCallWebViewFinished_ = false;
    bool transferredToOtherView_ = false;
    bool closed_ = false;
};
