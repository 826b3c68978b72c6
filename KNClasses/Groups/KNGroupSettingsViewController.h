#pragma once
// A member's settings of one group: for now the switch of its new-message notices, which the server and then
// the chat side follow; a refused change puts the switch back.
//
// Main thread only.

#include "KNClasses/Groups/KNCommonGroupView.h"
#include "KNClasses/Groups/Shared/KNGroupItem.h"
#include "KNClasses/Shell/Screens/KNNavigationViewController.h"

#include <memory>

class KNGroupSettingsViewController : public KNNavigationViewController, public KNProfileUpdateProtocol {
public:
    static constexpr std::string_view kTitle = "群组设置";

    void initWithGroupItem(KNGroupItemPtr item) { groupItem_ = std::move(item); }
    void loadView() override;
    void updateGroupMessageStatus(bool on) override;

    const std::shared_ptr<KNGroupMessageSwitch>& messageSwitch() const { return messageSwitch_; }
    const KNGroupItemPtr& groupItem() const { return groupItem_; }

private:
    KNGroupItemPtr groupItem_;
    std::shared_ptr<KNGroupMessageSwitch> messageSwitch_;
};
