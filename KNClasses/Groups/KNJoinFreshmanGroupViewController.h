#pragma once
// The freshman step that offers one recommended freshman group: its head, name, members against capacity and
// a join mark (set at first). Next sends the application when the mark is set, then leaves the step as its join
// type says: 1 (the feed's relation bar, presented) shows the chat list after a join, else closes the modal
// screens; 2 (after the school step) closes them; 0 (registration, also by name) goes on to the friends
// recommended to the new member, or to the main screen when there are none. A failed join is told before the
// step goes on.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KCGetGuideRecommendRequest;
class KVAlertView;

class KNJoinFreshmanGroupViewController : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNJoinFreshmanGroupViewController";
    static constexpr std::string_view kTitle = "加入新生群";
    static constexpr std::string_view kNoGroupText = "没有找到推荐的新生群";
    static constexpr std::string_view kJoinFailedText = "加入失败";

    static void registerClass();
    // By name: the registration's variant (join type 0) with its parameters.
    void initWithParams(const base::Value& params) override;
    void initWithType(int32_t joinType, const base::Value& params = base::Value(), KNGroupItemPtr group = nullptr);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void chooseButtonClicked();
    void nextButtonClicked();

    int32_t joinGroupType() const { return joinGroupType_; }
    const KNGroupItemPtr& groupItem() const { return groupItem_; }
    bool isChooseButtonClicked() const { return isChooseButtonClicked_; }
    const std::shared_ptr<ui::Label>& groupNameLable() const { return groupNameLable_; }
    const std::shared_ptr<ui::Label>& currentCountOfGroupMembersLable() const { return currentCountLable_; }
    const std::shared_ptr<ui::Label>& maxCountOfGroupMembersLable() const { return maxCountLable_; }
    const std::shared_ptr<ui::Button>& chooseButton() const { return chooseButton_; }
    const std::shared_ptr<ui::Button>& nextButton() const { return nextButton_; }
    // The last alert: no freshman group, the list failed, the join failed.
    const std::shared_ptr<KVAlertView>& alert() const { return alert_; }
    // Where the step went last: "chats", "closed", "friends", "main".
    const std::string& wentTo() const { return wentTo_; }

private:
    void adjustGroupInfomation();
    void refreshData();
    void goNextWithResult(const std::optional<KNGroupReply::Answer>& result);
    void getRecommendList();
    void showWaiting();
    void hideWaiting();
    void backButtonAction();

    int32_t joinGroupType_ = 0;
    KNGroupItemPtr groupItem_;
    bool isChooseButtonClicked_ = false;
    std::string phoneNumber_ = "0";
    std::string longitude_ = "0";
    std::string latitude_ = "0";
    std::string schoolName_;
    std::string schoolId_ = "0";
    std::shared_ptr<KCGetGuideRecommendRequest> recommendRequest_;
    std::shared_ptr<KVAlertView> alert_;
    std::string wentTo_;
    std::shared_ptr<ui::ImageView> groupHeadImageView_;
    std::shared_ptr<ui::Label> groupNameLable_;
    std::shared_ptr<ui::Label> currentCountLable_;
    std::shared_ptr<ui::Label> maxCountLable_;
    std::shared_ptr<ui::Button> chooseButton_;
    std::shared_ptr<ui::Button> nextButton_;
};
