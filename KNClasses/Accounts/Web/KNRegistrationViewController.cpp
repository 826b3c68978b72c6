/*
 * Shows a web page for SMS registration or password reset and takes over its "sms" links. The type
 * given at creation picks the address, the title and the logged action. A tapped link is stopped
 * in shouldStartLoadWithRequest() and opens the message composer, whose result comes back to
 * messageComposeDidFinishWithResult(). Only a sent message leaves the page and leads to the login
 * screen.
 */
#include "KNClasses/Accounts/Web/KNRegistrationViewController.h"

#include "KNClasses/Accounts/KNLoginController.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/ComposeViewController.h"
#include "platform/ui/NavigationController.h"

std::shared_ptr<KNRegistrationViewController> KNRegistrationViewController::create(int32_t type) {
    return KNBaseViewController::make<KNRegistrationViewController>(type);
}

KNRegistrationViewController::KNRegistrationViewController(int32_t type) : type_(type) {
    setNeedDragRefresh(false);
    setDonotReceiveGesture(true);
}

void KNRegistrationViewController::registerClass() {
    KNControllerClass screenClass;
    screenClass.name = std::string(kScreenName);
    // Without parameters the screen is the password-reset page. The initialiser below agrees: a
    // missing "type" reads as 1, and only {"type": 0} gives SMS registration.
    screenClass.make = [] { return create(kTypeResetPassword); };
    screenClass.initialisers.emplace(std::string(KNControllerInitInfo::kInitWithParams),
                                     [](const base::Array& arguments) {
                                         const base::Value params = arguments.empty() ? base::Value() : arguments[0];
                                         return create(static_cast<int32_t>(params["type"].asInt64().value_or(1)));
                                     });
    screenClass.isInstance = [](const ui::ViewController& screen) {
        return dynamic_cast<const KNRegistrationViewController*>(&screen) != nullptr;
    };
    // Passed as a copy here, because the same description is moved into the second registration
    // below.
    KNControllerFactory::registerClass(screenClass);
    // The login screen opens it by its class name, which the shell's list of screen names does not hold.
    KNControllerFactory::registerControllerWithURL(std::string(kScreenName), std::move(screenClass));
}

void KNRegistrationViewController::loadView() {
    KNTesViewController::loadView();
    view()->setBackgroundColor(gfx::Color::whiteColor());
    navBar()->setBackButtonEnable(true);
    navBar()->backButton()->setImage(KCResManager::sharedInstance()->imageForKey("navigationbar_btn_back"));
    // Bound weakly, so the button, which the screen itself owns, does not keep the screen alive.
    navBar()->backButton()->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNRegistrationViewController& self, ui::Control&) { self.backAction(); }));
}

void KNRegistrationViewController::viewDidLoad() {
    KNTesViewController::viewDidLoad();
    const gfx::Size screen = gfx::Screen::size();
    // On a 320 by 480 screen this gives a web view 320 wide and 416 high, starting at y 44 and
    // ending at 460.
    webView()->setFrame({0, 44, screen.width, screen.height - 20 - 44});
    const auto config = KCConfig::globalConfig();
    // Any type other than 0 is treated as the password-reset page, here and in the log action of
    // displaySMSComposerSheet().
    const bool registration = type_ == kTypeSmsRegistration;
    setURLString(registration ? config->registerURL() : config->findPasswordURL());
    setTitle(registration ? "短信注册" : "找回密码");
    // Loads the address as held by the URL action, not the configured string directly; without an
    // action or a string nothing is loaded.
    if (urlAction() && urlAction()->urlString()) {
        loadForNormarlRequestByURLString(*urlAction()->urlString());
    }
}

void KNRegistrationViewController::backAction() {
    // Only a page shown modally closes here; a pushed one goes back through the bar's own back behaviour.
    dismissModalViewControllerAnimated(false);
}

bool KNRegistrationViewController::shouldStartLoadWithRequest(web::WebView&, const net::UrlRequest& request,
                                                              web::NavigationType) {
    // Compares only the first three letters, so "sms:" matches and so does "smsto:". These links
    // never load in the web view: they end in the composer or in an alert, and the method returns
    // false either way.
    if (!request.url.starts_with("sms")) {
        return true;
    }
    // Both checks must agree that the device can send text; if either says no, the member gets the
    // alert.
    if (device::MessageComposer::canSendText() && UIDeviceIdentifierAddition::canDeviceSendMessage()) {
        displaySMSComposerSheet(smsRecipient(request.url));
    } else {
        KVAlertView::alertViewWith(std::string("凯沃提示您"), std::string("您的设备不具有发短信功能"), nullptr, nullptr)
            ->show();
    }
    return false;
}

bool KNRegistrationViewController::shouldFinishLoadWithTesselJS(web::WebView&) {
    // The screen keeps its own title.
    return false;
}

void KNRegistrationViewController::displaySMSComposerSheet(const std::string& recipient) {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf(type_ == kTypeSmsRegistration ? "10405" : "10502");
    const auto delegate = KSAppDelegate::sharedInstance();
    const auto root = delegate ? delegate->rootNavViewController() : nullptr;
    // The result handler needs the composer, which does not exist until message() returns, so it
    // gets this holder, filled right afterwards. The holder is weak because the composer keeps the
    // handler: a strong pointer would make the composer own itself.
    const auto shown = std::make_shared<std::weak_ptr<ui::ComposeViewController>>();
    const auto composer = ui::ComposeViewController::message(
        recipient.empty() ? std::vector<std::string>() : std::vector<std::string>{recipient}, std::string(),
        [self = std::weak_ptr<KNRegistrationViewController>(
             std::static_pointer_cast<KNRegistrationViewController>(sharedFromThis())),
         shown](device::MessageComposeResult result) {
            // The sheet is closed first and without regard to the page, so it also goes away when
            // the page has been released in the meantime.
            if (const auto sheet = shown->lock()) {
                sheet->dismissModalViewControllerAnimated(false);
            }
            if (const auto page = self.lock()) {
                page->messageComposeDidFinishWithResult(result);
            }
        });
    *shown = composer;
    // On the root navigation, which the page may not be the top of.
    ui::ViewController& presenter = root ? static_cast<ui::ViewController&>(*root) : *this;
    presenter.presentModalViewController(composer, true);
}

void KNRegistrationViewController::messageComposeDidFinishWithResult(device::MessageComposeResult result) {
    // A cancelled or failed message leaves the member on the page, where the link can be tapped
    // again.
    if (result != device::MessageComposeResult::Sent) {
        return;
    }
    const auto delegate = KSAppDelegate::sharedInstance();
    const auto root = delegate ? delegate->rootNavViewController() : nullptr;
    if (!root) {
        return;
    }
    // The pop below may drop the last other owner of this page, so it is held until the method
    // ends.
    const auto keep = sharedFromThis();
    auto login = KNBaseViewController::make<KNLoginController>();
    root->popViewControllerAnimated(false);
    // Looks at the top only after the pop, which is why the pop is not animated. With the page on
    // top, a stack of login and page ends as login alone, while home and page end as home and a
    // new login screen.
    if (!std::dynamic_pointer_cast<KNLoginController>(root->topViewController())) {
        root->pushViewController(std::move(login), true);
    }
}
