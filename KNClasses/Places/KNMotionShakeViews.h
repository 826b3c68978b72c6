#pragma once
// The views of shaking, face to face: the intro with its swinging phone, the member's own card, the card of the
// person found with its add button or, for a friend, its bar of special focus, chat and home, and the overlay
// that searches, finds nobody or times out. They hold nothing of the exchange: the screen fills, moves and fades
// them and hears the card's buttons.
//
// Main thread only.

#include "KNClasses/Floors/Heads/KVUICover.h"
#include "KNClasses/Places/KNMotionShakeManager.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

#include <memory>

class KNMotionShakePreView : public ui::View {
public:
    static std::shared_ptr<KNMotionShakePreView> create(const gfx::Rect& frame);
    const std::shared_ptr<ui::ImageView>& shakeImageView() const { return shakeImageView_; }
    const std::shared_ptr<ui::Label>& promptLabel() const { return promptLabel_; }
    void startShake();

private:
    using ui::View::View;
    std::shared_ptr<ui::ImageView> shakeImageView_;
    std::shared_ptr<ui::Label> promptLabel_;
    std::shared_ptr<ui::Label> promptDetailLabel_;
};

// What both cards share: the card picture, the cover under its mask, the name block and the head.
class KNMotionShakeCardBase : public ui::View {
public:
    const std::shared_ptr<KVUICover>& coverView() const { return coverView_; }
    const std::shared_ptr<ui::View>& detailView() const { return detailView_; }
    const std::shared_ptr<ui::ImageView>& cardView() const { return cardView_; }
    // The name, then the second line when there is one.
    std::shared_ptr<ui::Label> nameLabelOfCard() const;
    std::shared_ptr<ui::Label> detailLineOfCard() const;

protected:
    using ui::View::View;
    // Card, mask and cover; the card is added to the view.
    void buildCard(bool takesTouches);
    void buildDetail(const std::string& name, const std::string& second, double nameTop);
    void buildHead(const std::string& url, gfx::Point headAt);

    std::shared_ptr<ui::ImageView> cardView_;
    std::shared_ptr<ui::View> maskView_;
    std::shared_ptr<KVUICover> coverView_;
    std::shared_ptr<ui::View> detailView_;
    std::shared_ptr<ui::ImageView> headImageView_;
};

class KNMotionShakeProfileView : public KNMotionShakeCardBase {
public:
    static std::shared_ptr<KNMotionShakeProfileView> create(const gfx::Rect& frame);
    void setData(const KNMotionShakeData& data);
    const std::shared_ptr<ui::Label>& promptLabel() const { return promptLabel_; }
    const std::shared_ptr<ui::Label>& promptDetailLabel() const { return promptDetailLabel_; }

private:
    using KNMotionShakeCardBase::KNMotionShakeCardBase;
    std::shared_ptr<ui::Label> promptLabel_;
    std::shared_ptr<ui::Label> promptDetailLabel_;
};

class KNMotionShakeTargetViewDelegate {
public:
    enum Action { AddFriend = 0, Focus = 1, Chat = 2, Home = 3 };
    virtual ~KNMotionShakeTargetViewDelegate() = default;
    virtual void processAction(int action) { (void)action; }
};

class KNMotionShakeTargetView : public KNMotionShakeCardBase {
public:
    static constexpr int kFocusTag = 10;
    static constexpr int kChatTag = 11;
    static constexpr int kHomeTag = 12;
    static constexpr int kIconTag = 100;
    static constexpr int kLabelTag = 101;

    static std::shared_ptr<KNMotionShakeTargetView> create(const gfx::Rect& frame);
    void setData(const KNMotionShakeData& data);
    void setDelegate(std::weak_ptr<KNMotionShakeTargetViewDelegate> delegate) { delegate_ = std::move(delegate); }
    void changeFocusButtonText(bool focus);

    const std::shared_ptr<ui::Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<ui::View>& shakeView() const { return shakeView_; }
    const std::shared_ptr<ui::Button>& addFriendButton() const { return addFriendButton_; }
    const std::shared_ptr<ui::View>& processView() const { return processView_; }
    const std::shared_ptr<ui::View>& friendStrip() const { return strip_; }
    bool isFocus() const { return isFocus_; }
    // The label of a button of the action bar.
    std::shared_ptr<ui::Label> processLabel(int tag) const;
    void processButtonUp(int tag);

private:
    using KNMotionShakeCardBase::KNMotionShakeCardBase;
    void createShakeView();
    void createAddFriendButton();
    void createProcessView(int64_t uid);
    void report(int action);

    std::shared_ptr<ui::Label> nameLabel_;
    std::shared_ptr<ui::View> shakeView_;
    std::shared_ptr<ui::Button> addFriendButton_;
    std::shared_ptr<ui::View> processView_;
    std::shared_ptr<ui::View> strip_;
    std::weak_ptr<KNMotionShakeTargetViewDelegate> delegate_;
    bool isFocus_ = false;
};

class KNMotionShakeLookingView : public ui::View {
public:
    enum Status { Looking = 0, NoneFound = 1, TimedOut = 2 };
    static constexpr double kFadeDuration = 1.0;

    static std::shared_ptr<KNMotionShakeLookingView> create(const gfx::Rect& frame);
    // Fades the current status out and the new one in; nothing for the status shown.
    void changeStatus(int status);
    int type() const { return type_; }
    const std::shared_ptr<ui::View>& statusView() const { return statusView_; }
    // The status view's text.
    std::string statusText() const;

private:
    using ui::View::View;
    std::shared_ptr<ui::View> makeStatusView(int status);
    std::shared_ptr<ui::View> createLookingView();
    std::shared_ptr<ui::View> createEmptyView(std::string_view image, std::string_view text);

    int type_ = Looking;
    std::shared_ptr<ui::View> statusView_;
};
