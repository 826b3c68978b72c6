/*
 * Runs the address-book match for a signed-in member, without the bar's right button, and turns
 * the reply into a people model for the result screen that takes its place, so going back from the
 * results does not return to the match.
 */
#include "KNClasses/Friends/KNMatchForFindFriendsController.h"

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Friends/KNRmdFriendsForFindController.h"

#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <limits>

void KNMatchForFindFriendsController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNMatchForFindFriendsController>(std::string(kClassName)));
}

void KNMatchForFindFriendsController::loadView() {
    KNBaseMatchAddressBookController::loadView();
    const auto& bar = navBar();
    bar->setRightButtonEnable(false);
    bar->rightButton()->setHidden(true);
}

void KNMatchForFindFriendsController::backToSuperView() {
    KNBaseMatchAddressBookController::backToSuperView();
    if (const auto navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void KNMatchForFindFriendsController::showResult(const base::Value& reply) {
    auto people = std::make_shared<KNFriendsForFindModel>();
    // The count is limited to what the 32-bit total can hold before the cast: -5 becomes 0, and
    // 3000000000 becomes 2147483647 instead of wrapping to a negative number.
    people->setTotal(static_cast<int32_t>(
        std::clamp<int64_t>(KCFriendItem::integerOf(reply.find("count")), 0, std::numeric_limits<int32_t>::max())));
    people->appendPeople(reply.find("friend_list"));
    auto screen = KNBaseViewController::make<KNRmdFriendsForFindController>();
    screen->initWithModel(std::move(people));
    replaceTopWith(std::move(screen));
}
