/*
 * Runs the confirmation flow that hands a calling application a session. Once the view is loaded
 * it asks the server about the application, fills a local page with the answer and shows either
 * the confirm panel or the sign-in form. Confirming sends a second request, whose session key and
 * encrypted secret go back to the application in a URL. Both requests share one assistant and one
 * pair of reply handlers, so process_ must name the current step before a reply arrives. One web
 * view moves between the two panels, and otherUserInfo_ decides whose credentials are sent.
 */
#include "KNClasses/Accounts/KNAuthorizeViewController1.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Categories/PercentEscape.h"
#include "KLBaseLibs/KLBundle.h"
#include "core/KCConfig.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Date.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

#include <array>

namespace {

constexpr std::array<std::string_view, 3> kDefaultDescriptions = {"获取您的个人信息", "分享内容至凯沃网",
                                                                  "成为该应用的关注者"};

// Accepts a field that the server may send as text or as a number: 42 and "42" both give "42". A
// number that has no 64-bit integer form gives "0", and a missing value or another type gives an
// empty string.
std::string replyText(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (value.isInt64() || value.isDouble()) {
        return std::to_string(value.asInt64().value_or(0));
    }
    return {};
}

// One value of the answer URL: everything but the unreserved characters escaped.
std::string escapedAnswerValue(std::string_view value) {
    return PercentEscape::encode(value, "-._~").value_or(std::string());
}

std::string textOrEmpty(const std::optional<std::string>& text) {
    return text.value_or(std::string());
}

} // namespace

std::shared_ptr<KNAuthorizeViewController1> KNAuthorizeViewController1::create(std::shared_ptr<KNSSOInfo> ssoInfo) {
    return KNBaseViewController::make<KNAuthorizeViewController1>(std::move(ssoInfo));
}

KNAuthorizeViewController1::KNAuthorizeViewController1(std::shared_ptr<KNSSOInfo> ssoInfo)
    : KNAuthorizeFormViewController(std::move(ssoInfo)) {}

// The reply handlers hold the screen only weakly, so a request can outlive it; an unfinished one
// is dropped here.
KNAuthorizeViewController1::~KNAuthorizeViewController1() {
    if (authorizeAssistant_) {
        authorizeAssistant_->cancelRequest();
    }
}

std::shared_ptr<KNAuthorizeViewController1> KNAuthorizeViewController1::openOn(ui::NavigationController& root,
                                                                               const base::Value& query) {
    auto screen = create(KNSSOInfo::initWithQuery(query));
    root.pushViewController(screen, true);
    return screen;
}

// Removes the first such screen together with everything above it. With a stack of A, this screen,
// B, the first pop leaves A and this screen, and the second leaves A. The return matters, since
// the stack being walked has just changed.
void KNAuthorizeViewController1::dropFrom(ui::NavigationController& root) {
    for (const auto& screen : root.viewControllers()) {
        if (std::dynamic_pointer_cast<KNAuthorizeViewController1>(screen)) {
            root.popToViewController(screen, false);
            root.popViewControllerAnimated(false);
            return;
        }
    }
}

// Fills the placeholders one after another on the growing text, so a later replacement also sees
// what an earlier one inserted. Missing reply fields become empty text.
std::string KNAuthorizeViewController1::thirdAppPage(std::string_view pageTemplate, const base::Value& reply) {
    std::string page = base::text::replaceAll(pageTemplate, "[appName]", replyText(reply["app_name"]));
    page = base::text::replaceAll(page, "[appIcon]", replyText(reply["app_icon_url_small"]));
    const std::vector<std::string> lines = base::text::split(replyText(reply["auth_desc"]), "\n");
    // The server's descriptions count only as text of exactly three lines. "a\nb" splits into two,
    // so all three defaults are shown rather than a mix.
    const bool three = reply["auth_desc"].asString() && lines.size() == 3;
    for (size_t i = 0; i < 3; ++i) {
        const std::string placeholder = "[des" + std::to_string(i + 1) + "]";
        page = base::text::replaceAll(page, placeholder, three ? lines[i] : std::string(kDefaultDescriptions[i]));
    }
    return page;
}

// --- Panels

void KNAuthorizeViewController1::arrangePanels() {
    view()->setBackgroundColor(grey(246));
    authorizePrepareView_->setUserInteractionEnabled(false);

    // Frames inside this panel are relative to it: the bottom strip starts at 328 and is 88 high,
    // ending on the panel's lower edge at 416.
    authorizeView_ = ui::View::create({0, KNNavigationBar::kBarHeight, 320, 416});
    authorizeView_->setBackgroundColor(grey(239));
    auto bottom = ui::ImageView::create({0, 328, 320, 88});
    bottom->setImage(skinImage("sync_bottom_bg"));
    authorizeView_->addSubview(bottom);
    loginIDLabel_ = ui::Label::create({10, 340.5, 170, 19});
    loginIDLabel_->setTextAlignment(gfx::TextAlignment::Right);
    loginIDLabel_->setFont(gfx::Font::systemFont(12));
    loginIDLabel_->setTextColor(grey(87));
    loginIDLabel_->setBackgroundColor(gfx::Color::clearColor());
    authorizeView_->addSubview(loginIDLabel_);
    otherLoginBtn_ = ui::Button::create({184, 340.5, 90, 19});
    otherLoginBtn_->setImage(skinImage("otherlogin"));
    // guarded passes the base class, hence the cast back, and holds the screen weakly, so a button
    // does not keep its own screen alive. It calls sharedFromThis, so this code must not run from
    // a constructor.
    otherLoginBtn_->addTarget(this, ui::ControlEventTouchUpInside,
                              [run = guarded([](auto& self) {
                                   static_cast<KNAuthorizeViewController1&>(self).otherLogin();
                               })](ui::Control&) { run(); });
    authorizeView_->addSubview(otherLoginBtn_);
    cancelAuthorizeBtn_ = ui::Button::create({7, 365.5, 147, 41});
    cancelAuthorizeBtn_->setTitle(std::string("取消"));
    styleWhiteButton(*cancelAuthorizeBtn_);
    cancelAuthorizeBtn_->addTarget(this, ui::ControlEventTouchUpInside,
                                   [run = guarded([](auto& self) {
                                        static_cast<KNAuthorizeViewController1&>(self).authorizeCancalAction();
                                    })](ui::Control&) { run(); });
    authorizeView_->addSubview(cancelAuthorizeBtn_);
    authorizeBtn_ = ui::Button::create({166, 365.5, 147, 41});
    authorizeBtn_->setTitle(std::string("授权"));
    styleBlueButton(*authorizeBtn_);
    authorizeBtn_->addTarget(this, ui::ControlEventTouchUpInside,
                             [run = guarded([](auto& self) {
                                  static_cast<KNAuthorizeViewController1&>(self).authorizeAction();
                              })](ui::Control&) { run(); });
    authorizeView_->addSubview(authorizeBtn_);

    // The page is for display only, with touches off. It starts in the sign-in panel and is later
    // moved by movePage, which changes only its vertical centre; the horizontal one stays at 30 +
    // 260 / 2 = 160.
    thirdInfoWebview_ = web::WebView::create({30, 206, 260, 176});
    thirdInfoWebview_->setBackgroundColor(gfx::Color::whiteColor());
    thirdInfoWebview_->setUserInteractionEnabled(false);
    authorizeLoginView_->addSubview(thirdInfoWebview_);

    // From the bottom: authorising, confirming, the sign-in form, the error, preparing; the completion list.
    for (const auto& panel : {authorizeWaitView_, authorizeView_, authorizeLoginView_, authorizeErrorView_,
                              authorizePrepareView_, std::static_pointer_cast<ui::View>(loginEmailPromptView_)}) {
        view()->addSubview(panel);
    }
}

void KNAuthorizeViewController1::viewDidLoad() {
    // The base class goes first, because the reply to the request below works on the finished
    // panels and fields.
    KNAuthorizeFormViewController::viewDidLoad();
    getThirdAppInfo();
}

void KNAuthorizeViewController1::kelvorViewDidUnload() {
    // An empty authorizeView_ is also the sign by which the two reply handlers recognise that the
    // views are gone and ignore a late answer.
    authorizeView_.reset();
    loginIDLabel_.reset();
    otherLoginBtn_.reset();
    cancelAuthorizeBtn_.reset();
    authorizeBtn_.reset();
    thirdInfoWebview_.reset();
    KNAuthorizeFormViewController::kelvorViewDidUnload();
}

// Adding the page to a panel takes it out of the one it was in, so a single loaded page serves
// both. The centre is set afterwards, in the new panel's coordinates.
void KNAuthorizeViewController1::movePage(const std::shared_ptr<ui::View>& panel, double centerY) {
    panel->addSubview(thirdInfoWebview_);
    thirdInfoWebview_->setCenter({thirdInfoWebview_->center().x, centerY});
}

void KNAuthorizeViewController1::toAuthorizeView() {
    movePage(authorizeView_, kPageCenterInAuthorize);
    view()->bringSubviewToFront(authorizeView_);
    // Disabled fields give the keyboard up too, so that it does not cover the panel's buttons.
    for (const auto& field : {emailField_, passwordField_, verifyCodeField_}) {
        field->resignFirstResponder();
        // The fields stay off while the confirm panel is in front; showLoginView turns them on
        // again through setFormEnabled.
        field->setEnabled(false);
    }
    bringBarToFront();
}

void KNAuthorizeViewController1::showLoginView() {
    // Leaves the authorising step, so that the process_ checks elsewhere no longer treat the
    // screen as waiting for a session.
    process_ = kProcessAppInfo;
    movePage(authorizeLoginView_, kPageCenterInLogin);
    // Undoes what an earlier sign-in or toAuthorizeView left behind: disabled fields, moved
    // buttons, a visible spinner and cancel button. The fields must be enabled before the e-mail
    // field can take the keyboard below.
    setFormEnabled(true);
    restoreButtons();
    activityIndicatorView_->setHidden(true);
    cancelButton_->setHidden(true);
    bringLoginFormToFront();
    emailField_->becomeFirstResponder();
    bringBarToFront();
}

// --- Requests

void KNAuthorizeViewController1::sendAssisted(base::Dictionary params, std::string_view method) {
    // One request at a time: a new one cancels the last, so that an old reply is not read under
    // the new process_ value. The handlers are attached before sending and bound weakly, so a
    // pending request does not keep the screen alive.
    if (authorizeAssistant_) {
        authorizeAssistant_->cancelRequest();
    }
    authorizeAssistant_ = KCGeneralRequestAssistant::requestAssistant();
    const std::weak_ptr<KNAuthorizeViewController1> weak =
        std::dynamic_pointer_cast<KNAuthorizeViewController1>(sharedFromThis());
    authorizeAssistant_->setOnCompletion(base::bindWeak(
        weak, [](KNAuthorizeViewController1& self, const base::Value& reply) { self.requestDidSuccessed(reply); }));
    authorizeAssistant_->setOnError(base::bindWeak(
        weak, [](KNAuthorizeViewController1& self, const KCError& error) { self.requestDidError(error); }));
    authorizeAssistant_->sendQuery(std::move(params), method);
}

void KNAuthorizeViewController1::getThirdAppInfo() {
    const KNSSOInfo& info = *ssoInfo_;
    sendAssisted(
        {{"api_key", base::Value(textOrEmpty(info.apiKey))},
         {"call_id", base::Value(base::text::format("%f", base::Date::now().timeIntervalSince1970()))},
         {"method", base::Value("app.getInfo")},
         {std::string(KCGeneralRequestAssistant::kSecretParameter), base::Value(textOrEmpty(info.appSecretKey))}},
        "app/getInfo");
}

void KNAuthorizeViewController1::requestDidSuccessed(const base::Value& reply) {
    // A reply may come after the views were unloaded, when there is no panel left to update.
    if (!isViewLoaded() || !authorizeView_) {
        return;
    }
    if (process_ == kProcessAuthorize) {
        // Both keys must be non-empty text. The secret is encrypted with the application's own
        // secret key before it goes into the URL, while the session key goes in as received.
        const auto sessionKey = reply["session_key"].asString();
        const auto secretKey = reply["secret_key"].asString();
        const auto encrypted = sessionKey && secretKey && !sessionKey->empty() && !secretKey->empty()
                                   ? NSStringEx::AES128EncryptWithKey(*secretKey, textOrEmpty(ssoInfo_->appSecretKey))
                                   : std::nullopt;
        if (!encrypted) {
            // No session to hand over: as after a refused authorisation.
            showLoginView();
            return;
        }
        const std::string answer = answerURL(std::string(*sessionKey), *encrypted);
        // Dismissing may release the last outside owner of this screen; the extra reference keeps
        // it alive until the method returns.
        const auto keep = sharedFromThis();
        dismissModalViewControllerAnimated(false);
        ui::Application::sharedInstance().openURL(answer);
        return;
    }
    theThirdAppInfo_ = reply;
    const std::string pageId = replyText(reply["page_id"]);
    // An empty id is stored as no id. The value is needed again much later, when answerURL writes
    // it into the answer.
    ssoInfo_->pageId = pageId.empty() ? std::nullopt : std::optional<std::string>(pageId);
    const auto path = KLBundle::pathForResource("ThirdApp", "html");
    const auto bytes = path ? base::AtomicFile::read(*path) : base::fail(base::kFileDomain, ENOENT, "no ThirdApp page");
    // An unreadable page file gives an empty page and the flow goes on, since the page only
    // informs the member.
    loadedPage_ = thirdAppPage(bytes ? std::string(bytes->begin(), bytes->end()) : std::string(), reply);
    thirdInfoWebview_->loadHTMLString(loadedPage_, "");
    // A member already signed in to the client goes straight to confirming; otherwise the sign-in
    // form comes first, and loginSucceeded leads on to the same confirm panel.
    if (KCMainUser::sharedInstance()->checkLoginInfo()) {
        loginIDLabel_->setText("将以" + textOrEmpty(KCMainUser::sharedInstance()->userName()) + "身份登录,");
        toAuthorizeView();
    } else {
        setTitle(std::string(kLoginTitle));
        movePage(authorizeLoginView_, kPageCenterInLogin);
        bringLoginFormToFront();
        emailField_->becomeFirstResponder();
    }
    bringBarToFront();
}

void KNAuthorizeViewController1::requestDidError(const KCError&) {
    if (!isViewLoaded() || !authorizeView_) {
        return;
    }
    // A refused authorisation leads back to the sign-in form, where other credentials can be
    // given. A failed application query has nothing to show yet and gets the error panel.
    if (process_ == kProcessAuthorize) {
        showLoginView();
        return;
    }
    view()->bringSubviewToFront(authorizeErrorView_);
    bringBarToFront();
}

void KNAuthorizeViewController1::authorizeAction() {
    const auto user = KCMainUser::sharedInstance();
    std::optional<std::string> account, password, sessionKey, secret;
    // After a sign-in on this screen, account and password come from what loginSucceeded stored
    // and the keys from the server's reply. Otherwise all four come from the client's own member.
    // The two sources are not mixed, and the password is an MD5 text in either case.
    if (otherUserInfo_) {
        account = lastAccount_;
        password = lastPassword_;
        if (const auto text = (*otherUserInfo_)["session_key"].asString()) {
            sessionKey = std::string(*text);
        }
        if (const auto text = (*otherUserInfo_)["secret_key"].asString()) {
            secret = std::string(*text);
        }
    } else {
        account = user->loginAccount();
        password = user->md5Password();
        sessionKey = user->sessionKey();
        secret = user->userSecretKey();
    }
    // Set before sending, so that the reply handlers take the answer as a session and not as
    // application details.
    process_ = kProcessAuthorize;
    for (const auto* part : {&account, &password, &sessionKey, &secret}) {
        if (!*part || (*part)->empty()) {
            // Nothing to authorise with: the server would only refuse it.
            view()->bringSubviewToFront(authorizeErrorView_);
            bringBarToFront();
            return;
        }
    }
    sendAssisted({{"user", base::Value(*account)},
                  {"password", base::Value(*password)},
                  {"session_key", base::Value(*sessionKey)},
                  {std::string(KCGeneralRequestAssistant::kSecretParameter), base::Value(*secret)},
                  {"api_key", base::Value(textOrEmpty(ssoInfo_->apiKey))},
                  {"method", base::Value("client/login")},
                  {"uniq_id", base::Value(KCConfig::globalConfig()->udid())}},
                 "client/login");
    view()->bringSubviewToFront(authorizeWaitView_);
    bringBarToFront();
}

// The application is reached through a URL scheme made of "km" and its id, so id 12 gives the
// scheme km12. Values are escaped so that they cannot break the query apart: a session key "a&b"
// is written as "a%26b". Without a page id, page_id is still present with an empty value.
std::string KNAuthorizeViewController1::answerURL(const std::string& sessionKey,
                                                  const std::string& encryptedSecret) const {
    const std::string appId = textOrEmpty(ssoInfo_->appId);
    return "km" + appId + "://success?app_id=" + escapedAnswerValue(appId) +
           "&app_sessionkey=" + escapedAnswerValue(sessionKey) +
           "&user_secretkey=" + escapedAnswerValue(encryptedSecret) +
           "&page_id=" + escapedAnswerValue(textOrEmpty(ssoInfo_->pageId));
}

// --- Other actions

void KNAuthorizeViewController1::authorizeCancalAction() {
    // Keeps the screen alive past its dismissal, because ssoInfo_ is still read for the cancel
    // URL.
    const auto keep = sharedFromThis();
    dismissModalViewControllerAnimated(true);
    ui::Application::sharedInstance().openURL("km" + textOrEmpty(ssoInfo_->appId) + "://cancel");
}

void KNAuthorizeViewController1::backAction() {
    authorizeCancalAction();
}

void KNAuthorizeViewController1::otherLogin() {
    // A sign-in made now must not replace the client's own member.
    loginRequest_->setPersistUser(false);
    // A successful sign-in from here returns to the confirm panel under the new name, and
    // authorizeAction then uses that member's keys.
    showLoginView();
}

void KNAuthorizeViewController1::tryAgainAction() {
    if (process_ == kProcessAuthorize) {
        authorizeAction();
        view()->bringSubviewToFront(authorizeWaitView_);
    } else {
        // Asks again and covers the error panel with the preparing one until a reply handler
        // chooses the next panel.
        getThirdAppInfo();
        view()->bringSubviewToFront(authorizePrepareView_);
    }
    bringBarToFront();
}

void KNAuthorizeViewController1::loginSucceeded(const base::Value& reply) {
    if (!isViewLoaded() || !emailField_) {
        return;
    }
    // From here on authorizeAction takes its credentials from this reply, also when nobody was
    // signed in to the client before.
    otherUserInfo_ = reply;
    cancelButton_->setHidden(true);
    loginIDLabel_->setText("将以" + replyText(reply["user_name"]) + "身份登录,");
    lastAccount_ = emailField_->text();
    // Only the MD5 text of the password is stored, the form in which authorizeAction sends it.
    lastPassword_ = NSStringEx::md5(passwordField_->text());
    activityIndicatorView_->setHidden(true);
    // Must come before toAuthorizeView: this turns the whole form and the back button on, and
    // toAuthorizeView then turns just the fields off again. In the reverse order the fields would
    // stay enabled behind the confirm panel.
    setFormEnabled(true);
    toAuthorizeView();
}
