/*
 * Fetches two group lists for newly registered members and answers the other list requests with a
 * failure. The two live requests go out through KNGroupNetworkCommon, and their callbacks are
 * wrapped so that an empty one is harmless; failures pass through
 * KNGroupManager::failedWithError(). The remaining operations share notOffered(), which the
 * message manager at the end uses as well. Both managers are single instances made on first use
 * and kept for the life of the process.
 */
#include "KNClasses/Floors/GroupsShared/KNGroupSquareManager.h"

#include "KNClasses/Floors/GroupsShared/KNGroupNetworkCommon.h"

std::shared_ptr<KNGroupSquareManager> KNGroupSquareManager::sharedInstance() {
    static const auto manager = std::make_shared<KNGroupSquareManager>();
    return manager;
}

// Calls the failure before returning, so a caller must be ready for its callback to run inside its
// own call. The success callback of such an operation is never called. An empty failure is
// skipped.
void KNGroupSquareManager::notOffered(const Failed& failed) {
    if (failed) {
        failed(base::fail(KNGroupReply::failure(std::string(KNGroupManager::kUnbuiltText))));
    }
}

// Asks from offset 0 only; no later page is requested here.
void KNGroupSquareManager::getFreshmanRegisterGroupList(GroupsCompletion completion, Failed failed) {
    sequence_.check();
    KNGroupNetworkCommon::getFreshmanGroups(
        base::Dictionary{{"offset", base::Value(0)}},
        [completion = std::move(completion)](const base::Value& reply) {
            std::vector<KNGroupItemPtr> groups;
            for (const auto& group : reply.find("groupList").asArray()) {
                // An entry from which no item can be made is left out, so the list may be shorter
                // than the reply's. A reply without groups still completes, with an empty list.
                if (auto item = KNGroupItem::initWithDictionary(group)) {
                    groups.push_back(std::move(item));
                }
            }
            if (completion) {
                completion(std::move(groups));
            }
        },
        KNGroupManager::failedWithError(std::move(failed)));
}

void KNGroupSquareManager::getFreshmanRecommendGroupAndFriends(const base::Dictionary& params,
                                                               std::function<void(const base::Value&)> succeeded,
                                                               Failed failed) {
    sequence_.check();
    KNGroupNetworkCommon::getRecommendFriendsAndGroups(
        params,
        [succeeded = std::move(succeeded)](const base::Value& reply) {
            if (succeeded) {
                succeeded(reply);
            }
        },
        KNGroupManager::failedWithError(std::move(failed)));
}

// This and the operations below check the sequence first, so a call from the wrong thread is
// caught even though nothing is sent.
void KNGroupSquareManager::getHotGroupTags(std::function<void(std::vector<KNGroupTagItem>)>, Failed failed) {
    sequence_.check();
    notOffered(failed);
}

void KNGroupSquareManager::getStudentGroupSummary(std::function<void(const base::Value&)>, Failed failed) {
    sequence_.check();
    notOffered(failed);
}

void KNGroupSquareManager::getStudentGroupList(int32_t, GroupsCompletion, Failed failed) {
    sequence_.check();
    notOffered(failed);
}

void KNGroupSquareManager::getRecommendGroupList(GroupsCompletion, Failed failed) {
    sequence_.check();
    notOffered(failed);
}

void KNGroupSquareManager::getNearbyGroupList(GroupsCompletion, Failed failed) {
    sequence_.check();
    notOffered(failed);
}

void KNGroupSquareManager::getGroupListByKeyword(const std::string&, GroupsCompletion, Failed failed) {
    sequence_.check();
    notOffered(failed);
}

void KNGroupSquareManager::getGroupListByTags(const base::Value&, GroupsCompletion, Failed failed) {
    sequence_.check();
    notOffered(failed);
}

std::shared_ptr<KNGroupMessageManager> KNGroupMessageManager::sharedInstance() {
    static const auto manager = std::make_shared<KNGroupMessageManager>();
    return manager;
}

void KNGroupMessageManager::getGroupMessage(std::function<void(const std::vector<KNGroupMessageItem>&)>,
                                            KNGroupManager::Failed failed) {
    KNGroupSquareManager::notOffered(failed);
}
