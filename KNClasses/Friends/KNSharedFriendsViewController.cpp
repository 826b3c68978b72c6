#include "KNClasses/Friends/KNSharedFriendsViewController.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Friends/FriendsRoutes.h"

void KNSharedFriendsViewController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNSharedFriendsViewController>(std::string(kClassName)));
    // A home's count of shared friends opens it by its route.
    KNControllerFactory::registerControllerWithURL(std::string(kClassName), kClassName);
}

void KNSharedFriendsViewController::initWithUserId(int64_t userId) {
    initWithUid(userId, kSharedFriends);
    KNFriendsModel& model = friendsModel();
    // The rows show who is on line; every shared friend comes in the one page.
    model.setFriendsType(KNFriendsModel::kOnlineFriends);
    model.setMethod("friends/getSharedFriends");
    model.query().set("hasHeadImg", base::Value(int64_t{1}));
    model.query().set("hasOnline", base::Value(int64_t{1}));
}

void KNSharedFriendsViewController::initWithParams(const base::Value& params) {
    initWithUserId(FriendsRoutes::List::fromValue(params).uid);
}

void KNSharedFriendsViewController::countChatAction() {
    KNActionLogManager::sharedInstance()->addAnActionWithHtf(kChatActionCode);
}
