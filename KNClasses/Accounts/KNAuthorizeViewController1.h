#pragma once
// The first form of single sign-on: another application opens "kelvoriphone://authorize?api_key=..." and
// this screen asks the server who that application is ("app/getInfo"), shows a page naming it and what it may
// do, lets the member confirm with the client's signed-in account or sign in with another, asks for a session
// of the calling application ("client/login" under its API key) and answers at "km<app id>://success?..."
// with the session key and the user secret encrypted with the application's secret; a refusal answers
// "km<app id>://cancel".
//
// Each value of the answer is percent-escaped, so the Base64 secret arrives whole. An authorisation that lacks
// the account, its password digest, the session key or the secret is not sent: the error panel shows.
//
// Not for: the second form ("kelvorios://"), KNAuthorizeViewController2.
//
// Main thread only.

#include "KNClasses/Accounts/KNAuthorizeFormViewController.h"
#include "KNClasses/Accounts/KNAuthorizeViewController2.h"

#include "KCCommon/KCGeneralRequestAssistant.h"

#include "platform/web/WebView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNAuthorizeViewController1 : public KNAuthorizeFormViewController {
public:
    // process: the application's information (also while the login panel is up); the authorisation.
    static constexpr int32_t kProcessAppInfo = 1;
    static constexpr int32_t kProcessAuthorize = 5;
    static constexpr std::string_view kLoginTitle = "授权登录";
    static constexpr double kPageCenterInLogin = 294;
    static constexpr double kPageCenterInAuthorize = 161;

    // initWithSSOInfo:
    static std::shared_ptr<KNAuthorizeViewController1> create(std::shared_ptr<KNSSOInfo> ssoInfo);
    explicit KNAuthorizeViewController1(std::shared_ptr<KNSSOInfo> ssoInfo);
    ~KNAuthorizeViewController1() override;

    // The request of the query pushed on the stack, animated.
    static std::shared_ptr<KNAuthorizeViewController1> openOn(ui::NavigationController& root, const base::Value& query);
    // Every first-form screen of the stack and what lies above it popped, without animation.
    static void dropFrom(ui::NavigationController& root);
    // The page of the reply: the template's placeholders filled.
    static std::string thirdAppPage(std::string_view pageTemplate, const base::Value& reply);

    void viewDidLoad() override;
    void kelvorViewDidUnload() override;

    void getThirdAppInfo();
    void requestDidSuccessed(const base::Value& reply);
    void requestDidError(const KCError& error);
    void toAuthorizeView();
    void showLoginView();
    void authorizeAction();
    void authorizeCancalAction();
    void backAction() override;
    void tryAgainAction() override;
    void otherLogin();

    int32_t process() const { return process_; }
    const base::Value& theThirdAppInfo() const { return theThirdAppInfo_; }
    const std::optional<base::Value>& otherUserInfo() const { return otherUserInfo_; }
    const std::shared_ptr<ui::View>& authorizeView() const { return authorizeView_; }
    const std::shared_ptr<ui::Label>& loginIDLabel() const { return loginIDLabel_; }
    const std::shared_ptr<ui::Button>& otherLoginBtn() const { return otherLoginBtn_; }
    const std::shared_ptr<ui::Button>& cancelAuthorizeBtn() const { return cancelAuthorizeBtn_; }
    const std::shared_ptr<ui::Button>& authorizeBtn() const { return authorizeBtn_; }
    const std::shared_ptr<web::WebView>& thirdInfoWebview() const { return thirdInfoWebview_; }
    // The page loaded into the page view last.
    const std::string& loadedPage() const { return loadedPage_; }

protected:
    void arrangePanels() override;
    void loginSucceeded(const base::Value& reply) override;

private:
    void sendAssisted(base::Dictionary params, std::string_view method);
    void movePage(const std::shared_ptr<ui::View>& panel, double centerY);
    std::string answerURL(const std::string& sessionKey, const std::string& encryptedSecret) const;

    int32_t process_ = kProcessAppInfo;
    std::shared_ptr<KCGeneralRequestAssistant> authorizeAssistant_;
    base::Value theThirdAppInfo_;
    std::optional<base::Value> otherUserInfo_;
    std::shared_ptr<ui::View> authorizeView_;
    std::shared_ptr<ui::Label> loginIDLabel_;
    std::shared_ptr<ui::Button> otherLoginBtn_;
    std::shared_ptr<ui::Button> cancelAuthorizeBtn_;
    std::shared_ptr<ui::Button> authorizeBtn_;
    std::shared_ptr<web::WebView> thirdInfoWebview_;
    std::string loadedPage_;
};
