#include "KNClasses/Groups/KNGroupManager.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/SocketCenter/KSBasicContentElements.h"
#include "KCCommon/SocketCenter/KSChatController.h"
#include "KCCommon/SocketCenter/KSChatMessageKinds.h"
#include "KCCommon/SocketCenter/KSChatSession.h"

std::shared_ptr<KNGroupManager> KNGroupManager::sharedInstance() {
    static const auto manager = std::make_shared<KNGroupManager>();
    return manager;
}

void KNGroupManager::recommendGroupToFriendsViaNameCard(const KNGroupItemPtr& group,
                                                        const std::vector<int64_t>& membersToInvite,
                                                        const std::string& type, const std::string& subType,
                                                        int32_t targetType, std::function<void()> completion,
                                                        std::function<void()> failed) {
    if (!group || membersToInvite.empty() || !KCMainUser::getInstance()->userId()) {
        if (failed) {
            failed();
        }
        return;
    }
    for (const int64_t target : membersToInvite) {
        KSChatSession session;
        session.targetUserId = std::to_string(target);
        // 1: a one-to-one conversation, 2: a discussion group's.
        session.telegraphType = targetType == kTargetRoom ? 2 : 1;
        auto card = std::make_shared<KSNameCardElement>();
        card->nameCardUserName = group->groupName;
        card->nameCardHeadUrl = group->headUrl;
        card->nameCardUserId = std::to_string(group->groupId);
        card->nameCardContent = group->groupDescription;
        card->nameCardType = type;
        card->nameCardSubType = subType;
        if (cardSender_) {
            cardSender_(session, card);
            continue;
        }
        const auto controller = KSChatController::sharedInstance();
        auto message = controller->newMessageForSendingWithClass(KSChatNameCardMessage(), session);
        message->addContentElement(card);
        controller->sendMessage(message);
    }
    if (completion) {
        completion();
    }
}
