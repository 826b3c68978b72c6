#pragma once
// "选择好友" over the member's recent conversations: the feed shares an item into one of them (the feed screen
// confirms and sends), or "创建新的聊天" goes on to the group friend picker. A search bar filters the
// conversations by name. The system notices and public accounts are never listed.
//
// Make it with KNBaseViewController::make, then initWithGroup (and setForwardMsg, setNewsFeedDelegate for a
// share). Main thread only.

#include "KNClasses/Chat/Muc/KSSessionFriendListTableCell.h"
#include "KNClasses/Chat/Pickers/KNChatPickerRoutes.h"

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"

#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KSChatMessage;
class KSSessionListDataSource;

class KNChatMucRecommendFriendsViewController : public KNNavigationViewController,
                                                public ui::TableViewDataSource,
                                                public ui::SearchBarDelegate {
public:
    static constexpr std::string_view kTitle = "选择好友";
    static constexpr std::string_view kCreateChatText = "创建新的聊天";
    static constexpr std::string_view kRecentText = "最近聊天";
    static constexpr std::string_view kNoResultText = "没有找到相关结果,您可以换个词语搜索";
    static constexpr std::string_view kSignInToSearch = "登录后可搜索";
    static constexpr double kRowHeight = 61;

    // The group to recommend (none for a share) and whether the flow recommends.
    void initWithGroup(KNGroupItemPtr group, bool isRecommendFriends);
    void setForwardMsg(std::shared_ptr<KSChatMessage> message) { forwardMsg_ = std::move(message); }
    void setNewsFeedDelegate(std::weak_ptr<KNNewsFeedToTalkDelegate> delegate) {
        newsFeedDelegate_ = std::move(delegate);
    }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void didReceiveMemoryWarning() override;

    int sessionCount() const { return static_cast<int>(sessions_.size()); }
    int searchResultCount() const { return static_cast<int>(results_.size()); }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<ui::TableView>& resultTableView() const { return resultTableView_; }
    const std::shared_ptr<ui::SearchBar>& searchBar() const { return searchBar_; }

    // --- Tables (the main list and the result list)
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    // --- Search
    void searchBarTextDidBeginEditing(ui::SearchBar& searchBar) override;
    void textDidChange(ui::SearchBar& searchBar, std::string_view searchText) override;
    void searchBarSearchButtonClicked(ui::SearchBar& searchBar) override;
    void searchBarCancelButtonClicked(ui::SearchBar& searchBar) override;

private:
    // The conversations again from the session service, without the group's own.
    void createDataSource();
    void choose(const std::shared_ptr<KSChatSessionItem>& item);
    void endSearch();

    KNGroupItemPtr groupItem_;
    bool isRecommendFriends_ = false;
    std::vector<std::shared_ptr<KSChatSessionItem>> sessions_;
    std::vector<std::shared_ptr<KSChatSessionItem>> results_;
    bool listsBuilt_ = false;
    std::shared_ptr<ui::TableView> tableView_;
    std::shared_ptr<ui::TableView> resultTableView_;
    std::shared_ptr<ui::SearchBar> searchBar_;
    std::shared_ptr<ui::ImageView> searchBarLine_;
    std::shared_ptr<KSChatMessage> forwardMsg_;
    std::weak_ptr<KNNewsFeedToTalkDelegate> newsFeedDelegate_;
};
