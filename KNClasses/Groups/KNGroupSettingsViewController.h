#pragma once
// A member's settings of one group ("群组设置"), by role: everyone switches the group's new-message notices and
// reports the group; the owner also makes it public or private and, alone in it, dissolves it, else hands it
// over through the member list; everyone else leaves it. The screen shares its group record with the group
// home and the member list, so what it changes there (role, public flag, notices, joined) shows at once.
// A refused change puts its switch back; a role changed elsewhere (a hand-over) rebuilds the rows on return.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Groups/KNCommonGroupView.h"
#include "KNClasses/Groups/KNGroupMembersListViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string>
#include <string_view>

class KVActionSheet;
class KVAlertView;

class KNGroupSettingsViewController : public KNNavigationViewController,
                                      public KNProfileUpdateProtocol,
                                      public KNGroupMembersListViewControllerDelegate {
public:
    static constexpr std::string_view kTitle = "群组设置";
    static constexpr std::string_view kOpenDescription = "公开群，任何人都可见；私密群，仅群主和成员可见";
    static constexpr std::string_view kDismissTitle = "解散群组";
    static constexpr std::string_view kTransferTitle = "转让群组";
    static constexpr std::string_view kQuitTitle = "退出群组";
    static constexpr std::string_view kQuitQuestion = "你确定要退出此群吗？";
    static constexpr std::string_view kDismissQuestion = "你确定要解散此群吗？";
    static constexpr std::string_view kQuitDoneText = "已成功退出群";
    static constexpr std::string_view kQuitFailedText = "退出此群失败";
    static constexpr std::string_view kDismissFailedText = "解散此群失败";
    static constexpr std::string_view kNotifyFailedText = "消息设置失败";
    static constexpr std::string_view kVisibleFailedText = "群公开设置失败";
    static constexpr std::string_view kQuitGroupNotification = "quitGroupNotification";
    // Roles, as the group home numbers them.
    static constexpr int32_t kOwner = 0;
    static constexpr int32_t kAdministrator = 1;
    static constexpr int32_t kMember = 2;
    static constexpr int32_t kOutsider = 3;

    void initWithGroupItem(KNGroupItemPtr item);
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void loadSubViews();
    void userProfileActionButtonClicked();

    // --- The rows' reports
    void updateGroupMessageStatus(bool on) override;
    void setGroupVisualStatus(bool visible) override;
    void showReportActionSheet() override;

    const KNGroupItemPtr& groupItem() const { return groupItem_; }
    int32_t eGroupProfileType() const { return eGroupProfileType_; }
    const std::shared_ptr<KNGroupMessageSwitch>& messageSwitch() const { return messageSwitchView_; }
    const std::shared_ptr<KNGroupOpenView>& openView() const { return openView_; }
    const ui::LabelPtr& openDescription() const { return openDescription_; }
    const std::shared_ptr<KNGroupReportView>& reportView() const { return reportView_; }
    const ui::ButtonPtr& userActionButton() const { return userActionButton_; }
    // The last confirmation and report sheet shown.
    const std::shared_ptr<KVAlertView>& alert() const { return alert_; }
    const std::shared_ptr<KVActionSheet>& reportSheet() const { return reportSheet_; }

private:
    // The role the record's identity gives; an identity the client does not know is an outsider's.
    static int32_t roleOf(const KNGroupItemPtr& item);
    void confirm(std::string_view question, void (KNGroupSettingsViewController::*action)());
    void quitGroup();
    void dismissGroup();
    void reportWithType(int32_t type, const std::string& reason);
    void showHudMessage(const std::string& text);

    KNGroupItemPtr groupItem_;
    int32_t eGroupProfileType_ = kOwner;
    std::shared_ptr<KNGroupMessageSwitch> messageSwitchView_;
    std::shared_ptr<KNGroupOpenView> openView_;
    ui::LabelPtr openDescription_;
    std::shared_ptr<KNGroupReportView> reportView_;
    ui::ButtonPtr userActionButton_;
    std::shared_ptr<KVAlertView> alert_;
    std::shared_ptr<KVActionSheet> reportSheet_;
};
