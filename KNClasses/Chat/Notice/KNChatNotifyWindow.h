#pragma once
// The chat notice strip: a black strip 130 points wide and 20 high that drops into the top right corner over
// the status bar when a message arrives for a conversation that is not on screen, with the conversation's name
// and unread count; a tap opens the conversation. The strip stays until its conversation opens, another
// conversation's message replaces it, or the member signs out; it hides while a screen needs the top of the
// screen or the whole screen, while a call's double-height status bar shows and in the background, and comes
// back when allowed.
//
// KNChatNotifyWindow is the window one status bar high at status-bar level; KNChatNotifyLabel the strip.
//
// Main thread only.

#include "KCCommon/SocketCenter/KSChatMessage.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <memory>
#include <optional>
#include <string>

class KNChatNotifyLabel;

class KNChatNotifyLabelDelegate {
public:
    virtual ~KNChatNotifyLabelDelegate() = default;
    virtual void chatLabelDidClicked(KNChatNotifyLabel& label) = 0;
};

class KNChatNotifyLabel final : public ui::View {
public:
    static constexpr double kWidth = 130;
    static constexpr double kHeight = 20;
    static constexpr double kNameWidth = 70;
    static constexpr double kSlideDuration = 0.35;

    static std::shared_ptr<KNChatNotifyLabel> create(const gfx::Rect& frame);
    explicit KNChatNotifyLabel(const gfx::Rect& frame);

    // The conversation's name and "(count)".
    void setObject(const KSChatMessage& message, int count);
    void updateViews(const KSChatMessage& message, int count);
    // Added to the view, laid out and hidden.
    void prepareToShowOnSuper(ui::View& view);
    void showAnimation();
    void hiddeAnimation();
    // Shown or sliding in; false once it slides out.
    bool isShowing() const { return showing_; }
    // The tap: hides the strip, tells the window and opens the conversation on the talk list.
    void showTargetViewController();

    void setDelegate(std::weak_ptr<KNChatNotifyLabelDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<ui::Label>& messageLabel() const { return messageLabel_; }
    const std::shared_ptr<ui::Label>& unReadCountLabel() const { return unReadCountLabel_; }
    const std::shared_ptr<ui::Button>& actionBtn() const { return actionBtn_; }
    const std::shared_ptr<ui::ImageView>& logoImageView() const { return logoImageView_; }
    const std::string& targetId() const { return targetId_; }
    // The conversation's navigation parameters.
    const base::Value& dialogue() const { return dialogue_; }

private:
    void fill(const KSChatMessage& message, int count);
    void layoutStrip();

    std::shared_ptr<ui::View> contentView_;
    std::shared_ptr<ui::Label> messageLabel_;
    std::shared_ptr<ui::Button> actionBtn_;
    std::shared_ptr<ui::ImageView> logoImageView_;
    std::shared_ptr<ui::Label> unReadCountLabel_;
    std::string targetId_;
    base::Value dialogue_;
    std::weak_ptr<KNChatNotifyLabelDelegate> delegate_;
    bool showing_ = false;
};

class KNChatNotifyWindow final : public ui::Window, public KNChatNotifyLabelDelegate {
public:
    static constexpr double kHeight = 20;

    static std::shared_ptr<KNChatNotifyWindow> create(const gfx::Rect& frame);
    explicit KNChatNotifyWindow(const gfx::Rect& frame);

    // Announces the message (the caller has checked its conversation's push switch): a new strip, or the
    // shown one with the new count.
    void dealNewMessage(const KSChatMessage& message, int unreadCount);
    // Forgets the strip when it shows that conversation.
    void clearNotifyView(std::string_view targetId);
    // Forces the window hidden and forgets the strip (the talk list opens, the member signs out).
    void clearChatData();
    // YES keeps the window hidden while a screen covers the top or shows chat pictures; the strip stays and
    // comes back with NO.
    void setForceHidden(bool hidden);
    bool forceHidden() const { return forceHidden_; }
    // Hides the strip and the window (the background, a forced hiding, a call's bar).
    void enterBackground();
    // Whether the strip may show the message now, and whether its sound may play.
    bool canShow(const KSChatMessage& message) const;
    static bool canPlaySounds();
    // The main content holds only the QR scanner, or only the native feed.
    static bool isCurrentMetrixCodeShow();
    static bool isNewsFeedNativeViewControllerShow();
    // The conversation's parameters: a group's name is its message's, else the stored room's.
    static base::Value dialogueParams(const KSChatMessage& message);

    void chatLabelDidClicked(KNChatNotifyLabel& label) override;

    const std::shared_ptr<KNChatNotifyLabel>& chatNotifyLabel() const { return chatNotifyLabel_; }
    // The announced conversation, empty when none.
    std::string targetId() const { return chatNotifyLabel_ ? chatNotifyLabel_->targetId() : std::string(); }
    bool statusBarChanges() const { return statusBarChanges_; }

private:
    void build();
    void didStatusBarFrameChange(const base::Notification& notification);
    void slideInAndShow();

    std::shared_ptr<ui::View> contentView_;
    bool forceHidden_ = false;
    std::shared_ptr<KNChatNotifyLabel> chatNotifyLabel_;
    bool statusBarChanges_ = false;
    base::ObserverToken background_;
    base::ObserverToken terminate_;
    base::ObserverToken statusBar_;
};
