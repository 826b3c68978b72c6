#pragma once
// The pages of web applications that expect the member signed in on the product's web site (the apps-and-games
// centre and the applications in it). Before the application shows, the page makes sure the web view carries a
// web sign-in: it opens the mobile login page, signs in there with the account and password digest the client
// holds when the page asks for it, then loads the application; meanwhile the web view hides behind the loading
// overlay. A tool bar goes back, forward and reloads.
//
// Main thread only.

#include "KNClasses/Components/Browser/KNBrowserToolBar.h"
#include "KNClasses/Tessel/KNTesViewController.h"

#include <cstdint>
#include <optional>
#include <string>

class KNAppBaseViewController : public KNTesViewController {
public:
    enum Process : int32_t { kChecking = 0, kSigningIn = 1, kShown = 2 };
    static constexpr std::string_view kRotateAnimationKey = "rotateAnimation";

    KNAppBaseViewController();

    // "https://<login host>/mlogin/auth/login" and "http://<mobile site>".
    static std::string mobileLoginURL();
    static std::string mobileSiteURL();
    // The first address of a hand-off: the login page, coming from the mobile site.
    static std::string handOffURL();
    // The login page with the stored account and password digest.
    static std::string signInURL();

    void loadView() override;
    void viewDidLoad() override;
    void kelvorViewDidUnload() override;
    void changeSkinAction(KCResManager& manager) override;

    void loadAppWithUrl(const std::string& url);
    void appAuthorize();
    void resaveCookie();
    void goBack();
    void goForward();
    void refreshWeb();
    void stopSpin();

    const std::optional<std::string>& startURL() const { return startURL_; }
    void setStartURL(std::optional<std::string> url) { startURL_ = std::move(url); }
    int32_t process() const { return process_; }
    void setProcess(int32_t process) { process_ = process; }
    const std::optional<std::string>& tempHomeUrl() const { return tempHomeUrl_; }
    const KNBrowserToolBar& toolBar() const { return toolBar_; }

protected:
    // The address of the page in the web view.
    std::string currentAddress() const;
    static bool isHandOffAddress(std::string_view address);
    // Whether the web view hides while this load runs (every hand-off page).
    bool hidesWebView() const;
    // After a finished page of the shown application: the history buttons and the spin.
    void updateToolBar(const std::string& address);

    std::optional<std::string> startURL_;
    int32_t process_ = kChecking;
    std::optional<std::string> tempHomeUrl_;
    KNBrowserToolBar toolBar_;
};

// The apps-and-games centre ("appcenter"), signed in on the web before it shows.
class KNAppGameViewController : public KNAppBaseViewController {
public:
    static constexpr std::string_view kClassName = "KNAppGameViewController";
    static constexpr std::string_view kTitle = "应用与游戏";

    KNAppGameViewController();
    static void registerClass();

    void viewDidLoad() override;
    void refresh() override;
    bool shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                    web::NavigationType type) override;
    bool shouldStartLoadWithWildRequest(const net::UrlRequest&) override { return true; }
    void webViewDidFinishLoad(web::WebView& webView) override;
    void didFailLoadWithError(web::WebView& webView, const net::Error& error) override;

private:
    base::ObserverToken refreshObservation_;
};
