#include "KNClasses/Groups/Module/GroupsModule.h"

#include "KNClasses/Groups/KNGroupMainProfileViewController.h"
#include "KNClasses/Groups/KNGroupMembersListViewController.h"
#include "KNClasses/Groups/KNGroupQRController.h"
#include "KNClasses/Groups/KNHotLBSGroupViewController.h"
#include "KNClasses/Groups/KNLBSGroupListViewController.h"
#include "KNClasses/Groups/Shared/KNGroupManager.h"

#include "KCCommon/KCMyGroups.h"

namespace {

// The member's groups as the lists of other features show them.
class MyGroups final : public KCMyGroups {
public:
    void getMyGroupList(Completion completion, std::function<void()> failed) override {
        KNGroupManager::sharedInstance()->getMyGroupList(
            [completion = std::move(completion)](std::vector<KNGroupItemPtr> groups) {
                std::vector<KCMyGroupInfo> infos;
                for (const auto& group : groups) {
                    if (group) {
                        infos.push_back({group->groupId, group->groupName, group->groupImageHeadUrl,
                                         group->groupMemberCount, group->poiName});
                    }
                }
                completion(std::move(infos));
            },
            [failed = std::move(failed)](const KNGroupResultCommonItem&) { failed(); });
    }
};

} // namespace

void GroupsModule::install() {
    KNLBSGroupListViewController::registerClass();
    KNGroupMainProfileViewController::registerClass();
    KNHotLBSGroupViewController::registerClass();
    KNGroupMembersListViewController::registerClass();
    KNGroupQRController::registerClass();
    KCMyGroups::install(std::make_shared<MyGroups>());
}

std::vector<KCHookSlotEntry> GroupsModule::slots() {
    return {KCHookSlotEntry::of<KCMyGroups>("KCMyGroups")};
}
