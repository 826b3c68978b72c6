#pragma once
// The home page of one location-based group, opened by name with "groupid" or "groupId" (and the optional
// "log_info" that the server receives with the profile call): the group's head, name, number, members against
// capacity, place and introduction, and for a member of the group the entry to its chat room. It shows what
// the group manager knows at once and fills in the server's profile when it arrives.
//
// Main thread only.

#include "KNClasses/Components/Heads/KNUserHead.h"
#include "KNClasses/Groups/KNGroupItem.h"
#include "KNClasses/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <memory>
#include <string>

class KNGroupMainProfileViewController : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNGroupMainProfileViewController";
    static constexpr std::string_view kTitle = "群资料";
    static constexpr std::string_view kChatTitle = "进入群聊";

    static void registerClass();
    void initWithParams(const base::Value& params) override;

    void loadView() override;
    void viewDidLoad() override;
    // The group's chat room, as a group conversation named by the group.
    void goChat();

    const KNGroupItemPtr& groupItem() const { return groupItem_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::Label>& memberLabel() const { return memberLabel_; }
    const std::shared_ptr<ui::Button>& chatButton() const { return chatButton_; }

private:
    void showGroup();

    base::Value params_;
    KNGroupItemPtr groupItem_;
    std::shared_ptr<KNUserHead> headView_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::Label> numberLabel_;
    std::shared_ptr<ui::Label> memberLabel_;
    std::shared_ptr<ui::Label> placeLabel_;
    std::shared_ptr<ui::Label> descriptionTitle_;
    std::shared_ptr<ui::Label> descriptionLabel_;
    std::shared_ptr<ui::Button> chatButton_;
};
