#pragma once
// How the pickers open a conversation and ask a feed screen to share into one, without knowing either screen.
//
// openDialogue pushes "chatDialogueViewController" with the given parameters ("uid", "name", "group",
// "domain"); a message to forward cannot travel in the parameters, so the conversation screen installs a
// handler that receives it beside them. Without a handler the conversation opens without the message.
//
// Main thread only.

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"

#include "platform/base/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KSChatMessage;

namespace ui {
class NavigationController;
class ViewController;
} // namespace ui

struct KNChatPickerRoutes {
    static constexpr std::string_view kDialogueRoute = ChatRoutes::kDialogue.name;
    static constexpr std::string_view kForwardMessageKey = "forwardMsg";

    using DialogueOpener =
        std::function<void(const base::Value& params, const std::shared_ptr<KSChatMessage>& forwardMsg)>;
    static void setDialogueOpener(DialogueOpener opener);
    static void openDialogue(const base::Value& params, const std::shared_ptr<KSChatMessage>& forwardMsg);
    // {"uid", "name", "group" ("YES" or "NO"; none when `group` is empty), "domain"}.
    static base::Value dialogueParams(const std::string& uid, const std::string& name, std::string_view group);
    static void resetForTesting();

    static constexpr std::string_view kRecommendQuestion = "确定推荐该群给好友？";
    static constexpr std::string_view kRecommendSent = "发送成功，请等待对方确认";
    static constexpr std::string_view kRecommendFailed = "邀请失败";
    static constexpr double kRecommendMessageDelay = 1.3;
    // Back to the group's page in the stack, then, once the member confirms, `confirmed` (when given) and the
    // group's name card to each target (friends or rooms); false when no group page is in the stack.
    static bool recommendFromGroupPage(const std::shared_ptr<ui::NavigationController>& navigation,
                                       const KNGroupItemPtr& group, std::vector<int64_t> targets, int32_t targetType,
                                       std::function<void()> confirmed = nullptr);
};
