/*
 * Takes a new member from the typed SMS code to a signed-in account. viewDidLoad builds the
 * controls, creates the three request objects and starts the countdown; after that the buttons and
 * the request callbacks drive the screen. The next button leads from goNextButtonAction through
 * registered and goLogin to loggedIn, which hands over to the register guide, while a refusal ends
 * in registrationRefused. The resend button runs on its own request and meets that path at the
 * countdown. One wait view spans registration and sign-in, so a path that stops in between has to
 * take it down itself.
 */
#include "KNClasses/Accounts/KNCofirmRegisterViewController.h"

#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Accounts/KNRegisterGuideManager.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/base/Text.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/NavigationController.h"

namespace {

ui::LabelPtr makeNote(const gfx::Rect& frame, std::string text) {
    auto label = ui::Label::create(frame);
    label->setFont(gfx::Font::systemFont(13));
    label->setTextColor(KNRegisterStepViewController::grey(120));
    label->setBackgroundColor(KNRegisterStepViewController::grey(246));
    label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    // Zero lifts the limit on lines, so the long hint can wrap inside its 254 by 30 frame.
    label->setNumberOfLines(0);
    label->setText(std::move(text));
    return label;
}

} // namespace

// Has to run before viewDidLoad, which writes the area code and number into the label once. A
// missing entry becomes an empty string or false, so the screen still opens.
void KNCofirmRegisterViewController::initWithParams(const base::Value& params) {
    areaCode_ = params["areaCode"].asString().value_or("");
    phoneNumber_ = params["phoneNumber"].asString().value_or("");
    isUploadAddreebook_ = params["isUploadAddreebook"].asBool().value_or(false);
}

// Keeps characters 0 to 5 and character 10, with four asterisks standing for 6 to 9. The number
// "12345678901" is shown as "123456****1".
std::string KNCofirmRegisterViewController::maskedNumber(std::string_view areaCode, std::string_view phoneNumber) {
    // A number shorter than eleven characters shows what it has rather than failing.
    return "你的手机：" + std::string(areaCode) + " " + base::text::substringUtf16(phoneNumber, 0, 6) + "****" +
           base::text::substringUtf16(phoneNumber, 10, 1);
}

void KNCofirmRegisterViewController::viewDidLoad() {
    KNRegisterStepViewController::viewDidLoad();
    const double width = gfx::Screen::bounds().width();
    view()->setBackgroundColor(grey(246));
    setTitle(std::string(kTitle));

    verifyCodeView_ = makeInputBox({34, 66, width - 68, 44}, "verifycode_inputbox");
    // The field starts 17 points inside the box and ends at its right edge: on a 320-point screen
    // the box is 252 wide and the field 235, and 17 + 235 = 252.
    verifyCode_ =
        makeField({17, 2, width - 85, 40}, "请填写验证码", ui::ReturnKeyType::Next, ui::KeyboardType::NumberPad);
    verifyCodeView_->addSubview(verifyCode_);

    phoneNumLabel_ = makeNote({34, 120, 254, 13}, maskedNumber(areaCode_, phoneNumber_));
    view()->addSubview(phoneNumLabel_);
    descLabel_ = makeNote({34, 143, 254, 30}, "我们给你发送了一条短信，请将短信中的数字作为验证码写在上面");
    view()->addSubview(descLabel_);

    timerButton_ = makeImageButton({34, 185, 120, 37}, std::string(kResendTitle), "btn_white_30", "btn_white_30_hl",
                                   "btn_white_dis");
    timerButton_->setTitleColor(gfx::Color::rgb255(40, 135, 214));
    timerButton_->setTitleColor(grey(155), ui::ControlStateDisabled);
    timerButton_->titleLabel()->setFont(gfx::Font::systemFont(15));
    // Resending waits for the countdown, so the button starts disabled; handlerTimer or
    // invalidateTimer enables it.
    timerButton_->setEnabled(false);
    addAction(*timerButton_, &KNCofirmRegisterViewController::handlerTimerButtonEvent);

    // Has the same frame as the resend button. The two are swapped by their hidden flags, so one
    // of them shows at a time.
    activityIndicatorView_ = getActivityIndicatorView({34, 185, 120, 37});
    activityIndicatorView_->setHidden(true);
    view()->addSubview(activityIndicatorView_);

    // The x of width - 154 leaves a right margin of 34, matching the resend button's left one. On
    // a 320-point screen the buttons span 34 to 154 and 166 to 286.
    nextButton_ =
        makeImageButton({width - 154, 185, 120, 37}, "下一步", "btn_blue_41", "btn_blue_41_hl", "btn_blue_dis");
    nextButton_->setEnabled(false);
    // The method is virtual, and a call through a pointer to a virtual member reaches the
    // override, so a subclass that replaces the registration needs no wiring of its own here.
    addAction(*nextButton_, &KNCofirmRegisterViewController::goNextButtonAction);

    progressHD_ = makeWaitView("");

    // Needs timerButton_ to exist, since it sets the button's title and state without a null
    // check.
    startTimer();
    KNSettingManager::setUserRegisterStep(1);
    loginRequest_ = KCClientLoginRequest::create();
    registerWithVerifyRequest_ = KCClientRegisterRequest::create();
    // Resending has an object apart from the registration's, so setting the callbacks of one does
    // not replace those of the other.
    registerGetVerifyCodeRequest_ = KCClientRegisterRequest::create();
    recordUsage();
    setFocusBand(66, 112, verifyCode_);
}

ui::ViewPtr KNCofirmRegisterViewController::getActivityIndicatorView(const gfx::Rect& frame) {
    auto background = ui::ImageView::create(frame);
    background->setImage(UIImageKNAdditions::middleStretchableImageWithKey("btn_white_dis"));
    auto spinner = ui::ActivityIndicator::create(ui::ActivityIndicator::Style::Gray);
    spinner->setFrame({95, 5, 20, 20});
    spinner->setTag(kActivityIndicatorTag);
    spinner->startAnimating();
    background->addSubview(spinner);
    auto label = ui::Label::create({2, 5, 90, 20});
    label->setText("获取中...");
    label->setFont(gfx::Font::systemFont(15));
    label->setTextColor(grey(155));
    label->setBackgroundColor(gfx::Color::clearColor());
    background->addSubview(label);
    return background;
}

void KNCofirmRegisterViewController::viewDidAppear(bool animated) {
    KNRegisterStepViewController::viewDidAppear(animated);
    if (verifyCode_) {
        verifyCode_->becomeFirstResponder();
    }
}

// Cancels whatever is still running when the screen goes away. The pointers are null until
// viewDidLoad has created the requests, hence the check; the casts give the three pointers one
// element type to loop over.
void KNCofirmRegisterViewController::viewWillDisappear(bool animated) {
    KNRegisterStepViewController::viewWillDisappear(animated);
    for (const std::shared_ptr<KCBaseRequest>& request :
         {std::static_pointer_cast<KCBaseRequest>(loginRequest_),
          std::static_pointer_cast<KCBaseRequest>(registerWithVerifyRequest_),
          std::static_pointer_cast<KCBaseRequest>(registerGetVerifyCodeRequest_)}) {
        if (request) {
            request->cancelRequest();
        }
    }
}

// Releases the controls but keeps the number, area code and address book choice, from which
// viewDidLoad can build the screen again.
void KNCofirmRegisterViewController::kelvorViewDidUnload() {
    phoneNumLabel_.reset();
    descLabel_.reset();
    verifyCode_.reset();
    timerButton_.reset();
    nextButton_.reset();
    progressHD_.reset();
    activityIndicatorView_.reset();
    verifyCodeView_.reset();
    KNRegisterStepViewController::kelvorViewDidUnload();
}

// --- Countdown

void KNCofirmRegisterViewController::startTimer() {
    // The first tick comes a second later, so the full count is shown here at once: the button
    // reads "重新获取(60')" until handlerTimer takes over.
    secondCnt_ = kCountdownSeconds;
    timerButton_->setEnabled(false);
    timerButton_->setTitle(base::text::format("重新获取(%d%s)", secondCnt_, "'"), ui::ControlStateDisabled);
    const auto weak = weakSelf<KNCofirmRegisterViewController>();
    my30sTimer_.start(1.0, true, [weak] {
        if (auto self = weak.lock()) {
            self->handlerTimer();
        }
    });
}

// Counts down from 60: the first tick shows 59, and the sixtieth brings the count to 0, stops the
// timer and enables the button. The running count is written to the disabled title, the one
// visible during the countdown.
void KNCofirmRegisterViewController::handlerTimer() {
    --secondCnt_;
    if (secondCnt_ < 1) {
        my30sTimer_.stop();
        timerButton_->setTitle(std::string(kResendTitle));
        timerButton_->setEnabled(true);
    } else {
        timerButton_->setTitle(base::text::format("重新获取(%d%s)", secondCnt_, "'"), ui::ControlStateDisabled);
    }
}

// Ends the countdown early so that a code can be requested at once. With no countdown running it
// changes nothing, which leaves the button disabled while a resend is under way.
void KNCofirmRegisterViewController::invalidateTimer() {
    if (my30sTimer_.isValid()) {
        my30sTimer_.stop();
        timerButton_->setTitle(std::string(kResendTitle));
        timerButton_->setEnabled(true);
    }
}

// --- Resend

void KNCofirmRegisterViewController::handlerTimerButtonEvent() {
    if (!timerButton_->isEnabled()) {
        return;
    }
    // Disabled until the reply. On success startTimer keeps it disabled for another countdown; the
    // two failure paths have to enable it themselves, or the member could not ask again.
    timerButton_->setEnabled(false);
    timerButton_->setHidden(true);
    activityIndicatorView_->setHidden(false);
    const auto weak = weakSelf<KNCofirmRegisterViewController>();
    // The callbacks hold the screen weakly, so a pending request does not keep it alive.
    registerGetVerifyCodeRequest_->setOnCompletion([weak](const base::Value& reply) {
        withSelf<KNCofirmRegisterViewController>(weak, [&](auto& self) {
            self.showTimerButtonAgain();
            if (KCClientRegisterRequest::isVerifyCodeSent(reply)) {
                self.startTimer();
            } else {
                self.timerButton_->setTitle(std::string(kResendTitle));
                self.timerButton_->setEnabled(true);
                self.showAlertView(std::string(kResendFailedText));
            }
        });
    });
    registerGetVerifyCodeRequest_->setOnError([weak](const KCError& error) {
        withSelf<KNCofirmRegisterViewController>(weak, [&](auto& self) {
            self.showTimerButtonAgain();
            self.timerButton_->setTitle(std::string(kResendTitle));
            self.timerButton_->setEnabled(true);
            self.showAlertView(error.titleForError());
        });
    });
    registerGetVerifyCodeRequest_->registerGetVerifyCode(phoneNumber_);
}

void KNCofirmRegisterViewController::showTimerButtonAgain() {
    timerButton_->setHidden(false);
    activityIndicatorView_->setHidden(true);
}

// --- The code field

bool KNCofirmRegisterViewController::shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                                                   std::string_view replacement) {
    if (&textField != verifyCode_.get()) {
        return true;
    }
    // Measures the text as it would be after the edit, because the field still holds the old text
    // at this point.
    const size_t length = editedText(textField, range, replacement).size();
    if (length == 0) {
        nextButton_->setEnabled(false);
        return true;
    }
    if (length > kMaxCodeLength) {
        // Refusing the edit leaves both the field and the button as they were: a fifth digit is
        // accepted, a sixth is dropped.
        return false;
    }
    nextButton_->setEnabled(true);
    return true;
}

bool KNCofirmRegisterViewController::textFieldShouldClear(ui::TextField& textField) {
    (void)textField;
    // Clearing empties the field, so the button is disabled here just as for an edit that leaves
    // nothing.
    nextButton_->setEnabled(false);
    return true;
}

bool KNCofirmRegisterViewController::textFieldShouldReturn(ui::TextField& textField) {
    (void)textField;
    // The return key obeys the button's state, so it cannot submit an empty field or start a
    // second registration while showWaitView has the button disabled.
    if (nextButton_->isEnabled()) {
        goNextButtonAction();
    }
    return true;
}

void KNCofirmRegisterViewController::showWaitView(const std::shared_ptr<ui::HUD>& hud) {
    if (hud) {
        hud->show(true);
    }
    verifyCode_->setEnabled(false);
    nextButton_->setEnabled(false);
}

// Enables the next button whatever the field holds. A caller that empties the field has to disable
// the button afterwards, as registrationRefused does for a wrong code.
void KNCofirmRegisterViewController::cancelWaitView(const std::shared_ptr<ui::HUD>& hud) {
    if (hud) {
        hud->hide(true);
    }
    verifyCode_->setEnabled(true);
    nextButton_->setEnabled(true);
}

// --- Registering and signing in

void KNCofirmRegisterViewController::goNextButtonAction() {
    verifyCode_->resignFirstResponder();
    const std::string code = verifyCode_->text();
    // An enabled button does not prove that a code was typed, since cancelWaitView enables it
    // without looking at the field.
    if (code.empty()) {
        showAlertView(std::string(kEmptyCodeText));
        verifyCode_->becomeFirstResponder();
        return;
    }
    const auto weak = weakSelf<KNCofirmRegisterViewController>();
    registerWithVerifyRequest_->setOnCompletion([weak](const base::Value& reply) {
        withSelf<KNCofirmRegisterViewController>(weak, [&](auto& self) { self.registered(reply); });
    });
    registerWithVerifyRequest_->setOnError([weak](const KCError& error) {
        withSelf<KNCofirmRegisterViewController>(weak, [&](auto& self) {
            self.cancelWaitView(self.progressHD_);
            // After a failed request the member need not wait out the countdown to ask for a new
            // code.
            self.invalidateTimer();
            self.showAlertView(error.titleForError());
        });
    });
    setWaitViewText(std::string(kWaitText), progressHD_);
    showWaitView(progressHD_);
    // The empty argument is the password: the member has not chosen one, and registered reads the
    // generated one from the reply.
    registerWithVerifyRequest_->registerWithAccount(phoneNumber_, std::string(), code);
}

// Sorts the reply into three outcomes: a new account goes on to sign-in, a number that should sign
// in instead is sent to the login screen, and the rest is a refusal shown with the server's
// message.
void KNCofirmRegisterViewController::registered(const base::Value& reply) {
    const auto result = KCClientRegisterRequest::registerResult(reply);
    switch (result) {
    case KCClientRegisterRequest::RegisterResult::Registered:
        invalidateTimer();
        // Kept in a field because it is used twice: goLogin signs in with its digest and loggedIn
        // stores it.
        initialPassword_ = KCClientRegisterRequest::initialPassword(reply).value_or("");
        // The wait view stays up through the sign-in.
        goLogin();
        return;
    case KCClientRegisterRequest::RegisterResult::SignInInstead:
        cancelWaitView(progressHD_);
        invalidateTimer();
        KNAccountsNavigation::get()->pushFromRootViewController(std::string(kLoginScreen), base::Value(), true);
        return;
    default:
        registrationRefused(result, KCClientRegisterRequest::registerMessage(reply));
        return;
    }
}

// Shows the message first and reacts when the member confirms it. A wrong code is erased for
// retyping, a code that is not valid stays in the field, and other refusals stop the countdown and
// go back a screen. In the first two cases the countdown runs on.
void KNCofirmRegisterViewController::registrationRefused(KCClientRegisterRequest::RegisterResult result,
                                                         const std::string& message) {
    auto alert = KVAlertView::create(message, std::nullopt);
    const auto weak = weakSelf<KNCofirmRegisterViewController>();
    alert->addButtonWithTitle(std::string(KVAlertView::kDoneTitle), [weak, result] {
        withSelf<KNCofirmRegisterViewController>(weak, [&](auto& self) {
            switch (result) {
            case KCClientRegisterRequest::RegisterResult::WrongCode:
                self.verifyCode_->setText("");
                self.nextButton_->setEnabled(false);
                self.verifyCode_->becomeFirstResponder();
                break;
            case KCClientRegisterRequest::RegisterResult::CodeNotValid:
                self.verifyCode_->becomeFirstResponder();
                break;
            default:
                self.invalidateTimer();
                if (auto navigation = self.navigationController()) {
                    navigation->popViewControllerAnimated(true);
                }
                break;
            }
        });
    });
    // Comes before the alert is shown, because it enables the next button that the wrong-code case
    // then disables again.
    cancelWaitView(progressHD_);
    alert->show();
}

// Runs with the wait view still up from the registration, so both outcomes take it down: the error
// callback here, success in loggedIn.
void KNCofirmRegisterViewController::goLogin() {
    const auto weak = weakSelf<KNCofirmRegisterViewController>();
    loginRequest_->setOnLoginSuccess([weak](const base::Value&) {
        withSelf<KNCofirmRegisterViewController>(weak, [](auto& self) { self.loggedIn(); });
    });
    loginRequest_->setOnError([weak](const KCError&) {
        withSelf<KNCofirmRegisterViewController>(weak, [](auto& self) {
            self.cancelWaitView(self.progressHD_);
            self.showAlertView(std::string(kLoginFailedText));
        });
    });
    // The login request is given the MD5 digest of the password, not its text.
    loginRequest_->loginWithAccount(phoneNumber_, NSStringEx::md5(initialPassword_), false, std::nullopt);
}

void KNCofirmRegisterViewController::loggedIn() {
    // The new account is the signed-in member now: these are stored for it.
    KNSettingManager::setVerityCode(initialPassword_);
    KNSettingManager::setLoginByVerifyCode(true);
    KNSettingManager::setRegistedMobilePhoneNum(phoneNumber_);
    KNSettingManager::setUserAllowUploadAddress(isUploadAddreebook_);
    cancelWaitView(progressHD_);
    // Step 1 was recorded when this screen loaded; step 2 is recorded only once sign-in has
    // succeeded, before the guide is told to continue.
    KNSettingManager::setUserRegisterStep(2);
    KNRegisterGuideManager::sharedInstance().continueRegGuideWithParams(base::Value(base::Dictionary{
        {"phoneNumber", base::Value(phoneNumber_)}, {"isUploadAddreebook", base::Value(isUploadAddreebook_)}}));
}
