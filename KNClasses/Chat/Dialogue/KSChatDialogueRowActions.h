#pragma once
// What a tapped row of the conversation opens: the sender's home (or the public account's page), a name card's
// member, page, group or account, a group invitation's group, a shared feed item or its comments, a link in a
// web page or a phone number's sheet (call, copy).
//
// Main thread only.

#include "KNClasses/Chat/Dialogue/KSChatDialogueHost.h"

#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class ActionSheetDelegate;
} // namespace ui

class KSChatDialogueRowActions final {
public:
    explicit KSChatDialogueRowActions(KSChatDialogueHost& host) : host_(host) {}

    // The sender's home; the kind's settings for a public account's own messages.
    void showSender(const KSChatMessage& message, bool opensSettings);
    void showGroupInvitation(const KSChatMessage& message);
    void showNameCard(const KSChatMessage& message);
    void showFeedItem(int64_t uid, int64_t blogId, const std::string& userName, int feedType);
    void showComments(const base::Value& dictionary);
    void openLink(const std::string& link);

private:
    void push(const std::string& route, base::Dictionary params);
    KSChatDialogueHost& host_;
    std::shared_ptr<ui::ActionSheetDelegate> phoneListener_;
    base::SequenceChecker sequence_;
};
