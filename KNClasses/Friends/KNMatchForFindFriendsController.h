#pragma once
// "通讯录找好友" from the find-people hub (and a feed item's "native://match_address_book"): the address-book match
// of a signed-in member, whose results take this screen's place in the navigation.
//
// Make it with KNBaseViewController::make. Main thread only.

#include "KNClasses/Floors/FriendsShared/KNBaseMatchAddressBookController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include <string_view>

class KNMatchForFindFriendsController final : public KNBaseMatchAddressBookController,
                                              public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNMatchForFindFriendsController";

    static void registerClass();

    void initWithParams(const base::Value&) override {}
    void loadView() override;
    void backToSuperView() override;

protected:
    // The members found, in KNRmdFriendsForFindController, with the reply's count as the total.
    void showResult(const base::Value& reply) override;
};
