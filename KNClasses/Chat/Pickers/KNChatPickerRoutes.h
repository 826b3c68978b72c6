#pragma once
// How the pickers open a conversation and ask a feed screen to share into one, without knowing either screen.
//
// openDialogue pushes "chatDialogueViewController" with the given parameters ("uid", "name", "group",
// "domain"); a message to forward cannot travel in the parameters, so the conversation screen installs a
// handler that receives it beside them. Without a handler the conversation opens without the message.
//
// Main thread only.

#include "platform/base/Value.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

class KSChatMessage;

// A feed screen that shares a feed item into a chat: it asks for the confirmation and sends.
class KNNewsFeedToTalkDelegate {
public:
    virtual ~KNNewsFeedToTalkDelegate() = default;
    virtual void switchToFeedToTalkAlert(const std::string& targetName, const std::string& targetId,
                                         const std::shared_ptr<KSChatMessage>& message) = 0;
};

struct KNChatPickerRoutes {
    static constexpr std::string_view kDialogueRoute = "chatDialogueViewController";
    static constexpr std::string_view kForwardMessageKey = "forwardMsg";

    using DialogueOpener =
        std::function<void(const base::Value& params, const std::shared_ptr<KSChatMessage>& forwardMsg)>;
    static void setDialogueOpener(DialogueOpener opener);
    static void openDialogue(const base::Value& params, const std::shared_ptr<KSChatMessage>& forwardMsg);
    // {"uid", "name", "group" ("YES" or "NO"; none when `group` is empty), "domain"}.
    static base::Value dialogueParams(const std::string& uid, const std::string& name, std::string_view group);
    static void resetForTesting();
};
