#pragma once
// The home page of one location-based group, opened by name with "groupid" (or "groupId") and the parameters
// that travel with the profile call ("log_info"), or by the group's id alone. It shows the group's head, an
// information block (owner, place, QR card, introduction), the first member heads, a settings row for members
// and one action button whose meaning follows the viewer: the owner and administrators invite, members
// recommend the group, outsiders join (at once for a group of type 0) or ask to. Members get the chat button.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/PhotosShared/KNPickPhotoHelper.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Groups/KNCommonGroupView.h"
#include "KNClasses/Groups/KNGroupMembersListViewController.h"
#include "KNClasses/Groups/KNGroupNameController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/HUD.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <string>
#include <vector>

class KNGroupMainProfileListener;

// The editors and pickers the page opens report back through its listener.
class KNGroupMainProfileViewController : public KNNavigationViewController,
                                         public KNNavigationViewControllerDelegate,
                                         public KNProfileUpdateProtocol {
public:
    static constexpr std::string_view kClassName = "KNGroupMainProfileViewController";
    static constexpr std::string_view kTitle = "群主页";
    static constexpr std::string_view kLoadingText = "正在加载中...";
    static constexpr std::string_view kJoiningText = "正在处理...";
    static constexpr std::string_view kFrozenText = "此群已被冻结";
    static constexpr std::string_view kFrozenOverlayText = "此群因违反相关规定，已被冻结";
    static constexpr std::string_view kInviteTitle = "邀请成员";
    static constexpr std::string_view kRecommendTitle = "推荐给好友";
    static constexpr std::string_view kJoinTitle = "申请加入";
    // An outsider who asked a group that lets members in only once approved.
    static constexpr std::string_view kAskedTitle = "已申请，等待批准";
    static constexpr std::string_view kJoinedText = "加入成功";
    static constexpr std::string_view kJoinFailedText = "加入失败";
    static constexpr std::string_view kRenamedText = "群名称修改成功";
    static constexpr std::string_view kHeadFailedText = "群头像修改失败";
    static constexpr std::string_view kSentText = "发送成功";
    static constexpr int32_t kFrozenCode = 28005;
    static constexpr double kMessageDelay = 1.3;

    // Viewer types.
    static constexpr int32_t kOwner = 0;
    static constexpr int32_t kAdministrator = 1;
    static constexpr int32_t kMember = 2;
    static constexpr int32_t kOutsider = 3;

    static void registerClass();
    void initWithParams(const base::Value& params) override;
    void initWithGroupID(uint32_t groupId) { aGroupID_ = groupId; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void changeSkinAction(KCResManager& manager) override;

    void reloadContentView();
    void joinInviteRecommondButtonClicked();
    void enterDialogButtonClicked();
    // The rename screen and the introduction editor tell the page of a saved change.
    void changeGroupDetailName(const std::string& name);
    void changeGroupDetailDescription(const std::string& text);
    // The member list after the group was handed over, with the new owner's name.
    void changeGroupAdministrator(const std::string& name);
    // The member list when the member leaves it.
    void updateProfilefromMemberList(const std::vector<KNGroupMemberItemPtr>& members);
    void recommedDidSuccess();

    // --- Blocks
    void updateGroupName() override;
    void updateGroupHeadImage() override;
    void enterGroupAdminProfile() override;
    void enterLocationDetail() override;
    void enterQRCodeDetail() override;
    void updateGroupDescription() override;
    void listGroupMembers() override;
    void enterSettingsDetail() override;
    // The owner's new picture, or nothing picked.
    void pickPhotoFinished(const gfx::ImagePtr& image, const base::Value& photoInfoDic);

    const KNGroupItemPtr& groupItem() const { return aGroupItem_; }
    int32_t eGroupProfileType() const { return eGroupProfileType_; }
    uint32_t aGroupID() const { return aGroupID_; }
    const std::shared_ptr<ui::ScrollView>& mainScrollview() const { return mainScrollview_; }
    const std::shared_ptr<ui::Button>& userActionButton() const { return userActionButton_; }
    const std::shared_ptr<KNHeadSectionView>& headSectionView() const { return headSectionView_; }
    const std::shared_ptr<KNGroupInfoView>& groupInfoView() const { return groupInfoView_; }
    const std::shared_ptr<KNGroupMemberView>& groupMemberView() const { return groupMemberView_; }
    const std::shared_ptr<KNGroupSettingsButtonView>& settingsButtonView() const { return settingsButtonView_; }
    const std::vector<KNGroupMemberItemPtr>& allGroupMembers() const { return allGroupMembers_; }

private:
    std::shared_ptr<KNGroupMainProfileViewController> self();
    const std::shared_ptr<KNGroupMainProfileListener>& listener();
    void adjustGroupProfileType();
    void createContentview();
    void clearContentView();
    void requestGroupMembers();
    void showHudMessage(const std::string& text);
    void showLoadingHUd(const std::string& text);
    void hideLoadingHud();
    // The page opened with an id alone sends that id.
    base::Value profileParams() const;
    void pushMemberList(int32_t type);
    // The action button's title and state for the viewer.
    void updateActionButton();
    // One "gpage" statistics record.
    static void record(std::string_view extra);

    base::Value params_;
    uint32_t aGroupID_ = 0;
    int32_t eGroupProfileType_ = kOwner;
    KNGroupItemPtr aGroupItem_;
    std::vector<KNGroupMemberItemPtr> allGroupMembers_;
    std::shared_ptr<ui::ScrollView> mainScrollview_;
    std::shared_ptr<ui::Button> userActionButton_;
    std::shared_ptr<KNHeadSectionView> headSectionView_;
    std::shared_ptr<KNGroupInfoView> groupInfoView_;
    std::shared_ptr<KNGroupMemberView> groupMemberView_;
    std::shared_ptr<KNGroupSettingsButtonView> settingsButtonView_;
    ui::HUDPtr loadingHUD_;
    base::Timer reloadTimer_;
    std::shared_ptr<KNPickPhotoHelper> photoHelper_;
    std::shared_ptr<KNGroupMainProfileListener> listener_;
    base::ObserverToken groupsChanged_;
};
