#pragma once
// The signed-in member's friends' heads as the friends feature makes them at launch, for test programs that do
// not install it.

#include "KNClasses/Floors/FriendsShared/KCFriendHeadURLManager.h"

#include "KCCommon/KCUserSession.h"

#include <memory>

namespace testsupport {

inline void provideFriendHeads() {
    KCUserSession::provide<KCFriendHeadURLManager>(
        [](KCUserSession&, std::shared_ptr<KSQueuedPersistenceContext>) { return KCFriendHeadURLManager::create(); });
}

} // namespace testsupport
