#pragma once
// The 44-point bar under the conversation's navigation bar that offers one suggestion at a time (turn off
// notifications in a busy group, upload a group head, invite friends, share the group's QR code); a tap on it
// acts on the suggestion, its close button hides it. The conversation screen is its delegate and chooses the
// tip with messageTipType.
//
// Main thread.

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

class KSChatMucDialogueTopHintView;

class KSChatMucDialogueTopHintViewDelegate {
public:
    virtual ~KSChatMucDialogueTopHintViewDelegate() = default;
    virtual void topHintViewCloseButtonTouchUp(KSChatMucDialogueTopHintView& view) = 0;
    virtual void topHintViewTapped(KSChatMucDialogueTopHintView& view) = 0;
};

class KSChatMucDialogueTopHintView : public ui::View, public ui::GestureRecognizerDelegate {
public:
    enum Tip : int { kTipNone = 0, kTipPushOff = 1, kTipGroupHead = 2, kTipInvite = 3, kTipShareQRCode = 4 };
    static constexpr double kHeight = 44;

    // The choice of tip: location-group tips first, then the busy-group tip.
    struct Situation {
        bool hasGroupItem = false;
        int roomType = 0;
        bool isAdministrator = false;
        bool isDefaultGroupHeadImage = false;
        size_t memberCount = 0;
        std::string roomId;
        bool isGroupChat = false;
        bool hasSession = false;
        bool pushOn = false;
        int64_t unreadCount = 0;
    };
    // The tip to show; tips 3 and 4 are offered once per group, so choosing one marks it shown.
    static int messageTipType(const Situation& situation);
    // Whether a group's head picture is still the default one.
    static bool isDefaultGroupHeadImage(const std::string& headUrl, bool hasShownImageHeadTip);
    static constexpr std::string_view kDefaultGroupHeadUrl = "http://img.kelvor.test/lbsgroup/default_head.png";

    static std::shared_ptr<KSChatMucDialogueTopHintView> create(const gfx::Rect& frame);
    explicit KSChatMucDialogueTopHintView(const gfx::Rect& frame);
    ~KSChatMucDialogueTopHintView() override;

    int messageTip() const { return messageTip_; }
    void setMessageTip(int tip);
    const std::string& hintText() const { return hintText_; }
    void setHintText(std::string text);
    void changeSkin();
    const std::weak_ptr<KSChatMucDialogueTopHintViewDelegate>& delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<KSChatMucDialogueTopHintViewDelegate> delegate) { delegate_ = std::move(delegate); }

    const ui::ImageViewPtr& iconView() const { return iconView_; }
    const ui::ButtonPtr& closeButton() const { return closeButton_; }
    const ui::LabelPtr& textLabel() const { return textLabel_; }

    bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;

private:
    void build();

    ui::ImageViewPtr iconView_;
    ui::ButtonPtr closeButton_;
    ui::LabelPtr textLabel_;
    ui::ImageViewPtr bgImageView_;
    std::string hintText_;
    std::weak_ptr<KSChatMucDialogueTopHintViewDelegate> delegate_;
    int messageTip_ = kTipNone;
    std::shared_ptr<ui::GestureRecognizer> tap_;
};
