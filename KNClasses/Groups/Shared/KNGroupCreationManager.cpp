/*
 * Asks whether the member may create a group and hands the reply on as a KNGroupCreationGuideItem,
 * while a failure goes through KNGroupManager's shared error wrapper.
 */
#include "KNClasses/Groups/Shared/KNGroupCreationManager.h"

#include "KNClasses/Groups/Shared/KNGroupNetworkCommon.h"

std::shared_ptr<KNGroupCreationManager> KNGroupCreationManager::sharedInstance() {
    // Made on the first call; the static keeps an owner, so callers may drop their pointers.
    static const auto manager = std::make_shared<KNGroupCreationManager>();
    return manager;
}

void KNGroupCreationManager::isQualifiedToCreateGroup(std::function<void(const KNGroupCreationGuideItem&)> completion,
                                                      KNGroupManager::ResultCompletion failed,
                                                      const base::Dictionary& params) {
    KNGroupNetworkCommon::isQualifiedToCreateGroup(
        params,
        [completion = std::move(completion)](const base::Value& qualification) {
            // An empty completion is allowed, and the reply is then not parsed.
            if (completion) {
                completion(KNGroupCreationGuideItem::initWithDictionary(qualification));
            }
        },
        KNGroupManager::failedWithError(std::move(failed)));
}
