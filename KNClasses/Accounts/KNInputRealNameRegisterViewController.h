#pragma once
// The name step of the registration guide ("填写姓名"): the member types the personal name friends will find
// them by. Meanwhile the screen locates the phone and asks for nearby schools and, when the member agreed,
// uploads the address book. It moves on once the server accepted the name and both background tasks ended:
// to the freshman school choice, the school pick from the nearby list, or the school search.
//
// Main thread only.

#include "KNClasses/Accounts/KNAccountsHooks.h"
#include "KNClasses/Accounts/KNRegisterStepViewController.h"

#include "KCCommon/KCGetNearBySchoolRequest.h"
#include "KCCommon/KCValidateNameRequest.h"

#include "platform/ui/Label.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KNInputRealNameRegisterViewController : public KNRegisterStepViewController,
                                              public KCGetNearBySchoolRequestDelegate {
public:
    static constexpr std::string_view kTitle = "填写姓名";
    // UTF-16 bytes that are not zero: a Latin letter weighs 1, most Chinese characters 2.
    static constexpr size_t kMaxNameWeight = 12;

    ~KNInputRealNameRegisterViewController() override;

    // Reads "isUploadAddreebook" and "phoneNumber", then initDefault.
    void initWithParams(const base::Value& params) override;
    // Without a number from the parameters, the number and upload choice stored at registration; then starts
    // locating and, when agreed, the address-book upload.
    void initDefault();

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void kelvorViewDidUnload() override;

    // --- Background work
    void KCLocMgrNewLocation(const std::optional<KNAccountsContacts::Coordinate>& location);
    void onKCGetNearBySchoolRequestFinished(const std::optional<std::vector<KCSchoolBaseInfo>>& schools) override;
    void successSendAddressBookInfo();
    void failedSendAddressBookInfo();

    void goNextButtonAction();
    void gotoNextPage();
    void showWaitView(const std::shared_ptr<ui::HUD>& hud);
    void cancelWaitView(const std::shared_ptr<ui::HUD>& hud);

    // --- The name field
    bool shouldChangeCharactersInRange(ui::TextField& textField, base::text::Range range,
                                       std::string_view replacement) override;
    bool textFieldShouldClear(ui::TextField& textField) override;
    bool textFieldShouldReturn(ui::TextField& textField) override;

    static size_t nameWeight(std::u16string_view text);

    const std::shared_ptr<ui::TextField>& realName() const { return realName_; }
    const ui::ButtonPtr& nextButton() const { return nextButton_; }
    const std::shared_ptr<ui::HUD>& progressHD() const { return progressHD_; }
    const std::optional<std::string>& phoneNum() const { return phoneNum_; }
    bool isUploadAddreebook() const { return isUploadAddreebook_; }
    bool hasGotSchools() const { return hasGotSchools_; }
    bool hasUploadedAddress() const { return hasUploadedAddress_; }
    bool isWaitingToMove() const { return gotoNextPage_; }
    const std::string& currentlat() const { return currentlat_; }
    const std::string& currentlon() const { return currentlon_; }

private:
    void addressBookEnded();
    void moveIfReady();

    ui::LabelPtr descLabel_;
    std::shared_ptr<ui::TextField> realName_;
    ui::ButtonPtr nextButton_;
    std::shared_ptr<ui::HUD> progressHD_;
    ui::ImageViewPtr realNameView_;
    std::optional<std::string> phoneNum_;
    bool isUploadAddreebook_ = false;
    std::shared_ptr<KCGetNearBySchoolRequest> getNearBySchoolRequest_;
    std::shared_ptr<KCValidateNameRequest> validateNameRequest_;
    std::optional<std::vector<KCSchoolBaseInfo>> nearBySchools_;
    bool hasGotSchools_ = false;
    bool hasUploadedAddress_ = false;
    bool gotoNextPage_ = false;
    std::string currentlat_;
    std::string currentlon_;
};
