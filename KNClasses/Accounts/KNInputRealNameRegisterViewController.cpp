/*
 * Asks for the member's real name and has it validated, while a location lookup with its
 * nearby-school request and, if allowed, an address-book upload run in the background.
 * initWithParams must come first, as it creates the school request and starts that work. Each
 * piece that ends sets its flag and calls moveIfReady, which goes on only when the name has passed
 * and the background work is over. Callbacks hold the screen weakly, so a late answer to a closed
 * screen does nothing.
 */
#include "KNClasses/Accounts/KNInputRealNameRegisterViewController.h"

#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/Screen.h"

#include <cmath>
#include <cstdint>

KNInputRealNameRegisterViewController::~KNInputRealNameRegisterViewController() {
    // Null when initWithParams never ran.
    if (getNearBySchoolRequest_) {
        getNearBySchoolRequest_->cancelRequest();
    }
}

// Without a phone number in params, initDefault takes both the number and the upload choice from
// the settings, overriding the isUploadAddreebook read here.
void KNInputRealNameRegisterViewController::initWithParams(const base::Value& params) {
    isUploadAddreebook_ = params["isUploadAddreebook"].asBool().value_or(false);
    phoneNum_ = textParam(params, "phoneNumber");
    initDefault();
}

void KNInputRealNameRegisterViewController::initDefault() {
    if (!phoneNum_) {
        phoneNum_ = KNSettingManager::registedMobilePhoneNum();
        isUploadAddreebook_ = KNSettingManager::userAllowUploadAddress();
    }
    getNearBySchoolRequest_ = KCGetNearBySchoolRequest::create();
    getNearBySchoolRequest_->setDelegate(weakSelf<KNInputRealNameRegisterViewController>());
    // Cleared before the lookup and the upload start, since their callbacks set these flags;
    // clearing later could wipe out an answer and leave the screen waiting.
    hasGotSchools_ = false;
    hasUploadedAddress_ = false;
    gotoNextPage_ = false;
    currentlat_.clear();
    currentlon_.clear();

    const auto weak = weakSelf<KNInputRealNameRegisterViewController>();
    const auto contacts = KNAccountsContacts::get();
    contacts->locate([weak](std::optional<KNAccountsContacts::Coordinate> location) {
        withSelf<KNInputRealNameRegisterViewController>(weak, [&](auto& self) { self.KCLocMgrNewLocation(location); });
    });
    if (isUploadAddreebook_) {
        contacts->uploadAddressBook([weak](bool uploaded) {
            withSelf<KNInputRealNameRegisterViewController>(weak, [&](auto& self) {
                uploaded ? self.successSendAddressBookInfo() : self.failedSendAddressBookInfo();
            });
        });
    }
}

void KNInputRealNameRegisterViewController::viewDidLoad() {
    KNRegisterStepViewController::viewDidLoad();
    const double width = gfx::Screen::bounds().width();
    view()->setBackgroundColor(grey(246));
    setTitle(std::string(kTitle));
    navBar()->setBackButtonEnable(false);

    realNameView_ = makeInputBox({34, 64, width - 68, 44}, "verifycode_inputbox");
    realName_ =
        makeField({17, 2, width - 85, 40}, "请填写真实中文姓名", ui::ReturnKeyType::Next, ui::KeyboardType::Default);
    realNameView_->addSubview(realName_);

    descLabel_ = ui::Label::create({34, 116, width - 68, 18});
    descLabel_->setText("你的好友能通过真实姓名找到你");
    descLabel_->setFont(gfx::Font::systemFont(13));
    descLabel_->setTextColor(grey(120));
    descLabel_->setBackgroundColor(gfx::Color::clearColor());
    descLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    descLabel_->setNumberOfLines(0);
    view()->addSubview(descLabel_);

    nextButton_ = makeImageButton({34, 146, width - 68, 37}, "下一步", "btn_blue_41", "btn_blue_41_hl", "btn_blue_dis");
    nextButton_->setEnabled(false);
    addAction(*nextButton_, &KNInputRealNameRegisterViewController::goNextButtonAction);

    progressHD_ = makeWaitView(std::string(kWaitText));
    progressHD_->setMode(ui::HUD::Mode::Indeterminate);
    recordUsage();
    setFocusBand(64, 110, realName_);
}

void KNInputRealNameRegisterViewController::viewDidAppear(bool animated) {
    KNRegisterStepViewController::viewDidAppear(animated);
    if (realName_) {
        realName_->becomeFirstResponder();
    }
}

void KNInputRealNameRegisterViewController::kelvorViewDidUnload() {
    descLabel_.reset();
    realName_.reset();
    nextButton_.reset();
    progressHD_.reset();
    realNameView_.reset();
    KNRegisterStepViewController::kelvorViewDidUnload();
}

// --- The name field

size_t KNInputRealNameRegisterViewController::nameWeight(std::u16string_view text) {
    // Counts the non-zero bytes of the UTF-16 units, so Latin letters weigh 1 and most Chinese
    // characters 2: 王A is U+738B and U+0041, which makes 2 + 1 = 3.
    size_t weight = 0;
    for (const char16_t unit : text) {
        weight += (unit & 0xff) != 0 ? 1 : 0;
        weight += (unit >> 8) != 0 ? 1 : 0;
    }
    return weight;
}

// Judges the text as it would be after the edit, because the field still holds the old one. An
// edit that makes it too heavy is refused and leaves the button as it was; a weight of exactly
// kMaxNameWeight passes.
bool KNInputRealNameRegisterViewController::shouldChangeCharactersInRange(ui::TextField& textField,
                                                                          base::text::Range range,
                                                                          std::string_view replacement) {
    const std::u16string text = editedText(textField, range, replacement);
    if (text.empty()) {
        nextButton_->setEnabled(false);
        return true;
    }
    if (nameWeight(text) > kMaxNameWeight) {
        return false;
    }
    nextButton_->setEnabled(true);
    return true;
}

bool KNInputRealNameRegisterViewController::textFieldShouldClear(ui::TextField& textField) {
    (void)textField;
    nextButton_->setEnabled(false);
    return true;
}

bool KNInputRealNameRegisterViewController::textFieldShouldReturn(ui::TextField& textField) {
    (void)textField;
    // The button's state also guards the return key: with an empty name, or while a check is
    // running, it is disabled and return sends nothing.
    if (nextButton_->isEnabled()) {
        goNextButtonAction();
    }
    return true;
}

// --- Background work

void KNInputRealNameRegisterViewController::KCLocMgrNewLocation(
    const std::optional<KNAccountsContacts::Coordinate>& location) {
    // No location counts as a finished search without schools, so the member is not held here by a
    // lookup that found nothing.
    if (!location) {
        hasGotSchools_ = true;
        onKCGetNearBySchoolRequestFinished(std::nullopt);
        return;
    }
    // Millionths of a degree as whole numbers, cut toward zero: 39.5 becomes "39500000".
    currentlat_ = std::to_string(static_cast<int64_t>(location->latitude * 1000000));
    currentlon_ = std::to_string(static_cast<int64_t>(location->longitude * 1000000));
    getNearBySchoolRequest_->getNearBySchool(currentlat_, currentlon_);
}

void KNInputRealNameRegisterViewController::onKCGetNearBySchoolRequestFinished(
    const std::optional<std::vector<KCSchoolBaseInfo>>& schools) {
    // A missing answer keeps the schools already held, while an empty list still counts as an
    // answer. The flag is set in both cases.
    if (schools) {
        nearBySchools_ = schools;
    }
    hasGotSchools_ = true;
    moveIfReady();
}

void KNInputRealNameRegisterViewController::successSendAddressBookInfo() {
    addressBookEnded();
}

void KNInputRealNameRegisterViewController::failedSendAddressBookInfo() {
    addressBookEnded();
}

// Reached on success and on failure alike, so a failed upload does not keep the member waiting.
void KNInputRealNameRegisterViewController::addressBookEnded() {
    hasUploadedAddress_ = true;
    moveIfReady();
}

// Whichever piece ends last gets through here. With no upload wanted, the name and the schools are
// enough. gotoNextPage clears gotoNextPage_ through cancelWaitView, so a later answer cannot move
// on a second time.
void KNInputRealNameRegisterViewController::moveIfReady() {
    if (gotoNextPage_ && hasGotSchools_ && (!isUploadAddreebook_ || hasUploadedAddress_)) {
        gotoNextPage();
    }
}

// --- Moving on

void KNInputRealNameRegisterViewController::showWaitView(const std::shared_ptr<ui::HUD>& hud) {
    if (hud) {
        if (!hud->superview()) {
            view()->addSubview(hud);
        }
        hud->show(true);
    }
    // Locked even without a hud, so the name cannot be edited between the check and gotoNextPage,
    // which reads the field again.
    realName_->setEnabled(false);
    nextButton_->setEnabled(false);
}

void KNInputRealNameRegisterViewController::cancelWaitView(const std::shared_ptr<ui::HUD>& hud) {
    if (hud) {
        hud->hide(true);
    }
    realName_->setEnabled(true);
    nextButton_->setEnabled(true);
    // Also drops a passed check: the name has to be validated anew before moveIfReady can go on.
    gotoNextPage_ = false;
}

void KNInputRealNameRegisterViewController::goNextButtonAction() {
    realName_->resignFirstResponder();
    validateNameRequest_ = KCValidateNameRequest::create();
    setWaitViewText(std::string(kWaitText), progressHD_);
    showWaitView(progressHD_);
    const auto weak = weakSelf<KNInputRealNameRegisterViewController>();
    // The wait view stays up after the name passes, until the background work is over too and
    // gotoNextPage takes it down.
    validateNameRequest_->setOnCompletion([weak](const base::Value&) {
        withSelf<KNInputRealNameRegisterViewController>(weak, [](auto& self) {
            self.gotoNextPage_ = true;
            self.moveIfReady();
        });
    });
    validateNameRequest_->setOnError([weak](const KCError& error) {
        withSelf<KNInputRealNameRegisterViewController>(weak, [&](auto& self) {
            self.cancelWaitView(self.progressHD_);
            self.showAlertView(error.titleForError());
        });
    });
    validateNameRequest_->validateName(realName_->text());
}

void KNInputRealNameRegisterViewController::gotoNextPage() {
    cancelWaitView(progressHD_);
    base::Dictionary params{{"phoneNumber", base::Value(phoneNum_.value_or(""))},
                            {"realName", base::Value(realName_->text())}};
    // Freshmen go to 6 without the schools, even when some were found. Others go to 3 with schools
    // and coordinates, or to 4 with neither when there is no school list.
    if (KNSettingManager::userRegisterIsFreshman()) {
        params.set("lat", base::Value(currentlat_));
        params.set("lon", base::Value(currentlon_));
        continueGuide(6, base::Value(std::move(params)));
    } else if (nearBySchools_) {
        params.set("schools", schoolsValue(*nearBySchools_));
        params.set("lat", base::Value(currentlat_));
        params.set("lon", base::Value(currentlon_));
        continueGuide(3, base::Value(std::move(params)));
    } else {
        continueGuide(4, base::Value(std::move(params)));
    }
}
