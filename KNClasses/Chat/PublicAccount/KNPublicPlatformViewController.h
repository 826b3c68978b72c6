#pragma once
// A public account's profile page, "账号信息": its head picture and name, its description under "介绍", and
// "发消息", which returns to the conversation when one is below in the stack, else opens one. The screen
// registry opens it as "KNPublicPlatformViewController" with {"publicAccountId"}; the account is the one of
// this run's list.
//
// Main thread only.

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "KCCommon/SocketCenter/KSChatPublicAccountManager.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

#include <optional>

class KNUserHead;

class KNPublicPlatformViewController : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    static constexpr std::string_view kClassName = "KNPublicPlatformViewController";
    static constexpr std::string_view kTitle = "账号信息";
    // The conversation screen's route.
    static constexpr std::string_view kDialogueRoute = ChatRoutes::kDialogue.name;

    static void registerClass();

    void initWithParams(const base::Value& params) override;
    void refreshWithParams(const base::Value& params);
    void loadView() override;

    const std::optional<KSChatPublicAccount>& account() const { return account_; }
    const std::shared_ptr<KNUserHead>& headView() const { return head_; }
    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::TextView>& descriptionView() const { return descriptionView_; }
    const std::shared_ptr<ui::Button>& messageButton() const { return messageButton_; }
    // "发消息".
    void sendMessage();

private:
    void show();

    std::optional<KSChatPublicAccount> account_;
    std::shared_ptr<KNUserHead> head_;
    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::TextView> descriptionView_;
    std::shared_ptr<ui::Button> messageButton_;
};
