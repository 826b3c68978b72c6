#pragma once
// Binding a phone to the account before creating a location group, natively: the number step of the phone
// registration with its layout, asking the server for a binding code instead of a registration code, then the
// code step, which binds the number, runs the opener's callback and goes back to the opener.
//
// Opened by name ("KNGroupBandMobileViewController") or made with the qualification record and the callback.
//
// Main thread only.

#include "KNClasses/Accounts/KNCofirmRegisterViewController.h"
#include "KNClasses/Accounts/KNRegisterViewController.h"

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class KNGroupBandMobileViewController : public KNRegisterViewController {
public:
    using BandMobileBlock = std::function<void()>;

    static constexpr std::string_view kTitle = "绑定手机";
    static constexpr std::string_view kBadNumberText = "手机号输入有误,请重新输入";

    void initWithGroupCreationGuideItem(std::shared_ptr<KNGroupCreationGuideItem> item, BandMobileBlock finish);

    void viewDidLoad() override;
    void goRegister() override;

    const std::shared_ptr<KNGroupCreationGuideItem>& groupCreationGuideItem() const { return guideItem_; }

private:
    void codeSent(const std::string& number);

    std::shared_ptr<KNGroupCreationGuideItem> guideItem_;
    BandMobileBlock bandMobileBlock_;
};

class KNGroupConfirmRegisterViewController : public KNCofirmRegisterViewController {
public:
    using BandMobileBlock = KNGroupBandMobileViewController::BandMobileBlock;

    // {"phoneNumber", "areaCode"}, the record and the callback run once the number is bound.
    void initWithParams(const base::Value& params, std::shared_ptr<KNGroupCreationGuideItem> item,
                        BandMobileBlock finish);
    void initWithParams(const base::Value& params) override;

    void viewDidLoad() override;
    void goNextButtonAction() override;

    const std::shared_ptr<KNGroupCreationGuideItem>& groupCreationGuideItem() const { return guideItem_; }

private:
    void bound();

    std::shared_ptr<KNGroupCreationGuideItem> guideItem_;
    BandMobileBlock bandMobileBlock_;
};
