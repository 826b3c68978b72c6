#pragma once
// The pages of web applications that expect the member signed in on the product's web site (the apps-and-games
// centre and the applications in it). Before the application shows, the page makes sure the web view carries a
// web sign-in: it opens the mobile login page, signs in there with the account and password digest the client
// holds when the page asks for it, then loads the application; meanwhile the web view hides behind the loading
// overlay. A tool bar goes back, forward and reloads.
//
// Main thread only.

#include "KNClasses/Floors/Components/Browser/KNBrowserToolBar.h"
#include "KNClasses/Floors/TesselPage/KNTesViewController.h"

#include <cstdint>
#include <functional>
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
    // One finished page of the hand-off: the next step, or the application shown with its title. A hand-off
    // page while the application shows takes the fixed title (and, when asked, loads the application again);
    // a refused stored account calls `refused`.
    void finishHandOff(web::WebView& webView, const std::string& fixedTitle, bool reloadOnHandOffPage,
                       const std::function<void()>& refused);
    // The application's own page finished with this title.
    virtual void applicationPageShown(const std::string& title) { setTitle(title); }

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

struct KNCatalogItem;

// One application of the centre, presented from the menu: a web application (type 1) opens its start page once
// it is set up, else its download page; downloadable applications (2, 3) always their download page. A store
// link closes the page and goes to the store.
class KNAppViewController : public KNAppBaseViewController {
public:
    static constexpr std::string_view kStartFailedTitle = "启动应用失败，请稍后重试";

    explicit KNAppViewController(const KNCatalogItem& item);

    void loadView() override;
    void viewDidLoad() override;
    void backAction();
    bool shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                    web::NavigationType type) override;
    bool shouldStartLoadWithWildRequest(const net::UrlRequest&) override { return true; }
    void webViewDidFinishLoad(web::WebView& webView) override;
    void didFailLoadWithError(web::WebView& webView, const net::Error& error) override;
    void applicationPageShown(const std::string& title) override;

    const std::string& cellTitle() const { return cellTitle_; }
    int32_t type() const { return type_; }
    bool isCanOauth() const { return isCanOauth_; }
    bool isInnerError() const { return isInnerError_; }
    const std::string& webViewTitle() const { return webViewTitle_; }

private:
    std::string cellTitle_;
    std::string appStartURL_;
    std::string appDownloadURL_;
    int32_t type_ = 0;
    bool isCanOauth_ = false;
    bool isInnerError_ = false;
    std::string webViewTitle_;
};
