#pragma once
// The password-reset page (type 1, from the login screen's "忘记密码") or the SMS-registration page (type 0) of
// the network, on the hybrid page screen. Both pages end by asking the member to text a service number with an
// "sms:" link: the screen opens the message composer for it, and after a sent message the member is back at
// the login screen (the one already under the page, or a new one).
//
// Main thread only.

#include "KNClasses/Floors/TesselPage/KNTesViewController.h"

#include "platform/device/MessageComposer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class KNRegistrationViewController : public KNTesViewController {
public:
    static constexpr int32_t kTypeSmsRegistration = 0;
    static constexpr int32_t kTypeResetPassword = 1;
    static constexpr std::string_view kScreenName = "KNRegistrationViewController";

    // initWIthKNRegistrationType:
    static std::shared_ptr<KNRegistrationViewController> create(int32_t type);
    explicit KNRegistrationViewController(int32_t type);

    // Makes the screen known to the screen registry under its name, made from {"type": n}.
    static void registerClass();

    int32_t type() const { return type_; }

    void loadView() override;
    void viewDidLoad() override;
    bool shouldAutorotate() const override { return false; }
    unsigned supportedInterfaceOrientations() const override { return ui::InterfaceOrientationMaskPortrait; }

    void backAction();
    bool shouldStartLoadWithRequest(web::WebView& webView, const net::UrlRequest& request,
                                    web::NavigationType type) override;
    bool shouldFinishLoadWithTesselJS(web::WebView& webView) override;
    void displaySMSComposerSheet(const std::string& recipient);
    void messageComposeDidFinishWithResult(device::MessageComposeResult result);

private:
    int32_t type_;
};
