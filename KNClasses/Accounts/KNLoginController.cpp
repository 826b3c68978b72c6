/*
 * Builds a sign-in form, sends it and turns the server's answer into the next screen or a dialog.
 * A tap on the login button or the Go key enters goAction, which checks and locks the form and
 * animates the buttons away; when that ends, goLogin sends the request. The reply reaches
 * loginSucceeded or loginFailed, and restoreForm unlocks the form after a failure or a cancel. The
 * code flag, the last account tried and the request in flight are shared by these steps. Callbacks
 * hold the controller weakly, so a late one finds nothing once it is gone.
 */
#include "KNClasses/Accounts/KNLoginController.h"

#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Accounts/KNGuideSteps.h"
#include "KNClasses/Accounts/KNRegisterGuideManager.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Settings/KNSplashManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSStartupChain.h"

#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/Picwell/UIImageViewWebCache.h"
#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Clock.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/net/CookieStore.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Touch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr double kCodeAnimationDuration = 0.2;
constexpr double kSendAnimationDuration = 0.5;
// The buttons meet here, halfway between their resting centres of 90.5 and 229.5, while they fade
// out for sending.
constexpr double kSendingCentreX = 160;
// Distance from the top of the input box down to the completion list. With the box at 74 the list
// starts at 118, just below the account row.
constexpr double kPromptOffset = 44;

// An application picture that ignores the skin, stretched from its middle; the skin's when the bundle lacks it.
gfx::ImagePtr fixedImage(std::string_view name) {
    if (auto image = UIImageKNAdditions::middleStretchableImageWithOutSupportSkin(name)) {
        return image;
    }
    return UIImageKNAdditions::middleStretchableImageWithKey(name);
}

// The cancel button stands where the back button is: the back picture is only a chevron, so the button keeps
// the back button's left edge and middle but is as wide as its title needs and as high as a bar button.
gfx::Rect cancelFrame(ui::Button& cancel, const ui::ButtonPtr& back) {
    // Without a back button the fallback place has its middle at 7 + 15 = 22, so the button starts
    // at 22 - 15 = 7. A title 30.2 wide needs 31 + 20 = 51, which beats the fallback width of 50;
    // a shorter title keeps the 50.
    constexpr double kHeight = 30;
    constexpr double kPadding = 10;
    const gfx::Rect place = back ? back->frame() : gfx::Rect{5, 7, 50, kHeight};
    const double titleWidth =
        gfx::TextMeasure::sizeOfLine(cancel.currentTitle().value_or(""), cancel.titleLabel()->font()).width;
    const double width = std::max(place.width(), std::ceil(titleWidth) + 2 * kPadding);
    return {place.x(), std::round(place.midY() - kHeight / 2), width, kHeight};
}

} // namespace

KNLoginController::KNLoginController() = default;

// A request still in flight is cancelled with the controller. Its callbacks hold only weak
// pointers, which have expired by now, so none of them can reach the dying object.
KNLoginController::~KNLoginController() {
    if (loginRequest_) {
        loginRequest_->cancelRequest();
    }
}

// Needs a shared_ptr that already owns the controller, so it cannot serve in the constructor or
// destructor. Closures kept by widgets, dialogs or the request take this pointer instead of a
// strong one, which could keep the controller alive through its own members.
std::weak_ptr<KNLoginController> KNLoginController::weakSelf() {
    return std::static_pointer_cast<KNLoginController>(shared_from_this());
}

// The base builds the view first, since everything below is added to it. The code box, code
// picture, sending badge and cancel button start hidden, and the login button starts disabled
// because the password is still empty.
void KNLoginController::loadView() {
    KNRegisterStepViewController::loadView();
    view()->setBackgroundColor(grey(246));
    setTitle(std::string(kTitle));
    const gfx::Font font = gfx::Font::systemFont(15);

    loginMsgView_ = makeInputBox({30, 74, 260, 90}, "input_background");
    emailField_ =
        makeField({48, 5, 201, 40}, "邮箱/手机号/帐号", ui::ReturnKeyType::Next, ui::KeyboardType::EmailAddress);
    emailField_->setFont(font);
    loginMsgView_->addSubview(emailField_);
    passwordField_ = makeField({48, 45, 201, 40}, "请输入密码", ui::ReturnKeyType::Go, ui::KeyboardType::Default);
    passwordField_->setFont(font);
    passwordField_->setSecureTextEntry(true);
    loginMsgView_->addSubview(passwordField_);

    // With a size of 121 by 41 at (30, 175) the centre is (90.5, 195.5), and that of the login
    // button is (229.5, 195.5). The header's centre constants repeat these values, so a change of
    // frame must be made there too.
    forgetPasswordBtn_ = ui::Button::create({30, 175, 121, 41});
    forgetPasswordBtn_->setTitle(std::string("忘记密码"));
    forgetPasswordBtn_->titleLabel()->setFont(font);
    forgetPasswordBtn_->setTitleColor(gfx::Color::rgb255(40, 135, 214));
    forgetPasswordBtn_->setTitleShadowColor(gfx::Color::white(1, 0.95));
    forgetPasswordBtn_->titleLabel()->setShadowOffset({0, 1});
    forgetPasswordBtn_->setBackgroundImage(fixedImage("btn_white_41"));
    forgetPasswordBtn_->setBackgroundImage(fixedImage("btn_white_41_hl"), ui::ControlStateHighlighted);
    view()->addSubview(forgetPasswordBtn_);
    addAction(*forgetPasswordBtn_, &KNLoginController::findPassword);

    loginBtn_ =
        makeImageButton({169, 175, 121, 41}, std::string(kTitle), "btn_blue_41", "btn_blue_41_hl", "btn_blue_41");
    loginBtn_->titleLabel()->setFont(font);
    loginBtn_->setTitleColor(gfx::Color::white(1, 0.6), ui::ControlStateDisabled);
    loginBtn_->setEnabled(false);
    addAction(*loginBtn_, &KNLoginController::goAction);

    verifyMsgView_ = ui::ImageView::create({30, 148, 176, 41});
    verifyMsgView_->setImage(fixedImage("login_v_input_bg"));
    verifyMsgView_->setUserInteractionEnabled(true);
    verifyMsgView_->setHidden(true);
    view()->addSubview(verifyMsgView_);
    verifyCodeField_ =
        makeField({14, 1, 152, 40}, "请输入验证码", ui::ReturnKeyType::Go, ui::KeyboardType::EmailAddress);
    verifyCodeField_->setFont(font);
    verifyCodeField_->setTextColor(grey(87));
    verifyMsgView_->addSubview(verifyCodeField_);

    // Interaction is switched on so that taps get through to the reload button, which covers the
    // whole picture.
    verifyCodeView_ = ui::ImageView::create({213, 152.5, 74, 32});
    verifyCodeView_->setHidden(true);
    verifyCodeView_->setUserInteractionEnabled(true);
    view()->addSubview(verifyCodeView_);
    // A tap on the picture fetches a fresh code.
    auto reload = ui::Button::create(verifyCodeView_->bounds());
    verifyCodeView_->addSubview(reload);
    addAction(*reload, &KNLoginController::reloadVerifyCode);

    // Created without a frame or a parent. goAction adds it to the navigation bar on the first
    // send and works out its frame from the back button.
    cancelButton_ = ui::Button::create();
    cancelButton_->setTitle(std::string("取消"));
    cancelButton_->titleLabel()->setFont(font);
    cancelButton_->setTitleColor(gfx::Color::whiteColor());
    cancelButton_->setTitleShadowColor(gfx::Color::white(0, 0.25));
    cancelButton_->titleLabel()->setShadowOffset({0, -1});
    cancelButton_->setBackgroundImage(fixedImage("navigationbar_btn_bg"));
    cancelButton_->setHidden(true);
    addAction(*cancelButton_, &KNLoginController::cancelAction);

    auto badge = ui::ImageView::create({99, 175, 121, 40});
    badge->setImage(fixedImage("btn_blue_41"));
    auto spinner = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::White);
    spinner->setFrame({8, 5, 30, 30});
    spinner->startAnimating();
    badge->addSubview(spinner);
    auto label = ui::Label::create({40, 5, 81, 30});
    label->setText(std::string(kSendingText));
    label->setFont(gfx::Font::systemFont(14));
    label->setTextColor(gfx::Color::whiteColor());
    label->setBackgroundColor(gfx::Color::clearColor());
    badge->addSubview(label);
    badge->setHidden(true);
    view()->addSubview(badge);
    activityIndicatorView_ = badge;

    // Added last so that the list lies above the buttons and the code box, which it overlaps when
    // open.
    loginEmailPromptView_ = KNLoginEmailPromptView::create({30, 74 + kPromptOffset, 260, 120});
    loginEmailPromptView_->setDelegate(std::static_pointer_cast<KNLoginController>(shared_from_this()));
    view()->addSubview(loginEmailPromptView_);

    // The field belongs to the controller, so a strong pointer in its handler would form a cycle
    // and neither would be freed.
    const auto weak = weakSelf();
    emailField_->addTarget(this, ui::ControlEventEditingChanged, [weak](ui::Control&) {
        if (auto self = weak.lock()) {
            self->accountTextChanged();
        }
    });
}

// Only the widgets are dropped. The code flag, the picture's address, the last account and the
// request are left as they are, so a reply may come while no widget exists; loginFailed and the
// end of the send animation check isViewLoaded for that reason.
void KNLoginController::kelvorViewDidUnload() {
    emailField_.reset();
    passwordField_.reset();
    loginMsgView_.reset();
    verifyMsgView_.reset();
    verifyCodeField_.reset();
    verifyCodeView_.reset();
    cancelButton_.reset();
    forgetPasswordBtn_.reset();
    loginBtn_.reset();
    loginEmailPromptView_.reset();
    activityIndicatorView_.reset();
    KNRegisterStepViewController::kelvorViewDidUnload();
}

// Runs on each appearance, so coming back from a pushed page fills in the account again. An
// account set through setUserDefaultEmail wins over the last one signed in, and an empty one
// counts as not set. The focus goes to the first field that still needs typing.
void KNLoginController::viewDidAppear(bool animated) {
    KNRegisterStepViewController::viewDidAppear(animated);
    // A session cookie of an earlier member must not ride on this sign-in.
    net::CookieStore::sharedInstance().deleteAllCookies();
    std::optional<std::string> account;
    if (defaultEmail_ && !defaultEmail_->empty()) {
        account = defaultEmail_;
    } else if (auto last = KNSettingManager::lastLoginUserAccount()) {
        account = std::move(last);
    }
    if (account) {
        emailField_->setText(*account);
        passwordField_->becomeFirstResponder();
    } else {
        emailField_->becomeFirstResponder();
    }
}

// A missing field, as after the view was unloaded, counts as empty.
bool KNLoginController::isFilled(const std::shared_ptr<ui::TextField>& field) {
    return field && !field->text().empty();
}

// Keeps the login button enabled only while the required fields have text. The field still holds
// its old text here, so the result of the edit is worked out first. With an account present and no
// code needed, typing "x" into an empty password enables the button, and deleting that "x"
// disables it again.
bool KNLoginController::shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                                      std::string_view replacement) {
    const bool newTextFilled = !editedText(textField, range, replacement).empty();
    bool enabled = false;
    if (&textField == verifyCodeField_.get()) {
        enabled = newTextFilled && isFilled(emailField_) && isFilled(passwordField_);
    } else {
        // For the account field the other one is the password; for the password it is the account.
        // The code counts only once the server has asked for one.
        const auto& other = &textField == emailField_.get() ? passwordField_ : emailField_;
        enabled = newTextFilled && isFilled(other) && (!isNeedVerifyCode_ || isFilled(verifyCodeField_));
    }
    loginBtn_->setEnabled(enabled);
    return true;
}

// The field is about to become empty, so the form cannot be complete. Returning true lets the
// clearing go ahead.
bool KNLoginController::textFieldShouldClear(ui::TextField& textField) {
    (void)textField;
    loginBtn_->setEnabled(false);
    return true;
}

// Next on the account moves to the password, while Go on the password or the code submits. This
// path does not look at the login button's state, so goAction has to check the fields itself.
bool KNLoginController::textFieldShouldReturn(ui::TextField& textField) {
    if (&textField == emailField_.get()) {
        passwordField_->becomeFirstResponder();
    } else {
        goAction();
    }
    return true;
}

// The completion list belongs to the account field and closes when that field loses the focus.
void KNLoginController::textFieldDidEndEditing(ui::TextField& textField) {
    if (&textField == emailField_.get() && loginEmailPromptView_) {
        loginEmailPromptView_->setHidden(true);
    }
}

// Turns a tap beside the fields into a change of focus by its height in the view: 80 selects the
// account, 120 the password, and 200 puts the keyboard away. Without the account field the view is
// not loaded and there is nothing to focus.
void KNLoginController::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    (void)event;
    if (touches.empty() || !emailField_) {
        return;
    }
    const double y = touches.front()->locationInView(view()).y;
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

// Moves both buttons up or down together and keeps each one's horizontal place, so it can be used
// whatever column they stand in.
void KNLoginController::setButtonsCentreY(double y) {
    for (const auto& button : {forgetPasswordBtn_, loginBtn_}) {
        button->setCenter({button->center().x, y});
    }
}

// Called after each edit of the account. If "ann" was the last attempt and needed a code, changing
// the text to "anna" hides the code row and drops the requirement. Going back to "ann" does not
// bring it back; the server has to ask again.
void KNLoginController::accountTextChanged() {
    const std::string text = emailField_->text();
    if (isNeedVerifyCode_ && lastUsername_ && text != *lastUsername_) {
        // A new account starts without a code.
        ui::View::animate(kCodeAnimationDuration, [&] {
            setButtonsCentreY(kButtonsCentreYAfterCode);
            verifyMsgView_->setHidden(true);
            verifyCodeView_->setHidden(true);
        });
        isNeedVerifyCode_ = false;
    }
    // The list follows the box: at 74 it opens at 118, and after showVerifyCode has moved the box
    // to 55 it opens at 99.
    loginEmailPromptView_->accountTextChanged(text, loginMsgView_->frame().y() + kPromptOffset);
}

void KNLoginController::SelectEmailAddress(const std::string& address) {
    emailField_->setText(address);
    passwordField_->becomeFirstResponder();
}

// Enabling does not look at what the fields hold. Callers that clear a field afterwards must
// disable the login button again, as the failure handlers do. The back button is locked along with
// the form, so the screen cannot be left that way during a send.
void KNLoginController::setFormEnabled(bool enabled) {
    for (const auto& field : {emailField_, passwordField_, verifyCodeField_}) {
        field->setEnabled(enabled);
    }
    forgetPasswordBtn_->setEnabled(enabled);
    loginBtn_->setEnabled(enabled);
    if (navBar()) {
        navBar()->setBackButtonEnable(enabled);
    }
}

// Each check returns before anything is locked, so a rejected attempt leaves the form ready for
// typing. A code is demanded only in the code state.
void KNLoginController::goAction() {
    const std::string account = emailField_->text();
    const std::string password = passwordField_->text();
    if (account.empty() || password.empty()) {
        showAlertView(std::string(kEmptyAccountText));
        return;
    }
    if (isNeedVerifyCode_ && verifyCodeField_->text().empty()) {
        showAlertView(KCError::errorWithCode(kMissingVerifyCodeTextCode, std::nullopt).titleForError());
        return;
    }
    if (account == kMaintenanceWord && password == kMaintenanceWord) {
        // The maintenance word is not an account: it never signs in, it clears the splash pages.
        if (KNSplashManager::sharedInstance()->deleteAllTheSplashResouces()) {
            KVAlertView::alertViewWith(std::string("删除成功"), std::string("资源删除成功！"), nullptr, nullptr)
                ->show();
        }
        return;
    }
    // Locked before the animation starts: the request leaves only when the animation ends, and a
    // second tap in that half second would otherwise start another send.
    setFormEnabled(false);
    for (const auto& field : {emailField_, passwordField_, verifyCodeField_}) {
        field->resignFirstResponder();
    }
    // Remembered so that accountTextChanged can tell whether the code state still concerns the
    // account in the field.
    lastUsername_ = account;

    const auto weak = weakSelf();
    ui::View::animate(
        kSendAnimationDuration,
        [&] {
            for (const auto& button : {forgetPasswordBtn_, loginBtn_}) {
                button->setCenter({kSendingCentreX, button->center().y});
                button->setAlpha(0);
            }
        },
        [weak](bool) {
            // The controller may be gone or its view unloaded by the time the animation ends; then
            // nothing is sent.
            auto self = weak.lock();
            if (!self || !self->isViewLoaded()) {
                return;
            }
            // The badge takes the height of the login button, which differs between the plain
            // layout and the one with a code.
            const gfx::Rect login = self->loginBtn_->frame();
            self->activityIndicatorView_->setFrame({99, login.y(), 121, 40});
            self->activityIndicatorView_->setHidden(false);
            if (const auto& bar = self->navBar()) {
                // The cancel button stays in the bar after the first send and is only shown and
                // hidden later, so it is added once.
                if (!self->cancelButton_->superview()) {
                    bar->addSubview(self->cancelButton_);
                }
                self->cancelButton_->setFrame(cancelFrame(*self->cancelButton_, bar->backButton()));
                bar->bringSubviewToFront(self->cancelButton_);
            }
            self->cancelButton_->setHidden(false);
            // Sent last, when the badge and the cancel button are already in place for the wait.
            self->goLogin();
        });
}

// Starts the request from the fields' current text, which cannot be edited while the form is
// locked.
void KNLoginController::goLogin() {
    auto request = KCClientLoginRequest::create();
    const auto weak = weakSelf();
    // Both callbacks drop the stored request before they act on the reply, so a later cancel or
    // the destructor does not touch one that has finished.
    request->setOnLoginSuccess([weak](const base::Value&) {
        if (auto self = weak.lock()) {
            self->loginRequest_.reset();
            self->loginSucceeded();
        }
    });
    request->setOnError([weak](const KCError& error) {
        if (auto self = weak.lock()) {
            self->loginRequest_.reset();
            self->loginFailed(error);
        }
    });
    loginRequest_ = request;
    // An empty code is passed as no code at all rather than as an empty string.
    const std::string code = verifyCodeField_->text();
    request->loginWithAccount(emailField_->text(), NSStringEx::md5(passwordField_->text()), true,
                              code.empty() ? std::nullopt : std::optional<std::string>(code));
}

// Chooses between three ways on. A new user goes to the user guide if the account is marked for
// it, otherwise to the registration guide. An existing user enters the main screen, or is first
// shown the feature introduction through a notification.
void KNLoginController::loginSucceeded() {
    KNSplashManager::sharedInstance()->initAfterManualLoginSuccessed();
    if (KCMainUser::sharedInstance()->checkIsNewUser()) {
        if (KCMainUser::sharedInstance()->isGuide()) {
            // The server keeps the member in the new-user guide: friend requests and suggestions come first, and
            // the guide's own profile step ends it. The guide's memory is this member's, not the last one's.
            KNUserGuideMgr::sharedInstance().reload();
            KNGuideSteps::stepToUserGuideWithDelegate(std::static_pointer_cast<KNUserGuideDelegate>(weakSelf().lock()));
        } else {
            KNRegisterGuideManager::sharedInstance().continueRegGuide();
        }
        return;
    }
    if (KNSettingManager::FeaturesShowedValue()) {
        // The start-up chain is begun before the main container is entered.
        KSStartupChain::get()->startupForType(1);
        KNAccountsNavigation::get()->enterMainViewController();
    } else {
        base::NotificationCenter::defaultCenter().post(kFeatureIntroNotification);
    }
    KNSettingManager::setLoginByVerifyCode(false);
}

// Undoes what goAction did to the form, for a failure as well as for a cancel. Only the horizontal
// places and the opacity are reset: the buttons keep their height, so the layout with a code
// survives a failed attempt.
void KNLoginController::restoreForm() {
    activityIndicatorView_->setHidden(true);
    setFormEnabled(true);
    forgetPasswordBtn_->setAlpha(1);
    loginBtn_->setAlpha(1);
    forgetPasswordBtn_->setCenter({kForgetButtonCentreX, forgetPasswordBtn_->center().y});
    loginBtn_->setCenter({kLoginButtonCentreX, loginBtn_->center().y});
    if (navBar()) {
        view()->bringSubviewToFront(navBar());
    }
    cancelButton_->setHidden(true);
}

// Unlocks the form first, then picks a dialog by error code. The follow-up work sits in the
// dialog's callbacks, which is why they take the controller weakly and check it again.
void KNLoginController::loginFailed(const KCError& error) {
    if (!isViewLoaded()) {
        return;
    }
    restoreForm();
    const auto weak = weakSelf();
    // Wraps a member function in a closure that does nothing once the controller is gone.
    const auto withSelf = [weak](void (KNLoginController::*body)()) {
        return [weak, body] {
            if (auto self = weak.lock()) {
                ((*self).*body)();
            }
        };
    };
    switch (error.code()) {
    case kWrongPasswordCode:
        showAlertView(error.titleForError(), [weak] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            self->passwordField_->setText("");
            // In the code state the picture is replaced and the typed code cleared too, so the
            // next attempt needs both a password and a new code.
            if (self->isNeedVerifyCode_) {
                self->reloadVerifyCode();
            }
            self->loginBtn_->setEnabled(false);
            self->passwordField_->becomeFirstResponder();
        });
        break;
    case kFrozenCode: {
        auto alert = KVAlertView::create(std::string(kFrozenTitlePrefix) + std::string(kServicePhone) +
                                             std::string(kFrozenTitleSuffix),
                                         std::nullopt);
        // Copied out of the error because the button may be pressed after the reference to it has
        // ended.
        const std::string url = error.accountURL().value_or("");
        alert->addButtonWithTitle(std::string(kUnfreezeTitle), [weak, url] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            if (auto page = KNAccountsNavigation::get()->makeWebPage(url); page && self->navigationController()) {
                page->setTitle(std::string(kUnfreezePageTitle));
                self->navigationController()->pushViewController(std::move(page), true);
            }
        });
        alert->addButtonWithTitle(std::string(KVAlertView::kCancelTitle), nullptr);
        alert->show();
        break;
    }
    case kNeedVerifyCode: {
        // The reply's error_msg is the address of the code picture.
        verifyCodeUrl_ = std::string(error.userInfo()["error_msg"].asString().value_or(""));
        // The first demand opens the code row once the dialog is answered. A repeated demand means
        // the row is already there, so only the picture is swapped and the code and password are
        // emptied.
        if (!isNeedVerifyCode_) {
            showAlertView(error.titleForError(), withSelf(&KNLoginController::showVerifyCode));
        } else {
            showAlertView(KCError::errorWithCode(kWrongVerifyCodeTextCode, std::nullopt).titleForError(), [weak] {
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                self->loadVerifyCodeFrom(self->verifyCodeUrl_.value_or(""));
                self->verifyCodeField_->setText("");
                self->passwordField_->setText("");
                self->loginBtn_->setEnabled(false);
                self->passwordField_->becomeFirstResponder();
            });
        }
        // Set after the test above, which needs the old value to tell a first demand from a
        // repeated one.
        isNeedVerifyCode_ = true;
        break;
    }
    default:
        showAlertView(error.titleForError(), [weak] {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            if (self->isNeedVerifyCode_) {
                self->reloadVerifyCode();
            }
            self->emailField_->becomeFirstResponder();
        });
        break;
    }
}

void KNLoginController::loadVerifyCodeFrom(const std::string& url) {
    loadedVerifyCodeUrl_ = url;
    UIImageViewWebCache::setImageWithURL(verifyCodeView_, url, nullptr);
}

// Makes room for the code row. The box is 90 high, so a centre of 100 puts it at 55 to 145, above
// the code row that starts at 148 and ends at 189. The buttons, 41 high and centred at 212.5, then
// start at 192. The password was emptied, so the button waits for new typing.
void KNLoginController::showVerifyCode() {
    loadVerifyCodeFrom(verifyCodeUrl_.value_or(""));
    ui::View::animate(kCodeAnimationDuration, [&] {
        loginMsgView_->setCenter({loginMsgView_->center().x, 100});
        setButtonsCentreY(kButtonsCentreYWithCode);
        verifyMsgView_->setHidden(false);
        verifyCodeView_->setHidden(false);
    });
    passwordField_->setText("");
    loginBtn_->setEnabled(false);
    passwordField_->becomeFirstResponder();
}

void KNLoginController::reloadVerifyCode() {
    verifyCodeField_->setText("");
    loginBtn_->setEnabled(false);
    char stamp[64];
    // The time makes each address different, so a picture cached under an earlier one is not shown
    // again; 12.5 gives "&t=12.500000". The stored address stays without the stamp, so stamps do
    // not pile up over several reloads.
    std::snprintf(stamp, sizeof stamp, "&t=%f", base::Clock::currentNow());
    loadVerifyCodeFrom(verifyCodeUrl_.value_or("") + stamp);
}

// Also works when no request is stored. The form is restored before the code is reloaded, since
// restoring enables the login button and reloading must leave it disabled until a new code is
// typed.
void KNLoginController::cancelAction() {
    if (loginRequest_) {
        loginRequest_->cancelRequest();
        loginRequest_.reset();
    }
    restoreForm();
    passwordField_->becomeFirstResponder();
    if (isNeedVerifyCode_) {
        reloadVerifyCode();
    }
}

void KNLoginController::findPassword() {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf(kFindPasswordActionCode);
    KNAccountsNavigation::get()->pushFromRootViewController(
        std::string(kFindPasswordScreen), base::Value(base::Dictionary{{"type", base::Value(int64_t(1))}}), true);
}

// Replacing the whole stack removes the sign-in screen from it, so going back from the guide's
// step cannot return here.
void KNLoginController::userguideResponseWithObject(const std::shared_ptr<ui::ViewController>& step) {
    const auto delegate = KSAppDelegate::sharedInstance();
    const auto root = delegate ? delegate->rootNavViewController() : nullptr;
    if (step && root) {
        root->setViewControllers({step}, true);
    }
}
