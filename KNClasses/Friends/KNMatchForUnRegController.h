#pragma once
// "通讯录找好友" for a visitor without an account: the address-book match whose results (the members behind the
// contacts) take this screen's place. From the login guide the declaration also offers "跳过此步，随便看看",
// which goes straight into the client; the find-people hub opens it without that.
//
// Make it with KNBaseViewController::make. Main thread only.

#include "KNClasses/Floors/FriendsShared/KNBaseMatchAddressBookController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include <string_view>

class KNMatchForUnRegController : public KNBaseMatchAddressBookController, public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNMatchForUnRegController";

    static void registerClass();
    KNMatchForUnRegController();

    // The screen table's entry: as made.
    void initWithParams(const base::Value& params) override { (void)params; }
    void loadView() override;
    void backToSuperView() override;
    // Into the client with nothing below.
    void lookAction();

    bool isFromLogin() const { return isFromLogin_; }
    void setIsFromLogin(bool fromLogin) { isFromLogin_ = fromLogin; }

protected:
    void showResult(const base::Value& reply) override;

private:
    bool isFromLogin_ = true;
};
