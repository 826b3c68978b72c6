#pragma once
// The people of one location-based group, in three modes:
//  0 members: owner, administrators, members; the title menu switches all, male and female; the owner and
//    administrators remove members ("编辑" / "完成");
//  1 invitation: the member's friends who are not members, in letter sections with an index and a search over
//    names and pinyin; up to ten are chosen in the strip and invited (a group of type 0 by chat recommendation);
//  2 hand-over: the members; the owner chooses one who is not an administrator and hands the group over.
// The whole list loads in one request; the refresh header loads again.
//
// Main thread only.

#include "KNClasses/Floors/Components/Table/KVRefreshTableHeaderView.h"
#include "KNClasses/Floors/FriendsShared/KNFriendsSectionView.h"
#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Heads/KNChatMucSelectedFriendsView.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Groups/KNGroupMemberTableViewCell.h"
#include "KNClasses/Groups/KNGroupMembersChoice.h"
#include "KNClasses/Groups/KNGroupMembersListListeners.h"
#include "KNClasses/Groups/KNGroupMembersSearch.h"

#include "platform/base/Timer.h"
#include "platform/ui/HUD.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KVAlertView;

class KNGroupMembersListViewControllerDelegate {
public:
    virtual ~KNGroupMembersListViewControllerDelegate() = default;
    // Member and hand-over mode left by the back button, with every member loaded.
    virtual void updateProfilefromMemberList(const std::vector<KNGroupMemberItemPtr>& members) { (void)members; }
    // After the hand-over, with the new owner's name.
    virtual void changeGroupAdministrator(const std::string& name) { (void)name; }
    // After invitations were sent; a delegate that implements it shows its own message.
    virtual bool implementsRecommedDidSuccess() const { return false; }
    virtual void recommedDidSuccess() {}
};

// The screen coordinates its rows with the choice part (ticks, the strip, invitation and hand-over); the search
// bar, the refresh header and the letter bars reach it through listeners.
class KNGroupMembersListViewController : public KNNavigationViewController,
                                         public KNNavigationViewControllerDelegate,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewEditingDataSource {
public:
    static constexpr int32_t kMemberMode = 0;
    static constexpr int32_t kInviteMode = 1;
    static constexpr int32_t kTransferMode = 2;
    static constexpr int32_t kMenuCode = 60013;
    static constexpr size_t kInviteLimit = 10;
    static constexpr double kHeaderHeight = 30;
    static constexpr std::string_view kTransferNotification = "transferGroupNotification";
    static constexpr std::string_view kInviteTitle = "邀请成员";
    static constexpr std::string_view kTransferTitle = "转让此群";
    static constexpr std::string_view kAllTitle = "群成员(全部)";
    static constexpr std::string_view kMaleTitle = "群成员(男生)";
    static constexpr std::string_view kFemaleTitle = "群成员(女生)";
    static constexpr std::string_view kEditTitle = "编辑";
    static constexpr std::string_view kDoneTitle = "完成";
    static constexpr std::string_view kRemoveTitle = "移除";
    static constexpr std::string_view kNoMembersText = "没有群成员,快去邀请好友加入吧";
    static constexpr std::string_view kNoFemaleText = "没有找到女同学";
    static constexpr std::string_view kNoMaleText = "没有找到男同学";
    static constexpr std::string_view kAllFriendsJoinedText = "你的全部好友已加入此群";
    static constexpr std::string_view kNoResultText = "没有找到相关结果,您可以换个词语搜索";
    static constexpr std::string_view kSearchPlaceholder = "输入姓名、拼音搜索";
    static constexpr std::string_view kProcessingText = "正在处理...";
    static constexpr std::string_view kRemoveFailedText = "移除成员失败";
    static constexpr std::string_view kInviteLimitText = "每次最多邀请十位好友";
    static constexpr std::string_view kSentText = "发送成功";
    static constexpr std::string_view kInviteFailedText = "邀请失败";
    static constexpr std::string_view kTransferQuestion = "你确定要转让此群吗？";
    static constexpr std::string_view kTransferFailedText = "群转让失败";

    static constexpr std::string_view kClassName = "KNGroupMembersListViewController";
    static void registerClass();

    KNGroupMembersListViewController();

    // The mode and the group; the opener sets the delegate and pushes the screen.
    void init(int32_t controllerType, const KNGroupItemPtr& groupItem);
    // By name ("groupId", "kind"), as the group's conversation opens it: the group as last cached.
    void initWithParams(const base::Value& params) override;
    void setProfileDelegate(std::weak_ptr<KNGroupMembersListViewControllerDelegate> delegate) {
        profileDelegate_ = std::move(delegate);
    }

    void loadView() override;
    void changeSkinAction(KCResManager& manager) override;

    void loadData(const std::optional<std::string>& text);
    std::vector<KNGroupMemberItemPtr> getGenderArray(int32_t gender) const;
    void showAllMembers();
    void showMaleMembers();
    void showFemaleMembers();
    void editGroupMembers();
    void navBarBackBtnAction();
    void freshFriend();
    void changeAdministrator() { choice_->changeAdministrator(); }
    // Chooses (true) or drops a person; the choice of the check button and of a row tap.
    void chooseMember(const KNGroupMemberItemPtr& member, bool status) { choice_->chooseMember(member, status); }
    void showMemberHome(const KNGroupMemberItemPtr& member);

    // --- Table
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView& tableView) override;
    std::optional<bool> canEditRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void commitEditingStyle(ui::TableView& tableView, ui::TableViewCellEditingStyle style,
                            const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<ui::TableViewCellEditingStyle> editingStyleForRowAtIndexPath(ui::TableView& tableView,
                                                                               const ui::IndexPath& indexPath) override;
    std::string titleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView& tableView,
                                                                  const ui::IndexPath& indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(ui::ScrollView& scrollView, bool decelerate) override;

    // --- Title menu
    void navigationExtendViewControllerDidSelectIndex(KNNavigationExtendViewController& menu, uint32_t index) override;

    // --- Search
    KNGroupMembersSearch& search() { return *search_; }
    void setTableModel(const std::optional<std::string>& text);
    void setShownSections(std::vector<std::vector<KNGroupMemberItemPtr>> sections) {
        groupSections_ = std::move(sections);
    }
    bool isShownListEmpty() const;
    // The first row at the top, or the empty state with the text.
    void showFirstRowOr(std::string_view emptyText);
    void setOverlay(int32_t status, std::optional<std::string_view> emptyText = std::nullopt);

    // --- Refresh header, from its listener
    void kvRefreshTableHeaderDidTriggerRefresh(KVRefreshTableHeaderView& header);
    // The header gave up: the load counts as over.
    std::shared_ptr<ui::ScrollView> kvRefreshTableHeaderDataSourceCanceled();

    // --- The parts
    KNGroupMembersChoice& choice() { return *choice_; }
    std::shared_ptr<KNGroupMembersListViewControllerDelegate> profileDelegate() const {
        return profileDelegate_.lock();
    }
    void showHudMessage(const std::string& text);

    // The section's letter: the first pinyin letter in upper case, "#" for any other start.
    std::string getFirstAlphabetName(int section) const;
    std::vector<KSFamilyNameInfo> getFamilyArray(int section) const;

    int32_t controllerType() const { return controllerType_; }
    const KNGroupItemPtr& groupItem() const { return groupItem_; }
    bool isAdministrator() const { return isAdministrator_; }
    int32_t currentGenderList() const { return currentGenderList_; }
    bool isLoading() const { return isLoading_; }
    const std::vector<int64_t>& selectedItems() const { return choice_->selectedItems(); }
    const std::vector<KNGroupMemberItemPtr>& groupAllMembersArray() const { return groupAllMembersArray_; }
    // Member and hand-over mode: the rows.
    const std::vector<KNGroupMemberItemPtr>& shownMembers() const { return groupMembersArray_; }
    // Invitation mode: the letter sections.
    const std::vector<std::vector<KNGroupMemberItemPtr>>& shownSections() const { return groupSections_; }
    const std::shared_ptr<ui::TableView>& groupMemberListView() const { return groupMemberListView_; }
    const std::shared_ptr<ui::SearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<KNChatMucSelectedFriendsView>& selectedMemberView() const { return selectedMemberView_; }
    const std::shared_ptr<KVRefreshTableHeaderView>& refreshView() const { return refreshView_; }
    // The hand-over question while it is asked.
    const std::shared_ptr<KVAlertView>& transferAlert() const { return choice_->transferAlert(); }

private:
    std::shared_ptr<KNGroupMembersListViewController> self();
    bool canManage() const;
    bool isAdminMember(const KNGroupMemberItemPtr& member) const;
    bool matches(const KNGroupMemberItemPtr& member, const std::optional<std::string>& text) const;
    const KNGroupMemberItemPtr& memberAt(const ui::IndexPath& indexPath) const;
    void shapeForTab();
    void showEmptyTextIfNeeded();
    std::string_view emptyTextForTab() const;
    void applyMembers(std::vector<KNGroupMemberItemPtr> members);
    void loadFailed(const KNGroupReply::Answer& result);
    void finishLoad();
    void afterTabChoice();
    void showLoadingHUd(const std::string& text);
    void hideLoadingHud();
    void changeSkinStyle();

    int32_t controllerType_ = kMemberMode;
    KNGroupItemPtr groupItem_;
    bool isAdministrator_ = false;
    std::vector<KNGroupMemberItemPtr> groupAllMembersArray_;
    std::vector<KNGroupMemberItemPtr> groupMembersArray_;
    std::vector<std::vector<KNGroupMemberItemPtr>> groupSections_;
    int32_t currentGenderList_ = 0;
    bool isLoading_ = false;
    bool editTargetAdded_ = false;
    std::weak_ptr<KNGroupMembersListViewControllerDelegate> profileDelegate_;
    std::shared_ptr<ui::TableView> groupMemberListView_;
    std::shared_ptr<ui::View> searchBarBackgroundView_;
    std::shared_ptr<ui::SearchBar> searchBar_;
    std::shared_ptr<KVRefreshTableHeaderView> refreshView_;
    std::shared_ptr<KNChatMucSelectedFriendsView> selectedMemberView_;
    ui::HUDPtr loadingHUD_;
    base::Timer refreshTimer_;
    std::shared_ptr<KNGroupMembersChoice> choice_;
    std::shared_ptr<KNGroupMembersSearch> search_;
    std::shared_ptr<KVRefreshTableHeaderCallbacks> refreshListener_;
    std::shared_ptr<KNGroupMembersSectionListener> sectionListener_;
};
