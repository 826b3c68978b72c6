#pragma once
// The row of like, share and comment buttons at the foot of a feed cell. It draws the like flag it was made
// with; a like tap swaps the look at once, bounces the icon and, when the bounce ends, asks the delegate to
// like or to withdraw the like. The row serves one like tap: the list reloads and the cell builds a new row. A
// reused cell keeps a row that took no tap and has the buttons its new item needs.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedModel/Parts/KNNBigHotAreaButton.h"

#include "platform/ui/Animation.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>

class KNNNewsFeedUserOperationDelegate {
public:
    virtual ~KNNNewsFeedUserOperationDelegate() = default;
    virtual void praiseButtonPraiseAction() {}
    virtual void praiseButtonCancelPraiseAction() {}
    virtual void shareButtonClickAction() {}
    virtual void commentButtonAction() {}
};

class KNNNewsFeedUserOperationView : public ui::View, public ui::AnimationDelegate {
public:
    static constexpr double kButtonWidth = 78;
    static constexpr double kButtonHeight = 43;
    static constexpr std::string_view kLikeAnimationKey = "likeAnimation";

    // Like, share and comment.
    static std::shared_ptr<KNNNewsFeedUserOperationView>
    create(const gfx::Rect& frame, int32_t isPraised,
           const std::shared_ptr<KNNNewsFeedUserOperationDelegate>& delegate);
    // Comment alone (noShare) or comment and share; no like button.
    static std::shared_ptr<KNNNewsFeedUserOperationView>
    withoutLike(const gfx::Rect& frame, const std::shared_ptr<KNNNewsFeedUserOperationDelegate>& delegate,
                bool noShare);
    KNNNewsFeedUserOperationView() = default;

    // The strip a cell reserves, widened by 9 above and below.
    void resetWithFrame(const gfx::Rect& frame);
    void resetWithFrame(const gfx::Rect& frame, int32_t isPraised);
    // Whether the row has exactly these buttons and took no like tap.
    bool serves(bool withLike, bool noShare) const;
    // The row as built for an item: the frame, the like flag (with a like button), every button shown in its
    // place; what the last item hid or moved comes back.
    void reuse(const gfx::Rect& frame, int32_t isPraised,
               const std::shared_ptr<KNNNewsFeedUserOperationDelegate>& delegate);
    void refreshLikeButton(int32_t isPraised);
    void changeSkin();
    // A highlighted cell never lights the row's buttons.
    void setHighlighted(bool highlighted);
    void setCommentButtonHidden();
    void setShareButtonHidden();
    void setShareButtonFrame(const gfx::Rect& frame);

    void praiseAction();
    void animationDidStop(const ui::Animation& animation, bool finished) override;

    int32_t isPraised() const { return isPraised_; }
    const std::shared_ptr<KNNBigHotAreaButton>& praiseButton() const { return praiseButton_; }
    const std::shared_ptr<KNNBigHotAreaButton>& shareButton() const { return shareButton_; }
    const std::shared_ptr<KNNBigHotAreaButton>& commentButton() const { return commentButton_; }

private:
    std::shared_ptr<KNNBigHotAreaButton> makeButton(double x);
    double commentX() const;
    double shareX() const;
    void resetPraiseButton(bool liked);
    void styleSideButton(KNNBigHotAreaButton& button, std::string_view icon, std::string_view title);
    void buildComment();
    void buildShare();
    void buildPraise();

    std::shared_ptr<KNNBigHotAreaButton> shareButton_;
    std::shared_ptr<KNNBigHotAreaButton> commentButton_;
    int32_t isPraised_ = 0;
    std::weak_ptr<KNNNewsFeedUserOperationDelegate> delegate_;
    std::shared_ptr<KNNBigHotAreaButton> praiseButton_;
    bool tapped_ = false; // the like tap was taken
};
