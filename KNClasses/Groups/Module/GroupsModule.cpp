/*
 * Connects the location-based groups to the rest of the program. install() registers the groups'
 * screen classes, then hands two adapter objects to the slots through which other features call
 * in. One adapter asks KNGroupManager for the member's groups and copies them into plain records,
 * so a caller needs no group types. The other turns a bare id into a route pushed on the root
 * navigation controller.
 */
#include "KNClasses/Groups/Module/GroupsModule.h"

#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupListViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Groups/GroupsRoutes.h"
#include "KNClasses/Groups/KNFreshManSelectSchoolViewController.h"
#include "KNClasses/Groups/KNGroupCreationGuide0ViewController.h"
#include "KNClasses/Groups/KNGroupCreationViewController.h"
#include "KNClasses/Groups/KNGroupMainProfileViewController.h"
#include "KNClasses/Groups/KNGroupMembersListViewController.h"
#include "KNClasses/Groups/KNGroupPlaceList.h"
#include "KNClasses/Groups/KNGroupQRController.h"
#include "KNClasses/Groups/KNGroupUserGuidViewController.h"
#include "KNClasses/Groups/KNHotLBSGroupViewController.h"
#include "KNClasses/Groups/KNJoinFreshmanGroupViewController.h"
#include "KNClasses/Groups/KNLBSGroupMessageListViewController.h"
#include "KNClasses/Home/HomeRoutes.h"

#include "KCCommon/KCMyGroups.h"

namespace {

// The member's groups as the lists of other features show them.
class MyGroups final : public KCMyGroups {
public:
    // Both callbacks are called without a test for empty, so the caller must pass callable ones;
    // calling an empty std::function throws std::bad_function_call.
    void getMyGroupList(Completion completion, std::function<void()> failed) override {
        // The manager's failure answer is dropped on the way: the caller learns that the request
        // failed, but not why.
        KNGroupManager::sharedInstance()->getMyGroupList(
            [completion = std::move(completion)](std::vector<KNGroupItemPtr> groups) {
                std::vector<KCMyGroupInfo> infos;
                for (const auto& group : groups) {
                    // A null entry is skipped, so the list handed on can be shorter than the
                    // manager's: three entries with one null give two records.
                    if (group) {
                        infos.push_back({group->groupId, group->groupName, group->groupImageHeadUrl,
                                         group->groupMemberCount, group->poiName, group->groupMemberCapacity});
                    }
                }
                completion(std::move(infos));
            },
            [failed = std::move(failed)](const KNGroupReply::Answer&) { failed(); });
    }
};

// The application links of a group or a member open their pages over the root screens.
class LinksOpenPages final : public KSShellProfiles {
public:
    void openGroupProfile(int64_t groupId) override {
        // Just the id is known here, so the route's other field stays unset.
        GroupsRoutes::kGroupPage.pushOn(KNNavigation::appRootNavController(), {groupId, std::nullopt});
    }
    void openUserHome(int64_t userId) override {
        HomeRoutes::kUserHome.pushOn(KNNavigation::appRootNavController(), {userId, std::nullopt, std::nullopt});
    }
};

} // namespace

void GroupsModule::install() {
    KNLBSGroupListViewController::registerClass();
    KNGroupMainProfileViewController::registerClass();
    KNHotLBSGroupViewController::registerClass();
    KNGroupMembersListViewController::registerClass();
    KNGroupQRController::registerClass();
    KNGroupPlaceList::registerClass();
    KNGroupCreationGuide0ViewController::registerClass();
    KNGroupUserGuidViewController::registerClass();
    KNJoinFreshmanGroupViewController::registerClass();
    KNLBSGroupMessageListViewController::registerClass();
    KNFreshManSelectSchoolViewController::registerClass();
    KCMyGroups::install(std::make_shared<MyGroups>());
    KSShellProfiles::install(std::make_shared<LinksOpenPages>());
}

std::vector<KCHookSlotEntry> GroupsModule::slots() {
    // Lists the KCMyGroups slot alone; the KSShellProfiles slot filled by install() is not in this
    // list.
    return {KCHookSlotEntry::of<KCMyGroups>("KCMyGroups")};
}
