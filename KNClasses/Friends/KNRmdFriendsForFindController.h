#pragma once
// The people an address-book match from the find-people hub found: members not yet friends and contacts not yet
// members, under a count line, each with its add button; a contact asked by number is then offered a text
// message. A member's row opens the member's home. The screen takes the match's place and arrives with the
// match's first rows, which it shows at once, paging on from them; "确定" goes on to the contacts to invite.
//
// Make it with KNBaseViewController::make, then initWithModel. Main thread only.

#include "KNClasses/Friends/KNFoundPeopleListController.h"

#include <memory>
#include <string>
#include <string_view>

class KNRmdFriendsForFindController final : public KNFoundPeopleListController, public KNFriendForFindCellDelegate {
public:
    static constexpr std::string_view kTitle = "通讯录找好友";
    static constexpr std::string_view kNoSMSText = "亲,您的设备没有短信功能哦~";
    static constexpr double kRowHeight = 55;

    KNRmdFriendsForFindController();
    void initWithModel(std::shared_ptr<KNFriendsForFindModel> model);
    // The model comes filled from the match.
    void createModel() override {}
    void loadView() override;
    void viewDidLoad() override;
    void changeSkinAction(KCResManager& manager) override;

    // "确定": the contacts to invite, in this screen's place.
    void navBarRightBtnAction();

    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void showSMSPicker(const std::shared_ptr<KNRecommendFriendsItem>& item) override;
    void displaySMSComposerSheet(const std::shared_ptr<KNRecommendFriendsItem>& item);
    // The invitation text from the member named.
    static std::string invitationBody(const std::string& memberName);

protected:
    std::shared_ptr<KNRmdFriendsHeaderView> makeHeaderView() override;
    double rowHeight() const override { return kRowHeight; }
    void prepareCell(KNFriendForFindCell& cell) override;
};
