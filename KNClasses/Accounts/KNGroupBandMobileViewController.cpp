/*
 * Runs the binding as two chained screens. The number screen checks the input locally, asks the
 * group creation manager for a code and, on success, pushes the code screen, handing over the
 * number, the record and the callback. The code screen has the code verified, then runs the
 * callback and pops both screens. Replies reach a screen through a weak reference, so one that
 * comes after the screen is gone does nothing.
 */
#include "KNClasses/Accounts/KNGroupBandMobileViewController.h"

#include "KNClasses/Floors/GroupsShared/KNGroupCreationManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "platform/ui/NavigationController.h"

// --- The number

void KNGroupBandMobileViewController::initWithGroupCreationGuideItem(std::shared_ptr<KNGroupCreationGuideItem> item,
                                                                     BandMobileBlock finish) {
    // Both values are only kept here and passed on in codeSent(), so they have to be set before
    // the code request succeeds.
    guideItem_ = std::move(item);
    bandMobileBlock_ = std::move(finish);
}

void KNGroupBandMobileViewController::viewDidLoad() {
    KNRegisterViewController::viewDidLoad();
    setTitle(std::string(kTitle));
    setNavBarHidden(false, false);
}

void KNGroupBandMobileViewController::goRegister() {
    phoneNumberField()->resignFirstResponder();
    const std::string number = phoneNumberField()->text();
    // The number is checked before the terms. A bad number gives the field its focus back for
    // correction, while unaccepted terms leave the keyboard down.
    if (!KNGroupCreationManager::isMobileNumberLegal(number)) {
        showAlertView(std::string(kBadNumberText));
        phoneNumberField()->becomeFirstResponder();
        return;
    }
    if (!descLabel4kvService()->isChecked()) {
        showAlertView(std::string(kTermsNotAcceptedText));
        return;
    }
    // Each reply path has to take this wait view down: codeSent() on success, the failure callback
    // otherwise.
    showWaitView();
    const auto weak = weakSelf<KNGroupBandMobileViewController>();
    // The number is captured by value, so the code screen gets the one the code was requested for,
    // even if the field has changed before the reply.
    KNGroupCreationManager::sharedInstance()->getMobileVerificationCode(
        number,
        [weak, number](const KNGroupReply::Answer&) {
            withSelf<KNGroupBandMobileViewController>(weak, [&](auto& self) { self.codeSent(number); });
        },
        [weak](const KNGroupReply::Answer& result) {
            withSelf<KNGroupBandMobileViewController>(weak, [&](auto& self) {
                self.cancelWaitView();
                self.showAlertView(KNGroupReply::text(result));
                self.nextButton()->setEnabled(true);
            });
        });
}

void KNGroupBandMobileViewController::codeSent(const std::string& number) {
    cancelWaitView();
    auto code = KNBaseViewController::make<KNGroupConfirmRegisterViewController>();
    code->initWithParams(base::Value(base::Dictionary{{"phoneNumber", base::Value(number)},
                                                      {"areaCode", base::Value(std::string(kAreaCode))}}),
                         guideItem_, bandMobileBlock_);
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(code, true);
    }
}

// --- The code

void KNGroupConfirmRegisterViewController::initWithParams(const base::Value& params,
                                                          std::shared_ptr<KNGroupCreationGuideItem> item,
                                                          BandMobileBlock finish) {
    // Runs the dictionary overload first, which sets the area code and number. If only that
    // overload is used, record and callback stay empty, and bound() copes with the missing
    // callback.
    initWithParams(params);
    guideItem_ = std::move(item);
    bandMobileBlock_ = std::move(finish);
}

void KNGroupConfirmRegisterViewController::initWithParams(const base::Value& params) {
    // A key that is missing or holds no string gives an empty string.
    setAreaCode(std::string(params["areaCode"].asString().value_or("")));
    setPhoneNumber(std::string(params["phoneNumber"].asString().value_or("")));
}

void KNGroupConfirmRegisterViewController::viewDidLoad() {
    // The registration's code step records how far a registration got; a binding is no registration.
    const int64_t registerStep = KNSettingManager::userRegisterStep();
    KNCofirmRegisterViewController::viewDidLoad();
    // Puts back the step read before the base call. Reading it afterwards would pick up what the
    // base had just recorded.
    KNSettingManager::setUserRegisterStep(registerStep);
}

void KNGroupConfirmRegisterViewController::goNextButtonAction() {
    verifyCode()->resignFirstResponder();
    const std::string code = verifyCode()->text();
    if (code.empty()) {
        showAlertView(std::string(kEmptyCodeText));
        verifyCode()->becomeFirstResponder();
        return;
    }
    const auto weak = weakSelf<KNGroupConfirmRegisterViewController>();
    // Only the code is passed, not the number. On failure the screen stays up with the typed code,
    // so the member can try again.
    KNGroupCreationManager::sharedInstance()->verifyMobileVerificationCode(
        code,
        [weak](const KNGroupReply::Answer&) {
            withSelf<KNGroupConfirmRegisterViewController>(weak, [](auto& self) { self.bound(); });
        },
        [weak](const KNGroupReply::Answer& result) {
            withSelf<KNGroupConfirmRegisterViewController>(
                weak, [&](auto& self) { self.showSimpleHUD(KNGroupReply::text(result), 1.3); });
        });
}

void KNGroupConfirmRegisterViewController::bound() {
    // The callback runs before any screen is popped. The navigation controller is looked up
    // afterwards, so if the callback has already taken this screen off the stack, the method ends
    // there.
    if (bandMobileBlock_) {
        bandMobileBlock_();
    }
    const auto navigation = navigationController();
    if (!navigation) {
        return;
    }
    // Back to the screen below the number step; with no such screen, to the root.
    const ui::NavigationController::Stack stack = navigation->viewControllers();
    // Counts on the code screen being on top with the number screen right below it. With root,
    // opener, number and code the size is 4 and index 1, the opener, is chosen; with three screens
    // it is index 0. The size check also keeps the unsigned subtraction from wrapping on a shorter
    // stack.
    if (stack.size() >= 3) {
        navigation->popToViewController(stack[stack.size() - 3], true);
    } else {
        navigation->popToRootViewControllerAnimated(true);
    }
}
