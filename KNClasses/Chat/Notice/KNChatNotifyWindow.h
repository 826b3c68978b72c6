#pragma once
// The chat notice strip over the status bar: the newest message of a conversation that is not on screen,
// one line of sender and text, with the sender's initial in a round badge on the left and the
// conversation's unread count on the right. It hides itself 5 s after the last notice, when the
// conversation opens (clearNotifyView) and when the client goes to the background; it does not show what is
// in view already (canShow). A tap on it hides it,
// brings the talk list forward and opens the conversation.
//
// Main thread only.

#include "KCCommon/SocketCenter/KSChatMessage.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Timer.h"
#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <memory>
#include <string>

class KNChatNotifyWindow final : public ui::Window {
public:
    static constexpr double kHeight = 20;
    static constexpr double kHideDelay = 5.0;

    static std::shared_ptr<KNChatNotifyWindow> create(const gfx::Rect& frame);
    explicit KNChatNotifyWindow(const gfx::Rect& frame);
    ~KNChatNotifyWindow() override;

    void dealNewMessage(const KSChatMessage& message, int unreadCount);
    // Hides the strip when it shows that conversation.
    void clearNotifyView(std::string_view targetId);
    // Forgets the announced message and hides the strip (the talk list opens, the member signs out).
    void clearChatData();
    // YES keeps the strip hidden while a screen covers the top or shows chat pictures; the notice stays and
    // comes back with NO.
    void setForceHidden(bool hidden);
    bool forceHidden() const { return forceHidden_; }
    // The tap: hides the strip and opens its conversation on the talk list.
    void showTargetViewController();
    // The conversation's parameters: a group's name is its message's, else the stored room's.
    static base::Value dialogueParams(const KSChatMessage& message);
    // Whether the strip may show the message now: not for a group's presence notice, not while its
    // conversation is open, nor while the talk list shows the session list, where it is in view already.
    static bool canShow(const KSChatMessage& message);

    const std::string& targetId() const { return targetId_; }
    const std::shared_ptr<ui::Label>& textLabel() const { return textLabel_; }
    const std::shared_ptr<ui::Label>& countLabel() const { return countLabel_; }
    const std::shared_ptr<ui::Button>& actionBtn() const { return actionBtn_; }

private:
    void build();
    void hide();

    std::shared_ptr<ui::Label> initialLabel_;
    std::shared_ptr<ui::Label> textLabel_;
    std::shared_ptr<ui::Label> countLabel_;
    std::shared_ptr<ui::Button> actionBtn_;
    std::string targetId_;
    // The conversation the strip opens.
    base::Value dialogue_;
    bool forceHidden_ = false;
    base::Timer hideTimer_;
    base::ObserverToken background_;
};
