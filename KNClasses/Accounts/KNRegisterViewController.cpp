/*
 * Lays out the number form, checks the input and asks the server for a code. An edit passes
 * through shouldChangeCharactersInRange, which switches the next button; the button or the return
 * key then leads to goRegister. That locks the controls behind the waiting display and sends the
 * request, whose answer arrives in verifyCodeSent or verifyCodeFailed. Both unlock the form first,
 * then open the code step, the sign-in screen or an alert. The button members are set up in
 * viewDidLoad and released in kelvorViewDidUnload.
 */
#include "KNClasses/Accounts/KNRegisterViewController.h"

#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Accounts/KNRegisterGuideManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"

#include "platform/base/Text.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/NavigationController.h"

#include <cmath>

namespace {

// The box starts checked, so both the address-book choice and the agreement to the terms are on
// until the member unticks them. The caller adds it to a view.
CheckButtonPtr makeCheckBox(const gfx::Rect& frame, const std::string& text) {
    auto box = CheckButton::create(frame);
    box->label()->setText(text);
    box->label()->setFont(gfx::Font::systemFont(13));
    box->label()->setTextColor(KNRegisterStepViewController::grey(160));
    box->setStyle(1);
    box->setChecked(true);
    return box;
}

} // namespace

void KNRegisterViewController::viewDidLoad() {
    KNRegisterStepViewController::viewDidLoad();
    const double width = gfx::Screen::bounds().width();
    view()->setBackgroundColor(grey(246));
    setTitle(std::string(kTitle));

    registerMsgView_ = makeInputBox({34, 64, width - 68, 40}, "verifycode_inputbox");
    // The frame is relative to the input box. At width 320 the box is 252 wide and the field 235,
    // so 17 + 235 reaches its right edge; the field stands out 2 points above and below the
    // 40-point box.
    phoneNumberField_ =
        makeField({17, -2, width - 85, 44}, "请填写11位手机号", ui::ReturnKeyType::Next, ui::KeyboardType::NumberPad);
    registerMsgView_->addSubview(phoneNumberField_);

    checkButton_ = makeCheckBox({24, 114, 160, 14}, "通过通讯录找到好友");
    view()->addSubview(checkButton_);

    nextButton_ = makeImageButton({31, 156, width - 62, 37}, "下一步", "btn_blue_41", "btn_blue_41_hl", "btn_blue_dis");
    nextButton_->setEnabled(false);
    addAction(*nextButton_, &KNRegisterViewController::goRegister);

    kvServiceButton_ = ui::Button::create({129, 201, 126, 19});
    kvServiceButton_->setTitle(std::string("凯沃网服务条款"));
    kvServiceButton_->setTitleColor(gfx::Color::rgb255(60, 157, 229));
    kvServiceButton_->titleLabel()->setFont(gfx::Font::systemFont(13));
    addAction(*kvServiceButton_, &KNRegisterViewController::goToWebControl);
    view()->addSubview(kvServiceButton_);

    descLabel4kvService_ = makeCheckBox({24, 203, 126, 14}, "已阅读并将遵守");
    view()->addSubview(descLabel4kvService_);

    progressHD_ = makeWaitView(std::string(kWaitText));

    // Step 0 stands for this screen: signed out, routeForStep maps it to the phone step, so a
    // guide resumed from the settings comes back here.
    KNSettingManager::setUserRegisterStep(0);
    registerRequest_ = KCClientRegisterRequest::create();
    recordUsage();
    // The band of the input box, below the bar.
    setFocusBand(std::nextafter(64.0, 65.0), 109, phoneNumberField_);
}

void KNRegisterViewController::viewDidAppear(bool animated) {
    KNRegisterStepViewController::viewDidAppear(animated);
    if (phoneNumberField_) {
        phoneNumberField_->becomeFirstResponder();
    }
}

void KNRegisterViewController::viewWillDisappear(bool animated) {
    KNRegisterStepViewController::viewWillDisappear(animated);
    if (registerRequest_) {
        // Leaving the screen in any direction gives up a request still under way.
        registerRequest_->cancelRequest();
    }
}

void KNRegisterViewController::kelvorViewDidUnload() {
    nextButton_.reset();
    phoneNumberField_.reset();
    registerMsgView_.reset();
    checkButton_.reset();
    progressHD_.reset();
    descLabel4kvService_.reset();
    kvServiceButton_.reset();
    KNRegisterStepViewController::kelvorViewDidUnload();
}

bool KNRegisterViewController::shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                                             std::string_view replacement) {
    if (&textField != phoneNumberField_.get()) {
        return true;
    }
    // The length is that of the text after the edit. With eleven characters present, typing one
    // more would make 12 and is refused, while replacing three by three stays at 11 and passes. A
    // refused edit leaves the button as it was.
    const size_t length = editedText(textField, range, replacement).size();
    if (length > kNumberLength) {
        return false;
    }
    nextButton_->setEnabled(length == kNumberLength);
    return true;
}

bool KNRegisterViewController::textFieldShouldClear(ui::TextField& textField) {
    (void)textField;
    // An emptied field cannot hold a full number, so the button goes off at once.
    nextButton_->setEnabled(false);
    return true;
}

bool KNRegisterViewController::textFieldShouldReturn(ui::TextField& textField) {
    (void)textField;
    // The return key obeys the same condition as the button, so it cannot send while the button is
    // off.
    if (nextButton_->isEnabled()) {
        goRegister();
    }
    return true;
}

// The checks run in order: empty, wrong length, terms not ticked. The first that fails shows its
// alert and nothing is sent. Subclasses replace this method, and the button, bound through a
// virtual member pointer, then runs theirs.
void KNRegisterViewController::goRegister() {
    phoneNumberField_->resignFirstResponder();
    const std::string number = phoneNumberField_->text();
    if (number.empty()) {
        showAlertView(std::string(kEmptyNumberText));
        phoneNumberField_->becomeFirstResponder();
        return;
    }
    if (base::text::utf16Length(number) != kNumberLength) {
        showAlertView(std::string(kBadNumberText));
        phoneNumberField_->becomeFirstResponder();
        // The button comes on again when an edit brings the text to eleven characters.
        nextButton_->setEnabled(false);
        return;
    }
    if (!descLabel4kvService_->isChecked()) {
        showAlertView(std::string(kTermsNotAcceptedText));
        return;
    }
    // The handlers hold the screen weakly and the number by value: an answer after the screen is
    // gone is dropped, and a later one still refers to the number that was sent. They are set
    // before the request starts.
    const auto weak = weakSelf<KNRegisterViewController>();
    registerRequest_->setOnCompletion([weak, number](const base::Value&) {
        withSelf<KNRegisterViewController>(weak, [&](auto& self) { self.verifyCodeSent(number); });
    });
    registerRequest_->setOnError([weak, number](const KCError& error) {
        withSelf<KNRegisterViewController>(weak, [&](auto& self) { self.verifyCodeFailed(error, number); });
    });
    showWaitView();
    registerRequest_->registerGetVerifyCode(number);
}

void KNRegisterViewController::verifyCodeSent(const std::string& number) {
    cancelWaitView();
    // Stored first, since the manager reads it back: for a visitor who is not signed in, step 1
    // opens the code step with this dictionary.
    KNSettingManager::setUserRegisterStep(1);
    KNRegisterGuideManager::sharedInstance().continueRegGuideWithParams(
        base::Value(base::Dictionary{{"phoneNumber", base::Value(number)},
                                     {"areaCode", base::Value(std::string(kAreaCode))},
                                     {"isUploadAddreebook", base::Value(checkButton_->isChecked())}}));
}

void KNRegisterViewController::verifyCodeFailed(const KCError& error, const std::string& number) {
    cancelWaitView();
    // This one error code is not shown as an alert; the number is handed on to the sign-in screen
    // instead. Other errors show their own title.
    if (error.code() == KCClientRegisterRequest::kNumberRegisteredCode) {
        KNAccountsNavigation::get()->openLoginWithAccount(number);
        return;
    }
    showAlertView(error.titleForError());
}

void KNRegisterViewController::goToWebControl() {
    // A reachability status of 0 is treated as no network and ends here with the alert. Without a
    // navigation controller or a page, nothing opens.
    if (KCMainSendQueue::sharedMainQueue()->reachabilityStatus() == 0) {
        showAlertView(std::string(kNoNetworkText));
        return;
    }
    auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    const std::string host = TesselSettings::shareInstance().defaultHost().value_or("");
    if (auto page = KNAccountsNavigation::get()->makeWebPage("http://" + host + std::string(kTermsPath))) {
        navigation->pushViewController(page, true);
    }
}

void KNRegisterViewController::showWaitView() {
    if (progressHD_) {
        progressHD_->show(true);
    }
    // Locking the form prevents a second send and keeps the number and the ticks unchanged until
    // the answer.
    setControlsEnabled(false);
}

void KNRegisterViewController::cancelWaitView() {
    if (progressHD_) {
        progressHD_->hide(true);
    }
    // The next button is switched on without a length check; the field was locked meanwhile, so
    // the number still has the length goRegister accepted.
    setControlsEnabled(true);
}

void KNRegisterViewController::setControlsEnabled(bool enabled) {
    for (ui::Control* control :
         {static_cast<ui::Control*>(checkButton_.get()), static_cast<ui::Control*>(descLabel4kvService_.get()),
          static_cast<ui::Control*>(phoneNumberField_.get()), static_cast<ui::Control*>(nextButton_.get()),
          static_cast<ui::Control*>(kvServiceButton_.get())}) {
        // The views may have been released by kelvorViewDidUnload, so null entries are skipped.
        if (control) {
            control->setEnabled(enabled);
        }
    }
}
