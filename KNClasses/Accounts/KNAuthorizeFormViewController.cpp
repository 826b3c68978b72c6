/*
 * Builds a sign-in form with its wait and error panels and drives the sign-in from the button tap
 * to the reply. goAction checks the fields and locks the form, an animation gathers the buttons,
 * and showActivity then sends the request, whose failure comes back to loginFailed and unlocks the
 * form. A failure can also demand a verification code; isNeedVerifyCode_ remembers the demand and
 * verifyCodeUrl_ the picture's address. Both affect later attempts until the account text changes,
 * which withdraws the demand.
 */
#include "KNClasses/Accounts/KNAuthorizeFormViewController.h"

#include "KNClasses/Accounts/KNRegisterViewController.h"
#include "KNClasses/Accounts/KNSSOInfo.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Date.h"
#include "platform/base/Text.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Font.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace {

// The resting centres follow from the frames in loadView: 30 + 121 / 2 = 90.5 and 169 + 121 / 2 =
// 229.5. Change them together, because restoreButtons puts the buttons back by these values. They
// gather at 160, the midpoint of the two.
constexpr double kButtonLeftCenterX = 90.5;
constexpr double kButtonRightCenterX = 229.5;
constexpr double kButtonsGatherCenterX = 160;
constexpr double kButtonDisappearDuration = 0.5;
constexpr double kCodePanelDuration = 0.2;
// With the code row open, the 90-point input box spans 11 to 101, the row 104 to 145, and the
// buttons start at 148.5, so nothing overlaps.
constexpr double kLoginMsgCenterYWithCode = 56;
constexpr double kButtonsCenterYWithCode = 169;
// The buttons first rest at 131 + 41 / 2 = 151.5. Opening the code row moves the input box up from
// 75 to 56 and it stays there afterwards, so once the row has gone the buttons belong 19 points
// higher too: 132.5.
constexpr double kButtonsCenterYWithoutCode = 132.5;
constexpr double kLoginPromptOffset = 44;
constexpr double kPromptTopOffset = 88;

// The text a field will hold once a pending edit is applied; the field itself still has the old
// text at that moment. Positions count UTF-16 units, hence the conversion. "abc" with location 1,
// length 1 and the replacement "XY" becomes "aXYc".
std::u16string edited(const ui::TextField& field, base::text::Range range, std::string_view replacement) {
    std::u16string text = base::text::toUtf16(field.text());
    // replace throws when the position lies past the end, so the location is clamped to the
    // length, and the count below to what remains.
    const size_t location = std::min(range.location, text.size());
    text.replace(location, std::min(range.length, text.size() - location), base::text::toUtf16(replacement));
    return text;
}

} // namespace

// A null argument is replaced by a new, default-made object, so the member can be used without a
// test from the start.
KNAuthorizeFormViewController::KNAuthorizeFormViewController(std::shared_ptr<KNSSOInfo> ssoInfo)
    : ssoInfo_(ssoInfo ? std::move(ssoInfo) : std::make_shared<KNSSOInfo>()) {}

KNAuthorizeFormViewController::~KNAuthorizeFormViewController() {
    // The request is made in viewDidLoad, so a screen whose view was not loaded has none.
    // Otherwise a sign-in still under way ends with the screen.
    if (loginRequest_) {
        loginRequest_->cancelRequest();
    }
}

gfx::ImagePtr KNAuthorizeFormViewController::skinImage(std::string_view key) {
    return KCResManager::sharedInstance()->imageForKey(key);
}

void KNAuthorizeFormViewController::styleWhiteButton(ui::Button& button) {
    button.titleLabel()->setFont(gfx::Font::systemFont(15));
    button.setTitleColor(gfx::Color::rgb255(40, 135, 214));
    button.setTitleShadowColor(gfx::Color::rgba(1, 1, 1, 0.95));
    button.titleLabel()->setShadowOffset({0, 1});
    button.setBackgroundImage(skinImage("btn_white_41"), ui::ControlStateNormal);
    button.setBackgroundImage(skinImage("btn_white_41_hl"), ui::ControlStateHighlighted);
}

void KNAuthorizeFormViewController::styleBlueButton(ui::Button& button) {
    button.titleLabel()->setFont(gfx::Font::systemFont(15));
    button.setTitleColor(gfx::Color::whiteColor());
    button.setTitleColor(gfx::Color::rgba(1, 1, 1, 0.6), ui::ControlStateDisabled);
    button.setBackgroundImage(skinImage("btn_blue_41"), ui::ControlStateNormal);
    button.setBackgroundImage(skinImage("btn_blue_41_hl"), ui::ControlStateHighlighted);
    button.setBackgroundImage(skinImage("btn_blue_41_dis"), ui::ControlStateDisabled);
}

std::shared_ptr<ui::TextField> KNAuthorizeFormViewController::makeField(const gfx::Rect& frame,
                                                                        std::string_view placeholder, int greyValue,
                                                                        ui::ReturnKeyType returnKey) {
    auto field = ui::TextField::create(frame);
    field->setPlaceholder(std::string(placeholder));
    field->setFont(gfx::Font::systemFont(15));
    field->setTextColor(grey(greyValue));
    field->setBackgroundColor(gfx::Color::clearColor());
    field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    // This is a copy, so a change counts only once it is set back. Callers that adjust the
    // keyboard read the traits again in the same way and thereby keep the return key chosen here.
    ui::TextInputTraits traits = field->textInputTraits();
    traits.returnKeyType = returnKey;
    field->setTextInputTraits(traits);
    // sharedFromThis needs a shared owner, so fields can be made from loadView on but not in the
    // constructor.
    field->setDelegate(std::dynamic_pointer_cast<ui::TextFieldDelegate>(sharedFromThis()));
    return field;
}

// The panel is returned unattached. Its spinner already runs, so showing the panel later takes no
// further call.
std::shared_ptr<ui::View> KNAuthorizeFormViewController::makeWaitPanel(std::string_view text) {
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

void KNAuthorizeFormViewController::loadView() {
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
    // Has no frame yet. showActivity gives it the back button's frame and lays it over that button
    // for as long as a sign-in is running.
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

    // The panels; each form adds them in its own order.
    authorizePrepareView_ = makeWaitPanel(kPreparingText);
    authorizeWaitView_ = makeWaitPanel(kAuthorizingText);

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
    styleWhiteButton(*registKelVor_);
    registKelVor_->addTarget(this, ui::ControlEventTouchUpInside,
                             [run = guarded([](auto& self) { self.registAction(); })](ui::Control&) { run(); });
    authorizeLoginView_->addSubview(registKelVor_);

    loginBtn_ = ui::Button::create({169, 131, 121, 41});
    loginBtn_->setTitle(std::string("登录"));
    styleBlueButton(*loginBtn_);
    // Both fields start empty. From here on the text field delegate methods enable the button as
    // text is entered.
    loginBtn_->setEnabled(false);
    loginBtn_->addTarget(this, ui::ControlEventTouchUpInside,
                         [run = guarded([](auto& self) { self.goAction(); })](ui::Control&) { run(); });
    authorizeLoginView_->addSubview(loginBtn_);

    verifyMsgView_ = ui::ImageView::create({30, 104, 176, 41});
    verifyMsgView_->setImage(skinImage("login_v_input_bg"));
    verifyMsgView_->setUserInteractionEnabled(true);
    // Hidden until a reply demands a code and the user confirms the alert that says so.
    verifyMsgView_->setHidden(true);
    verifyCodeField_ = makeField({14, 1, 152, 40}, "请输入验证码", 87, ui::ReturnKeyType::Go);
    {
        ui::TextInputTraits traits = verifyCodeField_->textInputTraits();
        traits.keyboardType = ui::KeyboardType::EmailAddress;
        verifyCodeField_->setTextInputTraits(traits);
    }
    verifyMsgView_->addSubview(verifyCodeField_);
    authorizeLoginView_->addSubview(verifyMsgView_);

    // The sign-in button must exist by now, because the pill takes its top from it. The pill is
    // attached to the form later, in goAction.
    activityIndicatorView_ = getActivityIndicatorView();
    activityIndicatorView_->setHidden(true);

    loginEmailPromptView_ = KNLoginEmailPromptView::create(
        {loginMsgView_->frame().x(), loginMsgView_->frame().y() + kLoginPromptOffset, 260, 120});
    loginEmailPromptView_->setDelegate(std::dynamic_pointer_cast<KPLoginEmailPromptDelegate>(sharedFromThis()));

    // Every panel has to exist before this call. The bar is raised afterwards, since panels added
    // here would otherwise lie above it.
    arrangePanels();
    bringBarToFront();

    const std::weak_ptr<KNAuthorizeFormViewController> weak =
        std::dynamic_pointer_cast<KNAuthorizeFormViewController>(sharedFromThis());
    // Bound to the account field alone: typing a password or a code must not run textDidChange,
    // which would withdraw the demand for the code being typed.
    textChangeObservation_ = base::NotificationCenter::defaultCenter().addObserver(
        ui::kTextFieldTextDidChangeNotification, std::static_pointer_cast<ui::TextField>(emailField_),
        base::bindWeak(weak,
                       [](KNAuthorizeFormViewController& self, const base::Notification&) { self.textDidChange(); }));
}

std::shared_ptr<ui::View> KNAuthorizeFormViewController::getActivityIndicatorView() {
    auto pill = ui::View::create({99, loginBtn_ ? loginBtn_->frame().y() : 0, 121, 40});
    auto background = ui::ImageView::create({0, 0, 121, 40});
    // The skin may have no such image; the pill then has no background but still works. Caps of
    // half the image's size leave only its middle to stretch to 121 by 40.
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

void KNAuthorizeFormViewController::viewDidLoad() {
    KNNavigationViewController::viewDidLoad();
    // Matches the freshly built form, whose code row is hidden.
    isNeedVerifyCode_ = false;
    loginRequest_ = KCClientLoginRequest::create();
    // The screen owns the request and the request owns these callbacks. A strong pointer in them
    // would close a cycle, and the destructor with its cancel would not run.
    const std::weak_ptr<KNAuthorizeFormViewController> weak =
        std::dynamic_pointer_cast<KNAuthorizeFormViewController>(sharedFromThis());
    loginRequest_->setOnLoginSuccess(base::bindWeak(
        weak, [](KNAuthorizeFormViewController& self, const base::Value& reply) { self.loginSucceeded(reply); }));
    loginRequest_->setOnError(base::bindWeak(
        weak, [](KNAuthorizeFormViewController& self, const KCError& error) { self.loginFailed(error); }));
}

void KNAuthorizeFormViewController::kelvorViewDidUnload() {
    // Must go with the views, because textDidChange uses them without testing. The login request
    // is kept, so a reply can still arrive after this; loginFailed checks for that case.
    textChangeObservation_ = {};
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
    authorizeWaitView_.reset();
    authorizeErrorView_.reset();
    cancelButton_.reset();
    errorLabel_.reset();
    KNNavigationViewController::kelvorViewDidUnload();
}

// --- Helpers

void KNAuthorizeFormViewController::bringBarToFront() {
    if (isViewLoaded()) {
        view()->bringSubviewToFront(navBar());
    }
}

void KNAuthorizeFormViewController::bringLoginFormToFront() {
    // The order matters: the address suggestions must end up above the form they belong to.
    view()->bringSubviewToFront(authorizeLoginView_);
    view()->bringSubviewToFront(loginEmailPromptView_);
}

void KNAuthorizeFormViewController::setFormEnabled(bool enabled) {
    for (const auto& field : {emailField_, passwordField_, verifyCodeField_}) {
        field->setEnabled(enabled);
    }
    // There is no picture before the first demand for a code, while the other views exist as soon
    // as the form is loaded.
    if (verifyCodeView_) {
        verifyCodeView_->setUserInteractionEnabled(enabled);
    }
    registKelVor_->setEnabled(enabled);
    // Enabling takes no account of what the fields hold. The failure handlers that empty a
    // required field therefore disable this button again afterwards.
    loginBtn_->setEnabled(enabled);
    navBar()->backButton()->setEnabled(enabled);
}

void KNAuthorizeFormViewController::restoreButtons() {
    // Undoes buttonDisappearAnimation, which changed only the opacity and the horizontal position.
    // The vertical position is left alone, since it depends on whether the code row has been
    // opened.
    for (const auto& button : {registKelVor_, loginBtn_}) {
        button->setAlpha(1);
    }
    registKelVor_->setCenter({kButtonLeftCenterX, registKelVor_->center().y});
    loginBtn_->setCenter({kButtonRightCenterX, loginBtn_->center().y});
}

void KNAuthorizeFormViewController::showAlert(std::string text, std::function<void()> confirmed) {
    auto alert = KVAlertView::create(std::move(text), std::nullopt);
    alert->addButtonWithTitle(std::string(KVAlertView::kDoneTitle), std::move(confirmed));
    alert->show();
}

void KNAuthorizeFormViewController::loadVerifyCodePicture(const std::string& url) {
    // Does nothing until the picture view exists, so that view has to be created before the first
    // load.
    if (verifyCodeView_) {
        UIImageViewWebCache::setImageWithURL(verifyCodeView_, url, nullptr);
    }
}

// The texts come as arguments because one of them is usually a pending edit that its field does
// not hold yet. With account "a", password "b" and no code, the button is enabled unless a code is
// demanded.
void KNAuthorizeFormViewController::updateLoginButton(std::u16string_view account, std::u16string_view password,
                                                      std::u16string_view code) {
    loginBtn_->setEnabled(!account.empty() && !password.empty() && (!isNeedVerifyCode_ || !code.empty()));
}

// --- Native sign-in

void KNAuthorizeFormViewController::goAction() {
    // Recorded ahead of the checks, so an attempt that stops below leaves its account here too.
    lastAccount_ = emailField_->text();
    const std::string& account = emailField_->text();
    const std::string& password = passwordField_->text();
    // The return key leads here as well, whatever the state of the sign-in button, so the fields
    // have to be checked again.
    if (account.empty() || password.empty()) {
        showAlert(std::string(kEmptyAccountText));
        return;
    }
    if (isNeedVerifyCode_ && verifyCodeField_->text().empty()) {
        showAlert(KCError::errorWithCode(kVerifyCodeEmptyTextCode, std::nullopt).titleForError());
        return;
    }
    // Takes the keyboard away before the fields are disabled.
    for (const auto& field : {emailField_, passwordField_, verifyCodeField_}) {
        field->resignFirstResponder();
    }
    // Locks the form for the whole attempt; a failure or a cancel unlocks it. Nothing has been
    // sent yet: the request leaves in showActivity, when the buttons have gathered.
    setFormEnabled(false);
    buttonDisappearAnimation();
    // Still hidden at this point, so the pill does not show under the moving buttons.
    authorizeLoginView_->addSubview(activityIndicatorView_);
}

void KNAuthorizeFormViewController::buttonDisappearAnimation() {
    // The animation block holds the buttons themselves, so it stays valid if the view is unloaded
    // and the members are reset meanwhile. The completion ignores its flag: an interrupted
    // animation still goes on to the sign-in.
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

void KNAuthorizeFormViewController::showActivity() {
    // The view can be unloaded during the half second of animation. The fields are gone then, and
    // the request is not sent.
    if (!activityIndicatorView_) {
        return;
    }
    // Placed anew for each attempt, because the button's top changes when the code row opens or
    // closes: 148.5 with the row, 131 at first.
    activityIndicatorView_->setFrame({99, loginBtn_->frame().y(), 121, 40});
    activityIndicatorView_->setHidden(false);
    authorizeLoginView_->bringSubviewToFront(activityIndicatorView_);
    // The back button is disabled during the attempt, and the cancel button takes its exact place.
    cancelButton_->setFrame(navBar()->backButton()->frame());
    cancelButton_->setHidden(false);
    navBar()->bringSubviewToFront(cancelButton_);
    const std::string code = verifyCodeField_->text();
    // The password is passed on as its MD5 digest, not as typed. The code is passed as it stands,
    // demanded or not.
    loginRequest_->loginWithAccount(emailField_->text(), NSStringEx::md5(passwordField_->text()), true, code);
}

void KNAuthorizeFormViewController::cancelAction() {
    activityIndicatorView_->setHidden(true);
    // Comes before the focus request below, since a disabled field cannot become first responder.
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

void KNAuthorizeFormViewController::loginFailed(const KCError& error) {
    // The request outlives an unloaded view, so a failure may arrive when there is no form left to
    // restore.
    if (!isViewLoaded() || !emailField_) {
        return;
    }
    cancelButton_->setHidden(true);
    activityIndicatorView_->setHidden(true);
    // The form is restored before the error is examined, so that the alert handlers find enabled
    // fields to focus and can then disable the sign-in button. In the other order this call would
    // enable it again.
    setFormEnabled(true);
    restoreButtons();
    switch (error.code()) {
    case kVerifyCodeNeededCode:
        // For this error the message field carries the picture's address, not text for the user.
        // It is stored because later reloads build on it.
        verifyCodeUrl_ = std::string(error.userInfo()["error_msg"].asString().value_or(""));
        if (!isNeedVerifyCode_) {
            showVerifyCodeForFirstDemand(error);
        } else {
            showAlert(KCError::errorWithCode(kVerifyCodeAgainTextCode, std::nullopt).titleForError(),
                      guarded([](auto& self) {
                          // The picture is replaced only once the alert is confirmed, and the
                          // password must be typed again together with the new code.
                          self.loadVerifyCodePicture(self.verifyCodeUrl_);
                          self.passwordField_->setText("");
                          self.verifyCodeField_->setText("");
                          self.loginBtn_->setEnabled(false);
                          self.passwordField_->becomeFirstResponder();
                      }));
        }
        // Set after the branch above, which needs the old value to tell a first demand from a
        // repeated one.
        isNeedVerifyCode_ = true;
        break;
    case kWrongPasswordCode:
        showAlert(error.titleForError(), guarded([](auto& self) {
                      // The account stays, since only the password was refused, and the focus goes
                      // straight to the emptied field.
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
                      // The password is kept for other errors. The button is disabled only when a
                      // code is demanded, because only then has a required field been emptied
                      // here.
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

void KNAuthorizeFormViewController::showVerifyCodeForFirstDemand(const KCError& error) {
    // Has to come before the load, which skips a missing view. The picture loads behind the alert
    // and stays hidden until the alert is confirmed, so it may be ready when the row opens.
    verifyCodeView_ = ui::ImageView::create({213, 108.5, 74, 32});
    loadVerifyCodePicture(verifyCodeUrl_);
    verifyCodeView_->setUserInteractionEnabled(true);
    verifyCodeView_->addGestureRecognizer(ui::TapGestureRecognizer::create(
        [run = guarded([](auto& self) { self.reloadVerifyCode(); })](ui::TapGestureRecognizer&) { run(); }));
    verifyCodeView_->setHidden(true);
    authorizeLoginView_->addSubview(verifyCodeView_);
    showAlert(error.titleForError(), guarded([](auto& self) {
                  // The animation takes its own references to the views, so a reset of the members
                  // while it runs does no harm. Only the completion goes back to the screen.
                  const auto message = self.loginMsgView_;
                  const auto left = self.registKelVor_;
                  const auto right = self.loginBtn_;
                  const auto panel = self.verifyMsgView_;
                  const auto picture = self.verifyCodeView_;
                  ui::View::animate(
                      kCodePanelDuration,
                      [=] {
                          // Moves the box up by 19 points, from 75 to 56, and the buttons down,
                          // which opens the gap for the row at 104. The horizontal positions stay.
                          message->setCenter({message->center().x, kLoginMsgCenterYWithCode});
                          left->setCenter({left->center().x, kButtonsCenterYWithCode});
                          right->setCenter({right->center().x, kButtonsCenterYWithCode});
                          panel->setHidden(false);
                          picture->setHidden(false);
                      },
                      [run = self.guarded([](auto& screen) {
                          // The password has to be entered again for the attempt with the code, so
                          // it takes the focus once the row is in place.
                          screen.passwordField_->setText("");
                          screen.loginBtn_->setEnabled(false);
                          screen.passwordField_->becomeFirstResponder();
                      })](bool) { run(); });
              }));
}

void KNAuthorizeFormViewController::reloadVerifyCode() {
    verifyCodeField_->setText("");
    // The time makes each address different, so an image cached under an earlier one is not shown
    // again. It is appended with "&", which relies on the stored address already having a query.
    // The first load uses the address unchanged.
    loadVerifyCodePicture(verifyCodeUrl_ + base::text::format("&t=%f", base::Date::now().timeIntervalSince1970()));
}

// --- Form

void KNAuthorizeFormViewController::SelectEmailAddress(const std::string& address) {
    emailField_->setText(address);
    // Moving the focus also ends editing in the account field, and textFieldDidEndEditing then
    // hides the suggestions.
    passwordField_->becomeFirstResponder();
}

bool KNAuthorizeFormViewController::shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                                                  std::string_view replacement) {
    const std::u16string account = base::text::toUtf16(emailField_->text());
    const std::u16string password = base::text::toUtf16(passwordField_->text());
    const std::u16string code = base::text::toUtf16(verifyCodeField_->text());
    // Called before the edit takes effect, so the changed field's new text is computed and the
    // other two are read as they are. Deleting the only character of the account thus disables the
    // button at once, not one keystroke later.
    const std::u16string changed = edited(textField, range, replacement);
    if (&textField == emailField_.get()) {
        updateLoginButton(changed, password, code);
    } else if (&textField == passwordField_.get()) {
        updateLoginButton(account, changed, code);
    } else if (&textField == verifyCodeField_.get()) {
        // The code field is shown only for a demanded code, so its text is required here without
        // asking isNeedVerifyCode_.
        loginBtn_->setEnabled(!changed.empty() && !account.empty() && !password.empty());
    }
    return true;
}

bool KNAuthorizeFormViewController::textFieldShouldClear(ui::TextField& textField) {
    // The field still holds its text at this point but is about to be empty, and either of these
    // two being empty rules out a sign-in.
    if (&textField == emailField_.get() || &textField == passwordField_.get()) {
        loginBtn_->setEnabled(false);
    }
    return true;
}

bool KNAuthorizeFormViewController::textFieldShouldReturn(ui::TextField& textField) {
    if (&textField == emailField_.get()) {
        passwordField_->becomeFirstResponder();
    } else {
        // Return in the password field submits even when a demanded code is still missing;
        // goAction then shows the alert for it.
        goAction();
    }
    return true;
}

void KNAuthorizeFormViewController::textFieldDidEndEditing(ui::TextField& textField) {
    // The suggestions serve the account field only and would otherwise cover the fields below it.
    if (&textField == emailField_.get() && loginEmailPromptView_) {
        loginEmailPromptView_->setHidden(true);
    }
}

void KNAuthorizeFormViewController::textDidChange() {
    // A changed account withdraws the demand, and the next sign-in goes out without requiring a
    // code. If the server demands one again, that counts as a first demand and opens the row once
    // more.
    if (isNeedVerifyCode_) {
        const auto left = registKelVor_;
        const auto right = loginBtn_;
        const auto panel = verifyMsgView_;
        const auto picture = verifyCodeView_;
        // Only the buttons move. The input box keeps its raised position, which is what their
        // 132.5 allows for.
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
    // Measured from the box's current top: 30 + 88 = 118 before a code was ever demanded, 11 + 88
    // = 99 once the box has moved up.
    loginEmailPromptView_->accountTextChanged(emailField_->text(), loginMsgView_->frame().y() + kPromptTopOffset);
}

void KNAuthorizeFormViewController::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    KNNavigationViewController::touchesEnded(touches, event);
    if (touches.empty() || !isViewLoaded()) {
        return;
    }
    // Measured in the whole view, bar included. A touch at 80 focuses the account field and one at
    // 120 the password field. Any other height, the limits 60, 100 and 140 included, takes the
    // keyboard away.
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

void KNAuthorizeFormViewController::registAction() {
    const auto delegate = KSAppDelegate::sharedInstance();
    // Registration opens on the application's root stack. Without a delegate or a root controller
    // the tap has no effect.
    if (const auto root = delegate ? delegate->rootNavViewController() : nullptr) {
        root->pushViewController(KNBaseViewController::make<KNRegisterViewController>(), true);
    }
}
