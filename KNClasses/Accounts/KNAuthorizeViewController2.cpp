#include "KNClasses/Accounts/KNAuthorizeViewController2.h"

#include "KNClasses/Accounts/KNRegisterViewController.h"
#include "KNClasses/Components/Alert/KVAlertView.h"
#include "KNClasses/Shell/KSAppDelegate.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/KCConfig.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Date.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/net/CookieStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cstdio>

namespace {

constexpr double kButtonLeftCenterX = 90.5;
constexpr double kButtonRightCenterX = 229.5;
constexpr double kButtonsGatherCenterX = 160;
constexpr double kButtonDisappearDuration = 0.5;
constexpr double kCodePanelDuration = 0.2;
constexpr double kLoginMsgCenterYWithCode = 56;
constexpr double kButtonsCenterYWithCode = 169;
constexpr double kButtonsCenterYWithoutCode = 132.5;
constexpr double kLoginPromptOffset = 44;
constexpr double kPromptTopOffset = 88;

std::optional<KNAuthorizeSites>& overriddenSites() {
    static std::optional<KNAuthorizeSites> sites;
    return sites;
}

gfx::Color grey(int value, double alpha = 1) {
    return gfx::Color::rgb255(value, value, value, alpha);
}

gfx::ImagePtr skinImage(std::string_view key) {
    return KCResManager::getInstance()->imageForKey(key);
}

std::optional<std::string> firstValue(const base::Value& query, std::string_view key) {
    const base::Value& values = query[key];
    const base::Value& first =
        values.isArray() ? (values.size() > 0 ? values[size_t(0)] : base::Value::null()) : values;
    if (const auto text = first.asString()) {
        return std::string(*text);
    }
    return std::nullopt;
}

std::string orEmpty(const std::optional<std::string>& text) {
    return text.value_or(std::string());
}

// The whole address escaped once, as a URL is written: bytes that may not stand in a URL become %XX; the
// delimiters stay, so the values are not escaped one by one.
std::string escapedAddress(std::string_view text) {
    static constexpr std::string_view kEscaped = " \"%<>\\^`{|}[]";
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x80 || c < 0x21 || c == 0x7f || kEscaped.find(char(c)) != std::string_view::npos) {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            out += escape;
        } else {
            out += char(c);
        }
    }
    return out;
}

net::UrlRequest pageRequest(std::string url, double timeout) {
    net::UrlRequest request;
    request.url = std::move(url);
    request.timeoutInterval = timeout;
    return request;
}

std::u16string edited(const ui::TextField& field, base::text::Range range, std::string_view replacement) {
    std::u16string text = base::text::toUtf16(field.text());
    const size_t location = std::min(range.location, text.size());
    text.replace(location, std::min(range.length, text.size() - location), base::text::toUtf16(replacement));
    return text;
}

} // namespace

// --- Request and sites

std::shared_ptr<KNSSOInfo> KNSSOInfo::initWithQuery(const base::Value& query) {
    auto info = std::make_shared<KNSSOInfo>();
    info->apiKey = firstValue(query, "kelvoriphone://authorize?api_key");
    info->appId = firstValue(query, "app_id");
    info->appSecretKey = firstValue(query, "app_secretkey");
    info->sdkVersion = firstValue(query, "sdk_version");
    info->apiVersion = firstValue(query, "api_version");
    info->tokenType = firstValue(query, "token_type");
    info->clientId = firstValue(query, "client_id");
    if (auto scope = firstValue(query, "kelvorios://authorize?scope")) {
        info->scope = base::text::replaceAll(*scope, " ", "%20");
    }
    info->urlScheme = firstValue(query, "url_scheme");
    return info;
}

KNAuthorizeSites KNAuthorizeSites::defaults() {
    // The hosts file may name the login and authorisation hosts ("login", "oauth"); the network's own otherwise.
    auto hostOr = [](std::string_view name, std::string_view fallback) {
        std::string host = KCConfig::host(name);
        return host.empty() ? std::string(fallback) : host;
    };
    const std::string login = hostOr("login", "login.kelvor.com");
    const std::string oauth = hostOr("oauth", "graph.kelvor.com");
    KNAuthorizeSites sites;
    sites.loginBase = "https://" + login;
    sites.authorizeBase = "https://" + oauth;
    sites.authorizeRedirectBase = "http://" + oauth;
    sites.mobileSiteBase = "http://" + hostOr("mobileWeb", "m.kelvor.com");
    sites.cookieDomain = KCClientLoginRequest::cookieDomain();
    sites.cancelUrl = "http://" + oauth + "/oauth/cancel";
    return sites;
}

KNAuthorizeSites KNAuthorizeSites::current() {
    return overriddenSites() ? *overriddenSites() : defaults();
}

void KNAuthorizeSites::setCurrent(std::optional<KNAuthorizeSites> sites) {
    overriddenSites() = std::move(sites);
}

// --- Screen

std::shared_ptr<KNAuthorizeViewController2> KNAuthorizeViewController2::create(std::shared_ptr<KNSSOInfo> ssoInfo) {
    return KNBaseViewController::make<KNAuthorizeViewController2>(std::move(ssoInfo));
}

KNAuthorizeViewController2::KNAuthorizeViewController2(std::shared_ptr<KNSSOInfo> ssoInfo)
    : ssoInfo_(ssoInfo ? std::move(ssoInfo) : std::make_shared<KNSSOInfo>()),
      cancelUrl_(KNAuthorizeSites::current().cancelUrl) {}

KNAuthorizeViewController2::~KNAuthorizeViewController2() {
    if (authorizeWebview_) {
        authorizeWebview_->setDelegate({});
        authorizeWebview_->stopLoading();
    }
    if (loginRequest_) {
        loginRequest_->cancelRequest();
    }
}

std::shared_ptr<KNAuthorizeViewController2> KNAuthorizeViewController2::openOn(ui::NavigationController& root,
                                                                               const base::Value& query) {
    auto screen = create(KNSSOInfo::initWithQuery(query));
    root.pushViewController(screen, true);
    return screen;
}

void KNAuthorizeViewController2::dropFrom(ui::NavigationController& root) {
    const ui::NavigationController::Stack stack = root.viewControllers();
    for (const auto& screen : stack) {
        if (std::dynamic_pointer_cast<KNAuthorizeViewController2>(screen)) {
            root.popToViewController(screen, false);
            root.popViewControllerAnimated(false);
            return;
        }
    }
}

template <class F> std::function<void()> KNAuthorizeViewController2::guarded(F work) {
    const std::weak_ptr<KNAuthorizeViewController2> weak =
        std::dynamic_pointer_cast<KNAuthorizeViewController2>(sharedFromThis());
    return [weak, work = std::move(work)]() mutable {
        if (const auto self = weak.lock()) {
            work(*self);
        }
    };
}

std::shared_ptr<ui::TextField> KNAuthorizeViewController2::makeField(const gfx::Rect& frame,
                                                                     std::string_view placeholder, int greyValue,
                                                                     ui::ReturnKeyType returnKey) {
    auto field = ui::TextField::create(frame);
    field->setPlaceholder(std::string(placeholder));
    field->setFont(gfx::Font::systemFont(15));
    field->setTextColor(grey(greyValue));
    field->setBackgroundColor(gfx::Color::clearColor());
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    ui::TextInputTraits traits = field->textInputTraits();
    traits.returnKeyType = returnKey;
    field->setTextInputTraits(traits);
    field->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(sharedFromThis()));
    return field;
}

std::shared_ptr<ui::View> KNAuthorizeViewController2::makeWaitPanel(std::string_view text) {
    auto panel = ui::View::create({0, KNNavigationBar::kBarHeight, 320, 416});
    panel->setBackgroundColor(gfx::Color::whiteColor());
    auto label = ui::Label::create({0, 78, 320, 40});
    label->setText(std::string(text));
    label->setFont(gfx::Font::systemFont(16));
    label->setTextColor(grey(87));
    label->setShadowColor(gfx::Color::whiteColor());
    label->setShadowOffset({0, 1});
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setBackgroundColor(gfx::Color::clearColor());
    panel->addSubview(label);
    auto spinner = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    spinner->setFrame({140, 112, 40, 40});
    spinner->startAnimating();
    panel->addSubview(spinner);
    return panel;
}

void KNAuthorizeViewController2::loadView() {
    KNNavigationViewController::loadView();
    const double width = UIDeviceIdentifierAddition::screenWidth();
    const double height = UIDeviceIdentifierAddition::screenHeight();
    setTitle(std::string(kTitle));
    const auto& root = view();
    const auto& bar = navBar();

    // The back button refuses: the navigation controller's own back action goes with the old button.
    bar->setBackButtonEnable(true);
    bar->clearBackBtn();
    bar->backButton()->setImage(skinImage("navigationbar_btn_back"), ui::ControlStateNormal);
    bar->backButton()->addTarget(this, ui::ControlEventTouchUpInside,
                                 [run = guarded([](auto& self) { self.backAction(); })](ui::Control&) { run(); });
    cancelButton_ = ui::Button::create();
    cancelButton_->setTitle(std::string("取消"));
    cancelButton_->titleLabel()->setFont(gfx::Font::systemFont(15));
    cancelButton_->setTitleColor(gfx::Color::whiteColor());
    cancelButton_->setTitleShadowColor(gfx::Color::rgba(0, 0, 0, 0.25));
    cancelButton_->titleLabel()->setShadowOffset({0, -1});
    cancelButton_->setBackgroundImage(skinImage("navigationbar_btn_bg"));
    cancelButton_->setHidden(true);
    cancelButton_->addTarget(this, ui::ControlEventTouchUpInside,
                             [run = guarded([](auto& self) { self.cancelAction(); })](ui::Control&) { run(); });
    bar->addSubview(cancelButton_);

    // Panels from the bottom: preparing, authorising, the page, the error, the sign-in form, the completion list.
    authorizePrepareView_ = makeWaitPanel(kPreparingText);
    authorizeWaitView_ = makeWaitPanel(kAuthorizingText);

    authorizeWebview_ = web::WebView::create({0, KNNavigationBar::kBarHeight, 320, root->frame().height() - 44});
    authorizeWebview_->setScalesPageToFit(true);
    authorizeWebview_->setDelegate(std::dynamic_pointer_cast<web::WebViewDelegate>(sharedFromThis()));

    authorizeErrorView_ = ui::View::create({0, KNNavigationBar::kBarHeight, 320, 416});
    authorizeErrorView_->setBackgroundColor(grey(246));
    authorizeErrorView_->setUserInteractionEnabled(true);
    auto errorImage = ui::ImageView::create({0, 0, 320, 416});
    errorImage->setImage(skinImage("network_error"));
    authorizeErrorView_->addSubview(errorImage);
    errorLabel_ = ui::Label::create({0, 269, 320, 20});
    errorLabel_->setText(std::string(kErrorText));
    errorLabel_->setFont(gfx::Font::boldSystemFont(13));
    errorLabel_->setTextColor(grey(87));
    errorLabel_->setShadowColor(gfx::Color::rgba(1, 1, 1, 0.75));
    errorLabel_->setShadowOffset({0, 1});
    errorLabel_->setTextAlignment(gfx::TextAlignment::Center);
    errorLabel_->setBackgroundColor(gfx::Color::clearColor());
    authorizeErrorView_->addSubview(errorLabel_);
    tryAgainBtn_ = ui::Button::create({30, 290.5, 260, 41});
    tryAgainBtn_->setTitle(std::string(kTryAgainTitle));
    tryAgainBtn_->setTitleColor(gfx::Color::whiteColor());
    tryAgainBtn_->setBackgroundImage(skinImage("btn_blue_41"));
    tryAgainBtn_->addTarget(this, ui::ControlEventTouchUpInside,
                            [run = guarded([](auto& self) { self.tryAgainAction(); })](ui::Control&) { run(); });
    authorizeErrorView_->addSubview(tryAgainBtn_);

    authorizeLoginView_ = ui::View::create({0, KNNavigationBar::kBarHeight, width, height - 44});
    authorizeLoginView_->setBackgroundColor(grey(246));
    loginMsgView_ = ui::ImageView::create({30, 30, 260, 90});
    loginMsgView_->setImage(skinImage("input_background"));
    loginMsgView_->setUserInteractionEnabled(true);
    emailField_ = makeField({48, 5, 201, 40}, "注册邮箱/绑定手机号", 78, ui::ReturnKeyType::Next);
    {
        ui::TextInputTraits traits = emailField_->textInputTraits();
        traits.keyboardType = ui::KeyboardType::EmailAddress;
        traits.autocapitalizationType = ui::AutocapitalizationType::None;
        emailField_->setTextInputTraits(traits);
    }
    loginMsgView_->addSubview(emailField_);
    passwordField_ = makeField({48, 45, 201, 40}, "请输入密码", 78, ui::ReturnKeyType::Go);
    passwordField_->setSecureTextEntry(true);
    loginMsgView_->addSubview(passwordField_);
    authorizeLoginView_->addSubview(loginMsgView_);

    registKelVor_ = ui::Button::create({30, 131, 121, 41});
    registKelVor_->setTitle(std::string("注册凯沃网"));
    registKelVor_->titleLabel()->setFont(gfx::Font::systemFont(15));
    registKelVor_->setTitleColor(gfx::Color::rgb255(40, 135, 214));
    registKelVor_->setTitleShadowColor(gfx::Color::rgba(1, 1, 1, 0.95));
    registKelVor_->titleLabel()->setShadowOffset({0, 1});
    registKelVor_->setBackgroundImage(skinImage("btn_white_41"), ui::ControlStateNormal);
    registKelVor_->setBackgroundImage(skinImage("btn_white_41_hl"), ui::ControlStateHighlighted);
    registKelVor_->addTarget(this, ui::ControlEventTouchUpInside,
                             [run = guarded([](auto& self) { self.registAction(); })](ui::Control&) { run(); });
    authorizeLoginView_->addSubview(registKelVor_);

    loginBtn_ = ui::Button::create({169, 131, 121, 41});
    loginBtn_->setTitle(std::string("登录"));
    loginBtn_->titleLabel()->setFont(gfx::Font::systemFont(15));
    loginBtn_->setTitleColor(gfx::Color::whiteColor());
    loginBtn_->setTitleColor(gfx::Color::rgba(1, 1, 1, 0.6), ui::ControlStateDisabled);
    loginBtn_->setBackgroundImage(skinImage("btn_blue_41"), ui::ControlStateNormal);
    loginBtn_->setBackgroundImage(skinImage("btn_blue_41_hl"), ui::ControlStateHighlighted);
    loginBtn_->setBackgroundImage(skinImage("btn_blue_41_dis"), ui::ControlStateDisabled);
    loginBtn_->setEnabled(false);
    loginBtn_->addTarget(this, ui::ControlEventTouchUpInside,
                         [run = guarded([](auto& self) { self.goAction(); })](ui::Control&) { run(); });
    authorizeLoginView_->addSubview(loginBtn_);

    verifyMsgView_ = ui::ImageView::create({30, 104, 176, 41});
    verifyMsgView_->setImage(skinImage("login_v_input_bg"));
    verifyMsgView_->setUserInteractionEnabled(true);
    verifyMsgView_->setHidden(true);
    verifyCodeField_ = makeField({14, 1, 152, 40}, "请输入验证码", 87, ui::ReturnKeyType::Go);
    {
        ui::TextInputTraits traits = verifyCodeField_->textInputTraits();
        traits.keyboardType = ui::KeyboardType::EmailAddress;
        verifyCodeField_->setTextInputTraits(traits);
    }
    verifyMsgView_->addSubview(verifyCodeField_);
    authorizeLoginView_->addSubview(verifyMsgView_);

    activityIndicatorView_ = getActivityIndicatorView();
    activityIndicatorView_->setHidden(true);

    loginEmailPromptView_ = KNLoginEmailPromptView::create(
        {loginMsgView_->frame().x(), loginMsgView_->frame().y() + kLoginPromptOffset, 260, 120});
    loginEmailPromptView_->setDelegate(std::dynamic_pointer_cast<KPLoginEmailPromptDelegate>(sharedFromThis()));

    for (const auto& panel :
         {authorizePrepareView_, authorizeWaitView_, std::static_pointer_cast<ui::View>(authorizeWebview_),
          authorizeErrorView_, authorizeLoginView_, std::static_pointer_cast<ui::View>(loginEmailPromptView_)}) {
        root->addSubview(panel);
    }
    bringBarToFront();

    const std::weak_ptr<KNAuthorizeViewController2> weak =
        std::dynamic_pointer_cast<KNAuthorizeViewController2>(sharedFromThis());
    textChangeObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::kTextFieldTextDidChangeNotification, std::static_pointer_cast<ui::TextField>(emailField_),
        base::bindWeak(weak,
                       [](KNAuthorizeViewController2& self, const base::Notification&) { self.textDidChange(); }));
}

std::shared_ptr<ui::View> KNAuthorizeViewController2::getActivityIndicatorView() {
    auto pill = ui::View::create({99, loginBtn_ ? loginBtn_->frame().y() : 0, 121, 40});
    auto background = ui::ImageView::create({0, 0, 121, 40});
    if (const auto image = skinImage("btn_blue_41")) {
        background->setImage(image->stretchable(int(image->size().width / 2), int(image->size().height / 2)));
    }
    pill->addSubview(background);
    auto spinner = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::White);
    spinner->setTag(kActivitySpinnerTag);
    spinner->setFrame({8, 5, 30, 30});
    spinner->startAnimating();
    pill->addSubview(spinner);
    auto label = ui::Label::create({40, 5, 81, 30});
    label->setText(std::string(kSigningInText));
    label->setFont(gfx::Font::systemFont(14));
    label->setTextColor(gfx::Color::whiteColor());
    label->setBackgroundColor(gfx::Color::clearColor());
    pill->addSubview(label);
    return pill;
}

void KNAuthorizeViewController2::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    isNeedVerifyCode_ = false;
    loginRequest_ = KCClientLoginRequest::create();
    loginRequest_->setOnLoginSuccess(
        [run = guarded([](auto& self) { self.loginSucceeded(); })](const base::Value&) { run(); });
    const std::weak_ptr<KNAuthorizeViewController2> weak =
        std::dynamic_pointer_cast<KNAuthorizeViewController2>(sharedFromThis());
    loginRequest_->setOnError(
        base::bindWeak(weak, [](KNAuthorizeViewController2& self, const KCError& error) { self.loginFailed(error); }));
    saveCacheTryCount_ = 0;

    const auto user = KCMainUser::getInstance();
    lastAccount_ = user->loginAccount();
    lastPassword_ = user->md5Password();
    if (lastAccount_ && !lastAccount_->empty() && lastPassword_ && !lastPassword_->empty()) {
        authorizeSaveCookie();
        view()->bringSubviewToFront(authorizePrepareView_);
        bringBarToFront();
        process_ = kProcessWebSignIn;
    } else {
        emailField_->becomeFirstResponder();
    }
}

void KNAuthorizeViewController2::viewDidAppear(bool animated) {
    KNNavigationViewController::viewDidAppear(animated);
    // A field takes the focus only once the view is in a window: the one asked for at load may not have held.
    if (process_ == kProcessMade && !emailField_->isFirstResponder() && !passwordField_->isFirstResponder() &&
        !verifyCodeField_->isFirstResponder()) {
        emailField_->becomeFirstResponder();
    }
}

void KNAuthorizeViewController2::kelvorViewDidUnload() {
    textChangeObservation_ = {};
    if (authorizeWebview_) {
        authorizeWebview_->setDelegate({});
        authorizeWebview_->stopLoading();
    }
    emailField_.reset();
    passwordField_.reset();
    loginMsgView_.reset();
    verifyCodeField_.reset();
    verifyMsgView_.reset();
    verifyCodeView_.reset();
    registKelVor_.reset();
    loginBtn_.reset();
    tryAgainBtn_.reset();
    loginEmailPromptView_.reset();
    activityIndicatorView_.reset();
    authorizePrepareView_.reset();
    authorizeLoginView_.reset();
    authorizeWebview_.reset();
    authorizeWaitView_.reset();
    authorizeErrorView_.reset();
    cancelButton_.reset();
    errorLabel_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

// --- Helpers

void KNAuthorizeViewController2::bringBarToFront() {
    if (isViewLoaded()) {
        view()->bringSubviewToFront(navBar());
    }
}

void KNAuthorizeViewController2::bringLoginFormToFront() {
    view()->bringSubviewToFront(authorizeLoginView_);
    view()->bringSubviewToFront(loginEmailPromptView_);
}

void KNAuthorizeViewController2::setFormEnabled(bool enabled) {
    for (const auto& field : {emailField_, passwordField_, verifyCodeField_}) {
        field->setEnabled(enabled);
    }
    if (verifyCodeView_) {
        verifyCodeView_->setUserInteractionEnabled(enabled);
    }
    registKelVor_->setEnabled(enabled);
    loginBtn_->setEnabled(enabled);
    navBar()->backButton()->setEnabled(enabled);
}

void KNAuthorizeViewController2::restoreButtons() {
    for (const auto& button : {registKelVor_, loginBtn_}) {
        button->setAlpha(1);
    }
    registKelVor_->setCenter({kButtonLeftCenterX, registKelVor_->center().y});
    loginBtn_->setCenter({kButtonRightCenterX, loginBtn_->center().y});
}

void KNAuthorizeViewController2::showAlert(std::string text, std::function<void()> confirmed) {
    auto alert = KVAlertView::create(std::move(text), std::nullopt);
    alert->addButtonWithTitle(std::string(KVAlertView::kDoneTitle), std::move(confirmed));
    alert->show();
}

void KNAuthorizeViewController2::loadVerifyCodePicture(const std::string& url) {
    if (verifyCodeView_) {
        UIImageViewWebCache::setImageWithURL(verifyCodeView_, url, nullptr);
    }
}

void KNAuthorizeViewController2::updateLoginButton(std::u16string_view account, std::u16string_view password,
                                                   std::u16string_view code) {
    loginBtn_->setEnabled(!account.empty() && !password.empty() && (!isNeedVerifyCode_ || !code.empty()));
}

// --- Native sign-in

void KNAuthorizeViewController2::goAction() {
    lastAccount_ = emailField_->text();
    const std::string& account = emailField_->text();
    const std::string& password = passwordField_->text();
    if (account.empty() || password.empty()) {
        showAlert(std::string(kEmptyAccountText));
        return;
    }
    if (isNeedVerifyCode_ && verifyCodeField_->text().empty()) {
        showAlert(KCError::errorWithCode(kVerifyCodeEmptyTextCode, std::nullopt).titleForError());
        return;
    }
    for (const auto& field : {emailField_, passwordField_, verifyCodeField_}) {
        field->resignFirstResponder();
    }
    setFormEnabled(false);
    buttonDisappearAnimation();
    authorizeLoginView_->addSubview(activityIndicatorView_);
}

void KNAuthorizeViewController2::buttonDisappearAnimation() {
    const auto left = registKelVor_;
    const auto right = loginBtn_;
    ui::View::animate(
        kButtonDisappearDuration,
        [left, right] {
            for (const auto& button : {left, right}) {
                button->setCenter({kButtonsGatherCenterX, button->center().y});
                button->setAlpha(0);
            }
        },
        [run = guarded([](auto& self) { self.showActivity(); })](bool) { run(); });
}

void KNAuthorizeViewController2::showActivity() {
    if (!activityIndicatorView_) {
        return;
    }
    activityIndicatorView_->setFrame({99, loginBtn_->frame().y(), 121, 40});
    activityIndicatorView_->setHidden(false);
    authorizeLoginView_->bringSubviewToFront(activityIndicatorView_);
    cancelButton_->setFrame(navBar()->backButton()->frame());
    cancelButton_->setHidden(false);
    navBar()->bringSubviewToFront(cancelButton_);
    const std::string code = verifyCodeField_->text();
    loginRequest_->loginWithAccount(emailField_->text(), NSStringEx::md5(passwordField_->text()), true, code);
}

void KNAuthorizeViewController2::cancelAction() {
    activityIndicatorView_->setHidden(true);
    setFormEnabled(true);
    restoreButtons();
    passwordField_->becomeFirstResponder();
    if (isNeedVerifyCode_) {
        reloadVerifyCode();
    }
    bringBarToFront();
    cancelButton_->setHidden(true);
    loginRequest_->cancelRequest();
}

void KNAuthorizeViewController2::loginSucceeded() {
    if (!isViewLoaded() || !emailField_) {
        return;
    }
    lastAccount_ = emailField_->text();
    lastPassword_ = NSStringEx::md5(passwordField_->text());
    cancelButton_->setHidden(true);
    activityIndicatorView_->setHidden(true);
    process_ = kProcessWebSignIn;
    view()->bringSubviewToFront(authorizePrepareView_);
    bringBarToFront();
    authorizeSaveCookie();
}

void KNAuthorizeViewController2::loginFailed(const KCError& error) {
    if (!isViewLoaded() || !emailField_) {
        return;
    }
    cancelButton_->setHidden(true);
    activityIndicatorView_->setHidden(true);
    setFormEnabled(true);
    restoreButtons();
    switch (error.code()) {
    case kVerifyCodeNeededCode:
        verifyCodeUrl_ = std::string(error.userInfo()["error_msg"].asString().value_or(""));
        if (!isNeedVerifyCode_) {
            showVerifyCodeForFirstDemand(error);
        } else {
            showAlert(KCError::errorWithCode(kVerifyCodeAgainTextCode, std::nullopt).titleForError(),
                      guarded([](auto& self) {
                          self.loadVerifyCodePicture(self.verifyCodeUrl_);
                          self.passwordField_->setText("");
                          self.verifyCodeField_->setText("");
                          self.loginBtn_->setEnabled(false);
                          self.passwordField_->becomeFirstResponder();
                      }));
        }
        isNeedVerifyCode_ = true;
        break;
    case kWrongPasswordCode:
        showAlert(error.titleForError(), guarded([](auto& self) {
                      self.passwordField_->setText("");
                      self.loginBtn_->setEnabled(false);
                      if (self.isNeedVerifyCode_) {
                          self.reloadVerifyCode();
                          self.verifyCodeField_->setText("");
                      }
                      self.passwordField_->becomeFirstResponder();
                  }));
        break;
    default:
        showAlert(error.titleForError(), guarded([](auto& self) {
                      if (self.isNeedVerifyCode_) {
                          self.reloadVerifyCode();
                          self.verifyCodeField_->setText("");
                          self.loginBtn_->setEnabled(false);
                      }
                      self.emailField_->becomeFirstResponder();
                  }));
        break;
    }
}

void KNAuthorizeViewController2::showVerifyCodeForFirstDemand(const KCError& error) {
    verifyCodeView_ = ui::ImageView::create({213, 108.5, 74, 32});
    loadVerifyCodePicture(verifyCodeUrl_);
    verifyCodeView_->setUserInteractionEnabled(true);
    verifyCodeView_->addGestureRecognizer(ui::TapGestureRecognizer::create(
        [run = guarded([](auto& self) { self.reloadVerifyCode(); })](ui::TapGestureRecognizer&) { run(); }));
    verifyCodeView_->setHidden(true);
    authorizeLoginView_->addSubview(verifyCodeView_);
    showAlert(error.titleForError(), guarded([](auto& self) {
                  const auto message = self.loginMsgView_;
                  const auto left = self.registKelVor_;
                  const auto right = self.loginBtn_;
                  const auto panel = self.verifyMsgView_;
                  const auto picture = self.verifyCodeView_;
                  ui::View::animate(
                      kCodePanelDuration,
                      [=] {
                          message->setCenter({message->center().x, kLoginMsgCenterYWithCode});
                          left->setCenter({left->center().x, kButtonsCenterYWithCode});
                          right->setCenter({right->center().x, kButtonsCenterYWithCode});
                          panel->setHidden(false);
                          picture->setHidden(false);
                      },
                      [run = self.guarded([](auto& screen) {
                          screen.passwordField_->setText("");
                          screen.loginBtn_->setEnabled(false);
                          screen.passwordField_->becomeFirstResponder();
                      })](bool) { run(); });
              }));
}

void KNAuthorizeViewController2::reloadVerifyCode() {
    verifyCodeField_->setText("");
    loadVerifyCodePicture(verifyCodeUrl_ + base::text::format("&t=%f", base::Date::now().timeIntervalSince1970()));
}

// --- Form

void KNAuthorizeViewController2::SelectEmailAddress(const std::string& address) {
    emailField_->setText(address);
    passwordField_->becomeFirstResponder();
}

bool KNAuthorizeViewController2::shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                                               std::string_view replacement) {
    const std::u16string account = base::text::toUtf16(emailField_->text());
    const std::u16string password = base::text::toUtf16(passwordField_->text());
    const std::u16string code = base::text::toUtf16(verifyCodeField_->text());
    const std::u16string changed = edited(textField, range, replacement);
    if (&textField == emailField_.get()) {
        updateLoginButton(changed, password, code);
    } else if (&textField == passwordField_.get()) {
        updateLoginButton(account, changed, code);
    } else if (&textField == verifyCodeField_.get()) {
        loginBtn_->setEnabled(!changed.empty() && !account.empty() && !password.empty());
    }
    return true;
}

bool KNAuthorizeViewController2::textFieldShouldClear(ui::TextField& textField) {
    if (&textField == emailField_.get() || &textField == passwordField_.get()) {
        loginBtn_->setEnabled(false);
    }
    return true;
}

bool KNAuthorizeViewController2::textFieldShouldReturn(ui::TextField& textField) {
    if (&textField == emailField_.get()) {
        passwordField_->becomeFirstResponder();
    } else {
        goAction();
    }
    return true;
}

void KNAuthorizeViewController2::textFieldDidEndEditing(ui::TextField& textField) {
    if (&textField == emailField_.get() && loginEmailPromptView_) {
        loginEmailPromptView_->setHidden(true);
    }
}

void KNAuthorizeViewController2::textDidChange() {
    if (isNeedVerifyCode_) {
        const auto left = registKelVor_;
        const auto right = loginBtn_;
        const auto panel = verifyMsgView_;
        const auto picture = verifyCodeView_;
        ui::View::animate(kCodePanelDuration, [=] {
            left->setCenter({left->center().x, kButtonsCenterYWithoutCode});
            right->setCenter({right->center().x, kButtonsCenterYWithoutCode});
            panel->setHidden(true);
            if (picture) {
                picture->setHidden(true);
            }
        });
        // At once: a sign-in sent before the panel has gone needs no code either.
        isNeedVerifyCode_ = false;
    }
    loginEmailPromptView_->accountTextChanged(emailField_->text(), loginMsgView_->frame().y() + kPromptTopOffset);
}

void KNAuthorizeViewController2::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    KNNavigationViewController::touchesEnded(touches, event);
    if (touches.empty() || !isViewLoaded()) {
        return;
    }
    const double y = (*touches.begin())->locationInView(view().get()).y;
    if (y > 60 && y < 100) {
        emailField_->becomeFirstResponder();
    } else if (y > 100 && y < 140) {
        passwordField_->becomeFirstResponder();
    } else {
        for (const auto& field : {emailField_, passwordField_, verifyCodeField_}) {
            field->resignFirstResponder();
        }
    }
}

void KNAuthorizeViewController2::registAction() {
    const auto delegate = KSAppDelegate::shared();
    if (const auto root = delegate ? delegate->rootNavViewController() : nullptr) {
        root->pushViewController(KNBaseViewController::make<KNRegisterViewController>(), true);
    }
}

// --- Web

void KNAuthorizeViewController2::authorizeSaveCookie() {
    const KNAuthorizeSites sites = KNAuthorizeSites::current();
    const std::string url = sites.loginEndpoint() + "?email=" + orEmpty(lastAccount_) +
                            "&password=" + orEmpty(lastPassword_) +
                            "&password_type=md5&login_type=1&client_info=" + KCConfig::globalConfig()->clientInfo();
    authorizeWebview_->loadRequest(pageRequest(escapedAddress(url), kWebTimeout));
}

void KNAuthorizeViewController2::requestAuthorizePage() {
    const KNAuthorizeSites sites = KNAuthorizeSites::current();
    KNSSOInfo& info = *ssoInfo_;
    std::string url;
    if (info.apiVersion == kApiVersion2) {
        std::optional<std::string> sid;
        for (const net::Cookie& cookie : net::CookieStore::shared().cookies()) {
            if (cookie.name == "mt" && cookie.domain == sites.cookieDomain) {
                sid = cookie.value;
                break;
            }
        }
        if (!info.tokenType) {
            info.tokenType = std::string(kDefaultTokenType);
        }
        url = sites.authorizeEndpoint() + "?client_id=" + orEmpty(info.clientId) + "&scope=" + orEmpty(info.scope) +
              "&sid=" + orEmpty(sid) + "&token_type=" + *info.tokenType +
              "&redirect_uri=" + sites.loginSuccessRedirect() + "&cancel_url=" + cancelUrl_;
    } else {
        url = sites.oldAuthorizeEndpoint() + "?client_id=" + orEmpty(info.clientId) + "&scope=" + orEmpty(info.scope) +
              "&redirect_uri=" + sites.mobileSiteRoot() + "&cancel_url=" + cancelUrl_;
    }
    authorizeWebview_->loadRequest(pageRequest(url, kWebTimeout));
}

void KNAuthorizeViewController2::authorizeAction() {
    // The second form asks for no work of its own here; a retry loads the authorise page again.
    requestAuthorizePage();
}

bool KNAuthorizeViewController2::shouldStartLoadWithRequest(web::WebView&, const net::UrlRequest& request,
                                                            web::NavigationType) {
    if (request.url.starts_with(cancelUrl_)) {
        authorizeCancalAction();
        return false;
    }
    if (request.url.find("access_token") != std::string::npos) {
        callBackTheThirdApp(request.url);
        return false;
    }
    return true;
}

void KNAuthorizeViewController2::webViewDidFinishLoad(web::WebView& webView) {
    const std::string url = webView.request() ? webView.request()->url : std::string();
    if (process_ == kProcessWebSignIn) {
        if (url.starts_with(KNAuthorizeSites::current().loginEndpoint())) {
            // The stored account or password is wrong: the member signs in by hand.
            bringLoginFormToFront();
            activityIndicatorView_->setHidden(true);
            setFormEnabled(true);
            restoreButtons();
            emailField_->becomeFirstResponder();
            cancelButton_->setHidden(true);
        } else {
            process_ = kProcessAuthorizeRequested;
            requestAuthorizePage();
        }
    } else if (process_ == kProcessAuthorizeRequested) {
        view()->bringSubviewToFront(authorizeWebview_);
        if (url.find("access_token") != std::string::npos) {
            authorizeWebview_->setHidden(true);
            view()->bringSubviewToFront(authorizeWaitView_);
            callBackTheThirdApp(url);
        }
        process_ = kProcessAuthorizeShown;
    }
    bringBarToFront();
    navBar()->backButton()->setEnabled(true);
    webView.stringByEvaluatingJavaScriptFromString(kTouchCalloutScript);
}

void KNAuthorizeViewController2::didFailLoadWithError(web::WebView&, const net::Error&) {
    if (process_ == kProcessAuthorizeRequested) {
        authorizeWebview_->setHidden(false);
        view()->bringSubviewToFront(authorizeErrorView_);
    } else if (process_ == kProcessWebSignIn) {
        if (saveCacheTryCount_ >= kWebSignInRetries) {
            bringLoginFormToFront();
            emailField_->becomeFirstResponder();
        } else {
            authorizeSaveCookie();
            ++saveCacheTryCount_;
        }
    }
    bringBarToFront();
    navBar()->backButton()->setEnabled(true);
}

void KNAuthorizeViewController2::tryAgainAction() {
    if (process_ == kProcessAuthorizeRequested) {
        authorizeAction();
        view()->bringSubviewToFront(authorizeWaitView_);
    } else if (process_ == kProcessWebSignIn) {
        authorizeSaveCookie();
        view()->bringSubviewToFront(authorizePrepareView_);
    }
    bringBarToFront();
}

// --- Answers

std::optional<base::Dictionary> KNAuthorizeViewController2::parseURLParams(std::string_view text) {
    const std::vector<std::string> pieces = base::text::split(text, "=");
    if (pieces.empty() || pieces[0] != "access_token" || pieces.size() < 4) {
        return std::nullopt;
    }
    auto upToAmpersand = [](const std::string& piece) { return piece.substr(0, piece.find('&')); };
    return base::Dictionary{{"access_token", base::Value(upToAmpersand(pieces[1]))},
                            {"expires_in", base::Value(upToAmpersand(pieces[2]))},
                            {"scope", base::Value(pieces[3])}};
}

void KNAuthorizeViewController2::callBackTheThirdApp(const std::string& url) {
    const KNAuthorizeSites sites = KNAuthorizeSites::current();
    KNSSOInfo& info = *ssoInfo_;
    const std::string scheme = orEmpty(info.urlScheme);
    std::optional<std::string> answer;
    if (url.starts_with(sites.oldAuthorizeEndpoint())) {
        answer = scheme + "://cancel";
    } else if (url.find("access_token") != std::string::npos) {
        const size_t hash = url.find('#');
        const size_t question = url.find('?');
        const std::string params = hash != std::string::npos       ? url.substr(hash + 1)
                                   : question != std::string::npos ? url.substr(question + 1)
                                                                   : std::string();
        if (info.apiVersion == kApiVersion2) {
            answer =
                scheme + "://success?app_id=" + orEmpty(info.appId) + "&" + params + "&api_version=" + *info.apiVersion;
        } else if (const auto parsed = parseURLParams(params)) {
            const base::Value& values = base::Value(*parsed);
            info.accessToken = std::string(values["access_token"].asString().value_or(""));
            info.scope = std::string(values["scope"].asString().value_or(""));
            info.expire = std::string(values["expires_in"].asString().value_or(""));
            answer = scheme + "://success?app_id=" + orEmpty(info.appId) + "&access_token=" + *info.accessToken +
                     "&scope=" + *info.scope + "&expire=" + *info.expire;
        } else {
            // A token that cannot be read out: the calling application hears a refusal, not a broken success.
            answer = scheme + "://cancel";
        }
    }
    // Held until the answer is out: popping may let the last other owner go.
    const auto keep = sharedFromThis();
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(false);
    }
    if (answer) {
        ui::Application::shared().openURL(*answer);
    }
}

void KNAuthorizeViewController2::authorizeCancalAction() {
    const auto keep = sharedFromThis();
    dismissModalViewControllerAnimated(true);
    ui::Application::shared().openURL(orEmpty(ssoInfo_->urlScheme) + "://cancel");
}

void KNAuthorizeViewController2::backAction() {
    authorizeCancalAction();
}
