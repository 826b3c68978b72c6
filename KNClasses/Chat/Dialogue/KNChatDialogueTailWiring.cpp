/*
 * Registers the further row kinds with the conversation's data source and gives the conversation
 * screen a way to load group profiles. The loader asks the group manager and converts its
 * KNGroupItem into the smaller profile that the screen works with. The same conversion serves the
 * manager's direct return value and the group its callback delivers later, so both have the same
 * form.
 */
#include "KNClasses/Chat/Dialogue/KNChatDialogueTailWiring.h"

#include "KNClasses/Chat/Dialogue/KSCardCell.h"
#include "KNClasses/Chat/Dialogue/KSChatDialogueDataSource.h"
#include "KNClasses/Chat/Dialogue/KSChatMucDialogueViewController.h"
#include "KNClasses/Chat/Dialogue/KSDialogueCell.h"
#include "KNClasses/Chat/Dialogue/KSGroupInvitationCell.h"
#include "KNClasses/Chat/Dialogue/KSMapCell.h"
#include "KNClasses/Chat/Dialogue/KSNewsFeedStatusCell.h"
#include "KNClasses/Chat/Dialogue/KSPrivatePicCell.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"

#include "KCCommon/KCMainUser.h"

namespace {

// What the conversation needs of a location group's profile. The profile names the member's own standing
// (creator or administrator), not the other administrators.
KSChatDialogueGroupProfilePtr KNChatDialogueTailWiringProfile(const KNGroupItemPtr& group) {
    // A null group stays a null profile, so the screen can tell a group that is not there from one
    // with no members.
    if (!group) {
        return nullptr;
    }
    auto profile = std::make_shared<KSChatDialogueGroupProfile>();
    profile->item = group;
    // The count is signed in the group but unsigned in the profile. Without the lower bound of 0,
    // a count of -1 would turn into a huge size_t.
    profile->memberCount = static_cast<size_t>(std::max<int64_t>(0, group->groupMemberCount));
    // Identities 1 and 2 are the two standings that put the member's own id in adminIds; with
    // other values the list stays empty.
    if (group->identity == 1 || group->identity == 2) {
        profile->adminIds.push_back(KCMainUser::getInstance()->userId().value_or(0));
    }
    return profile;
}

} // namespace

void KNChatDialogueTailWiring::install() {
    registerMessageCells();
    KSChatMucDialogueViewController::setGroupProfileLoader(
        [](int64_t groupId, std::function<void(KSChatDialogueGroupProfilePtr)> completion,
           std::function<void()> failed) {
            // The loader answers by two ways: the returned profile is what the manager gives back
            // from the call itself, and completion hears the group from its callback. The
            // callbacks are captured by copy because they may run after this lambda has returned.
            // The details of a failed answer are dropped, as failed takes no argument.
            return KNChatDialogueTailWiringProfile(KNGroupManager::sharedInstance()->getGroupProfile(
                base::Value(base::Dictionary{{"groupid", base::Value(groupId)}}),
                [completion](const KNGroupItemPtr& group) { completion(KNChatDialogueTailWiringProfile(group)); },
                [failed](const KNGroupReply::Answer&) { failed(); }));
        });
}

void KNChatDialogueTailWiring::registerMessageCells() {
    // Each call pairs a cell class with the rowHeight of that same class. Change both halves
    // together, or rows would be measured by one kind and drawn by another.
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSGroupInvitationCell>(),
                                                       &KSGroupInvitationCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSNewsFeedStatusSendCell>(),
                                                       &KSNewsFeedStatusSendCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSCardSendCell>(),
                                                       &KSCardSendCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSCardReceiveCell>(),
                                                       &KSCardReceiveCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSMapSendCell>(),
                                                       &KSMapSendCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSMapReceiveCell>(),
                                                       &KSMapReceiveCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSDialogueSendCell>(),
                                                       &KSDialogueSendCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSDialogueReceiveCell>(),
                                                       &KSDialogueReceiveCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSPrivatePicSendCell>(),
                                                       &KSPrivatePicSendCell::rowHeight);
    KSChatDialogueDataSource::registerMessageCellClass(KSTableViewCellClass::of<KSPrivatePicReceiveCell>(),
                                                       &KSPrivatePicReceiveCell::rowHeight);
}
