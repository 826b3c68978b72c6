#pragma once
// The like, comment and share bar under a feed of the style-driven engine. It takes the rectangle its owner
// reserves and reaches 9 points above and below it; the buttons draw 60 x 25 and take touches over 78 x 43.
// A like tap shows the other state at once, plays the bounce and then tells the delegate like or take back,
// by the state before the tap; further like taps do nothing until the owner rebinds or restyles the bar.
// The bar never sends a request itself.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedModel/Parts/KNNBigHotAreaButton.h"

#include "platform/ui/View.h"

#include <memory>

class MGUserOperationDelegate {
public:
    virtual ~MGUserOperationDelegate() = default;
    virtual void shareButtonClickAction() {}
    virtual void commentButtonAction() {}
    virtual void likeButtonLikeAction() {}
    virtual void likeButtonCancelLikeAction() {}
};

class MGUserOperationView : public ui::View {
public:
    static constexpr double kButtonWidth = 78;
    static constexpr double kButtonHeight = 43;
    static constexpr double kReach = 9;
    static constexpr std::string_view kLikeAnimationKey = "likeAnimation";

    // initWithFrame:isLiked:delegate: all three buttons.
    static std::shared_ptr<MGUserOperationView> create(const gfx::Rect& frame, bool isLiked,
                                                       std::weak_ptr<MGUserOperationDelegate> delegate);
    // initWithFrame:delegate:noShare: comment (and share unless noShare), no like button.
    static std::shared_ptr<MGUserOperationView>
    createWithoutLike(const gfx::Rect& frame, std::weak_ptr<MGUserOperationDelegate> delegate, bool noShare);
    explicit MGUserOperationView(const gfx::Rect& frame);

    void reuseWithFrame(const gfx::Rect& frame, bool isLiked, std::weak_ptr<MGUserOperationDelegate> delegate);
    void reuseWithFrame(const gfx::Rect& frame, bool noShare, std::weak_ptr<MGUserOperationDelegate> delegate,
                        bool withoutLike);
    // Takes the highlight off every button, whatever it is asked.
    void setHighlighted(bool highlighted);
    void changeSkin();

    void likeAction();
    void commentAction();
    void shareAction();

    const std::shared_ptr<KNNBigHotAreaButton>& likeButton() const { return likeButton_; }
    const std::shared_ptr<KNNBigHotAreaButton>& commentButton() const { return commentButton_; }
    const std::shared_ptr<KNNBigHotAreaButton>& shareButton() const { return shareButton_; }
    bool isLiked() const { return isLiked_; }
    void setIsLiked(bool liked) { isLiked_ = liked; }
    void setDelegate(std::weak_ptr<MGUserOperationDelegate> delegate) { delegate_ = std::move(delegate); }

private:
    static gfx::Rect barFrame(const gfx::Rect& reserved);
    void initAllViews();
    void initCommentViewOnly();
    void initCommentAndShareViews();
    std::shared_ptr<KNNBigHotAreaButton> makeButton(double x);
    void styleButton(KNNBigHotAreaButton& button, const char* title, const char* icon, std::string_view colorKey);
    void setLikeButtonAttributes();
    void resetLikeButton(bool liked);
    void likeAnimationDidStop();

    std::shared_ptr<KNNBigHotAreaButton> shareButton_;
    std::shared_ptr<KNNBigHotAreaButton> commentButton_;
    std::shared_ptr<KNNBigHotAreaButton> likeButton_;
    std::weak_ptr<MGUserOperationDelegate> delegate_;
    bool isLiked_ = false;
};
