#include "KNClasses/Groups/KNGroupSettingsViewController.h"

#include "KNClasses/Groups/Shared/KNGroupManager.h"
#include "KNClasses/Shell/Screens/KNNavigationBar.h"

#include "core/Skin/KCResManager.h"

void KNGroupSettingsViewController::loadView() {
    KNNavigationViewController::loadView();
    setTitle(std::string(kTitle));
    view()->setBackgroundColor(
        KCResManager::getInstance()->colorForKey("groupProfileBackgroundColor").value_or(gfx::Color::white(0.94)));
    if (!groupItem_) {
        return;
    }
    const double top = navBar() ? navBar()->frame().maxY() : KNNavigationBar::kBarHeight;
    messageSwitch_ = KNCommonGroupView::initWithGroupItem<KNGroupMessageSwitch>(
        groupItem_, gfx::Rect(10, top + 11, 300, 44), groupItem_->groupType);
    messageSwitch_->setDelegate(std::static_pointer_cast<KNProfileUpdateProtocol>(
        std::static_pointer_cast<KNGroupSettingsViewController>(shared_from_this())));
    view()->addSubview(messageSwitch_);
}

void KNGroupSettingsViewController::updateGroupMessageStatus(bool on) {
    if (!groupItem_) {
        return;
    }
    const std::weak_ptr<KNGroupSettingsViewController> weak =
        std::static_pointer_cast<KNGroupSettingsViewController>(shared_from_this());
    const auto group = groupItem_;
    KNGroupManager::sharedInstance()->setGroupMessageNotifyType(
        group->groupId, on ? 1 : 2,
        [group, on](const KNGroupResultCommonItem&) { group->messageNotifyType = on ? 1 : 2; },
        [weak, group](const KNGroupResultCommonItem& result) {
            if (const auto self = weak.lock()) {
                // The switch shows what the server kept.
                self->messageSwitch_->updateSubviewContent(group);
                self->showSimpleHUD(result.resultMessage);
            }
        });
}
