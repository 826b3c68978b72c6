#pragma once
// A member's native home: the cover, head photo and name over the member's statuses. The own home offers
// the status entry, which opens the publisher; a status the member publishes shows at the top once the
// server has it. The profile summary ("profile/getInfo") decides own home, friend or stranger.
//
// Main thread only.

#include "KNClasses/Components/Heads/KNUserHead.h"
#include "KNClasses/Components/Heads/KVUICover.h"
#include "KNClasses/Home/KNUserHomeCoverEditor.h"
#include "KNClasses/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class KNNUserHomeViewController : public KNNavigationViewController,
                                  public ui::TableViewDataSource,
                                  public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNNUserHomeViewController";
    static constexpr int32_t kOwnItems = 60002;
    static constexpr int32_t kOtherItems = 60003;
    static constexpr double kHeaderHeight = 200;
    static constexpr std::string_view kStatusEntryTitle = "发状态";
    static constexpr std::string_view kEmptyTimelineText = "还没有发布过状态";

    KNNUserHomeViewController();
    ~KNNUserHomeViewController() override;

    // The member of the id; the signed-in member without one.
    void initWithUserId(std::optional<int64_t> userId);
    // "fid": the member's id as text or number.
    void initWithParams(const base::Value& params) override;
    void refreshWithParams(const base::Value& params) override;

    int64_t userId() const { return userId_; }
    bool isOwnHome() const;
    const base::Value& profile() const { return profile_; }
    const base::Array& statuses() const { return statuses_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

    // The profile summary, then the statuses.
    void getUserInfo();
    void loadTimeline();
    // The publisher of the type (0 status, 1 photo, 2 check-in, 8 blog), over the home.
    void openPublisher(int32_t type);
    void statusbtnClick() { openPublisher(0); }
    // Another member's head photo, large (the own head is not opened this way).
    void showLargeHead();
    const std::shared_ptr<KNUserHead>& headView() const { return headView_; }

    // --- The more menu and the relations
    enum class Action {
        AddFriend,
        RemoveFriend,
        AddFocus,
        RemoveFocus,
        AddToBlockList,
        RemoveFromBlockList,
        Status,
        Photo,
        CheckIn,
        Blog,
    };
    using MoreList = std::vector<std::pair<std::string, Action>>;
    const MoreList& moreList() const { return moreList_; }
    // The sheet of the more menu's entries.
    void morebtnClick();
    void run(Action action);
    // The change of a relation through its method; its result must be 1, or the member is told it failed.
    void changeRelation(Action action);

    const std::shared_ptr<KVUICover>& userCoverView() const { return userCoverView_; }
    const std::shared_ptr<KNUserHomeCoverEditor>& coverEditor() const { return coverEditor_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Button>& statusButton() const { return statusButton_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    static void registerClass();

private:
    void applyProfile();
    // The menu for the member as the profile summary describes them.
    void buildMoreList();
    void showResult(const std::string& text);
    void showFailure(const KCError& error);

    int64_t userId_ = 0;
    base::Value profile_;
    base::Array statuses_;
    std::shared_ptr<KCBaseRequest> userInfoRequest_;
    std::shared_ptr<KCBaseRequest> timelineRequest_;
    std::shared_ptr<KVUICover> userCoverView_;
    std::shared_ptr<KNUserHomeCoverEditor> coverEditor_;
    std::shared_ptr<KNUserHead> headView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Button> statusButton_;
    std::shared_ptr<ui::TableView> tableView_;
    base::ObserverToken postObserver_;
    MoreList moreList_;
};
