/*
 * Lets the member replace a password, or set a new one with a verification code in place of the
 * old. Each edit is mirrored into strings that decide whether the confirm button is enabled;
 * confirming checks the fields again and sends the change. After success an alert is shown, and
 * its callback signs the member out, then either signs in again with the new password or shows the
 * login guide. The request callbacks hold the screen weakly, while the screen owns the requests.
 */
#include "KNClasses/Accounts/KNChangepassowrdViewController.h"

#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Text.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"

// Both values steer the whole screen: mode_ decides whether an old password field exists, relogin_
// what follows the sign-out.
KNChangepassowrdViewController::KNChangepassowrdViewController(int32_t mode, bool relogin)
    : mode_(mode), relogin_(relogin) {}

std::shared_ptr<ui::TextField> KNChangepassowrdViewController::makePasswordField(const gfx::Rect& frame,
                                                                                 std::string placeholder) {
    auto field = makeField(frame, std::move(placeholder), ui::ReturnKeyType::Done, ui::KeyboardType::ASCIICapable);
    field->setSecureTextEntry(true);
    return field;
}

void KNChangepassowrdViewController::viewDidLoad() {
    KNRegisterStepViewController::viewDidLoad();
    const double width = gfx::Screen::bounds().width();
    view()->setBackgroundColor(grey(246));

    // The top of the new password box depends on what stands above it. The label ends at 64 + 45 =
    // 109, leaving 24 points to 133; the old password box ends at 64 + 44 = 108, leaving 18 to
    // 126.
    double newBoxTop = 133;
    if (mode_ == kModeChangePassword) {
        setTitle("修改密码");
        oldPasswordsFieldView_ = makeInputBox({34, 64, width - 68, 44}, "verifycode_inputbox");
        oldpassword_ = makePasswordField({17, 2, width - 85, 40}, "输入当前密码");
        oldPasswordsFieldView_->addSubview(oldpassword_);
        newBoxTop = 126;
    } else {
        setTitle("设置新密码");
        descLabel_ = ui::Label::create({29, 64, 254, 45});
        descLabel_->setText("为了你的帐号安全，请为你的凯沃网帐号设置一个新的登录密码");
        descLabel_->setFont(gfx::Font::systemFont(13));
        descLabel_->setTextColor(grey(155));
        descLabel_->setBackgroundColor(gfx::Color::clearColor());
        descLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
        descLabel_->setNumberOfLines(0);
        view()->addSubview(descLabel_);
    }
    curPasswordsFieldView_ = makeInputBox({34, newBoxTop, width - 68, 85}, "input_box_two");
    // The field starts at 17 and is width - 85 wide, so it ends at width - 68, the box's right
    // edge. The two rows cover 2 to 42 and 44 to 84 of the box's 85 points.
    password1_ = makePasswordField({17, 2, width - 85, 40}, "输入新密码");
    password2_ = makePasswordField({17, 44, width - 85, 40}, "确认新密码");
    curPasswordsFieldView_->addSubview(password1_);
    curPasswordsFieldView_->addSubview(password2_);

    const auto& confirm = navBar()->rightButton();
    navBar()->setRightButtonEnable(true);
    confirm->setFrame({confirm->frame().x(), confirm->frame().y(), 56, 44});
    confirm->setBackgroundImage(UIImageKNAdditions::middleStretchableImageWithKey("navigationbar_btn_bg"));
    confirm->setTitle(std::string("确认"));
    KCResManager::sharedInstance()->setButton(confirm.get(), "3NavigationBarTitleButton", false);
    addAction(*confirm, &KNChangepassowrdViewController::goNextButtonAction);
    // The bar places its right button by the button's size.
    navBar()->layoutIfNeeded();

    progressHD_ = makeWaitView(std::string(kWaitText));
    // Without relogin_ this view stays null, which showWaitView and cancelWaitView accept.
    if (relogin_) {
        progressLoginHD_ = makeWaitView(std::string(kReloginText));
    }
    updateOkButtonStatus();
    recordUsage();
}

void KNChangepassowrdViewController::viewDidAppear(bool animated) {
    KNRegisterStepViewController::viewDidAppear(animated);
    // The old password field exists only in change mode; in the other mode typing starts at the
    // new password.
    const auto& first = mode_ == kModeChangePassword ? oldpassword_ : password1_;
    if (first) {
        first->becomeFirstResponder();
    }
}

void KNChangepassowrdViewController::kelvorViewDidUnload() {
    descLabel_.reset();
    oldPasswordsFieldView_.reset();
    curPasswordsFieldView_.reset();
    oldpassword_.reset();
    password1_.reset();
    password2_.reset();
    progressHD_.reset();
    progressLoginHD_.reset();
    KNRegisterStepViewController::kelvorViewDidUnload();
}

// --- Editing

std::string* KNChangepassowrdViewController::valueOf(const ui::TextField& field) {
    // Fields are told apart by address. In the mode without an old password oldpassword_ is null
    // and matches nothing; an unknown field gives nullptr, which the callers check.
    if (&field == password1_.get()) {
        return &newpwd1value_;
    }
    if (&field == password2_.get()) {
        return &newpwd2value_;
    }
    if (&field == oldpassword_.get()) {
        return &oldpwdvalue_;
    }
    return nullptr;
}

bool KNChangepassowrdViewController::shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                                                   std::string_view replacement) {
    // The field asks before it changes, so its own text is still the old one here. The stored
    // strings get the text as it will be, and the button is judged by them.
    const std::u16string text = editedText(textField, range, replacement);
    // The limit counts UTF-16 units, and a text of exactly kMaxPasswordLength is still accepted. A
    // refused edit returns before the string is touched, so field and string stay equal.
    if (text.size() > kMaxPasswordLength) {
        return false;
    }
    if (std::string* value = valueOf(textField)) {
        *value = base::text::fromUtf16(text);
    }
    updateOkButtonStatus();
    return true;
}

bool KNChangepassowrdViewController::textFieldShouldClear(ui::TextField& textField) {
    // The field is still full at this moment, so the string is emptied by hand before the button
    // is judged.
    if (std::string* value = valueOf(textField)) {
        value->clear();
    }
    updateOkButtonStatus();
    return true;
}

bool KNChangepassowrdViewController::textFieldShouldReturn(ui::TextField& textField) {
    (void)textField;
    // The return key comes here even while the confirm button is disabled, which is why
    // goNextButtonAction checks the lengths itself.
    goNextButtonAction();
    return true;
}

void KNChangepassowrdViewController::updateOkButtonStatus() {
    const auto length = [](const std::string& text) { return base::text::utf16Length(text); };
    // Only lengths count here. Two different new passwords still enable the button, and the
    // mismatch is reported on confirming. The old password matters in change mode alone.
    const bool ready = length(newpwd1value_) >= kMinNewPasswordLength &&
                       length(newpwd2value_) >= kMinNewPasswordLength &&
                       (mode_ != kModeChangePassword || length(oldpwdvalue_) >= kMinOldPasswordLength);
    okButton()->setEnabled(ready);
    okButton()->setAlpha(ready ? 1.0 : 0.5);
}

// --- Confirming

void KNChangepassowrdViewController::goNextButtonAction() {
    // The first failed check is the only one reported. Testing the mode first also keeps the null
    // oldpassword_ of the other mode from being read.
    if (mode_ == kModeChangePassword && base::text::utf16Length(oldpassword_->text()) < kMinOldPasswordLength) {
        showAlertView(std::string(kOldTooShortText));
    } else if (base::text::utf16Length(password1_->text()) < kMinNewPasswordLength) {
        // One length check is enough for both fields, since the next test requires them to be
        // equal.
        showAlertView(std::string(kNewTooShortText));
    } else if (password1_->text() != password2_->text()) {
        showAlertView(std::string(kMismatchText));
    } else {
        changePwd();
    }
}

void KNChangepassowrdViewController::changePwd() {
    setWaitViewText(std::string(kWaitText), progressHD_);
    showWaitView(progressHD_);
    // Copied now because the completion comes later; relogin needs exactly the password that was
    // sent.
    const std::string newPassword = password1_->text();
    const std::string oldPassword =
        mode_ == kModeChangePassword ? oldpassword_->text() : KNSettingManager::verityCode().value_or("");
    // The member keeps the request alive after this method returns. Both handlers are set before
    // it is sent, so an early answer finds them in place.
    changeRequest_ = KCChangePasswordRequest::create();
    const auto weak = weakSelf<KNChangepassowrdViewController>();
    changeRequest_->setOnCompletion([weak, newPassword](const base::Value&) {
        withSelf<KNChangepassowrdViewController>(weak, [&](auto& self) { self.passwordChanged(newPassword); });
    });
    changeRequest_->setOnError([weak](const KCError& error) {
        withSelf<KNChangepassowrdViewController>(weak, [&](auto& self) {
            // A failed change signs nobody out: the fields are enabled again and the member can
            // correct them and confirm once more.
            self.cancelWaitView(self.progressHD_);
            self.showAlertView(error.titleForError());
        });
    });
    changeRequest_->changePassword(newPassword, oldPassword);
}

void KNChangepassowrdViewController::passwordChanged(const std::string& newPassword) {
    const auto weak = weakSelf<KNChangepassowrdViewController>();
    // The sign-out waits for the alert's callback, and until then the wait view stays up and the
    // new password fields stay disabled.
    showAlertView(std::string(kChangedText), [weak, newPassword] {
        withSelf<KNChangepassowrdViewController>(weak, [&](auto& self) {
            self.cancelWaitView(self.progressHD_);
            // Read before the sign-out forgets the member.
            const std::string account = KCMainUser::sharedInstance()->loginAccount().value_or("");
            KNSettingManager::setLoginByVerifyCode(false);
            KNSettingManager::logout();
            if (self.relogin_) {
                self.relogin(account, newPassword);
            } else {
                KNAccountsNavigation::get()->showLoginGuideAsOnlyScreen();
            }
        });
    });
}

// Account and password come as arguments because the sign-out has already happened, so the account
// can no longer be read from KCMainUser.
void KNChangepassowrdViewController::relogin(const std::string& account, const std::string& password) {
    loginRequest_ = KCClientLoginRequest::create();
    showWaitView(progressLoginHD_);
    const auto weak = weakSelf<KNChangepassowrdViewController>();
    loginRequest_->setOnLoginSuccess([weak](const base::Value&) {
        withSelf<KNChangepassowrdViewController>(weak, [](auto& self) {
            self.cancelWaitView(self.progressLoginHD_);
            KNAccountsNavigation::get()->showMainAsOnlyScreen();
        });
    });
    loginRequest_->setOnError([weak](const KCError&) {
        withSelf<KNChangepassowrdViewController>(weak, [](auto& self) {
            self.cancelWaitView(self.progressLoginHD_);
            // The password has changed and the member is signed out, so staying here would lead
            // nowhere; the alert leads to the login screen. Its callback captures nothing and so
            // does not depend on this screen still existing.
            self.showAlertView(std::string(kReloginFailedText), [] {
                KNAccountsNavigation::get()->pushFromRootViewController(std::string(kLoginScreen), base::Value(), true);
            });
        });
    });
    loginRequest_->loginWithAccount(account, NSStringEx::md5(password), false, std::nullopt);
}

// Disabling the new password fields keeps their text from changing while a request runs. Each call
// needs a matching cancelWaitView, or they stay disabled.
void KNChangepassowrdViewController::showWaitView(const std::shared_ptr<ui::HUD>& hud) {
    if (hud) {
        hud->show(true);
    }
    password1_->setEnabled(false);
    password2_->setEnabled(false);
}

void KNChangepassowrdViewController::cancelWaitView(const std::shared_ptr<ui::HUD>& hud) {
    if (hud) {
        hud->hide(true);
    }
    password1_->setEnabled(true);
    password2_->setEnabled(true);
}
