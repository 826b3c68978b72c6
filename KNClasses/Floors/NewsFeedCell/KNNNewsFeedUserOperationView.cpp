/*
 * Builds and restyles the buttons at the foot of a feed cell and passes their taps to a weakly
 * held delegate. The factories set the frame before they build, because the share and comment
 * positions are computed from the row's width. Share and comment taps go straight to the delegate.
 * A like tap changes only the look and starts an animation; the report follows from
 * animationDidStop, which reads the like flag as it was before the tap. A cell that wants to keep
 * a row asks serves first and then calls reuse.
 */
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedUserOperationView.h"

#include "KNClasses/Floors/NewsFeedModel/Parts/KNCommentToolBarAnimation.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/WeakCallback.h"

namespace {

// This one key looks up both the font of the button titles and their normal colour.
constexpr std::string_view kOperationLabelKey = "_newsFeed_Comment_Like_Label_Font";
constexpr std::string_view kOperationLikedColourKey = "_newsFeed_User_Operation_Button_Like_Color";

gfx::Rect rowFrame(const gfx::Rect& strip) {
    // A strip at y 100 with height 25 becomes a row at y 91 with height 43, which is the button
    // height.
    return {strip.x(), strip.y() - 9, strip.width(), strip.height() + 18};
}

} // namespace

std::shared_ptr<KNNNewsFeedUserOperationView>
KNNNewsFeedUserOperationView::create(const gfx::Rect& frame, int32_t isPraised,
                                     const std::shared_ptr<KNNNewsFeedUserOperationDelegate>& delegate) {
    auto row = std::make_shared<KNNNewsFeedUserOperationView>();
    row->setFrame(rowFrame(frame));
    row->delegate_ = delegate;
    // The flag must be set before buildPraise, which draws the like button from it.
    row->isPraised_ = isPraised;
    row->buildPraise();
    row->buildShare();
    row->buildComment();
    return row;
}

std::shared_ptr<KNNNewsFeedUserOperationView> KNNNewsFeedUserOperationView::withoutLike(
    const gfx::Rect& frame, const std::shared_ptr<KNNNewsFeedUserOperationDelegate>& delegate, bool noShare) {
    auto row = std::make_shared<KNNNewsFeedUserOperationView>();
    row->setFrame(rowFrame(frame));
    row->delegate_ = delegate;
    // With noShare the share button is never made and its pointer stays null; the methods that
    // touch it test for that.
    if (!noShare) {
        row->buildShare();
    }
    row->buildComment();
    return row;
}

std::shared_ptr<KNNBigHotAreaButton> KNNNewsFeedUserOperationView::makeButton(double x) {
    auto button = std::make_shared<KNNBigHotAreaButton>(gfx::Rect(x, 0, kButtonWidth, kButtonHeight));
    auto manager = KCResManager::sharedInstance();
    button->setBackgroundImage(manager->imageForKey("user_operation_button_bg"), ui::ControlStateNormal);
    button->setBackgroundImage(manager->imageForKey("user_operation_button_bg_hl"), ui::ControlStateHighlighted);
    // A skin without this font leaves the button's own font in place.
    if (const auto font = manager->fontForKey(kOperationLabelKey)) {
        button->titleLabel()->setFont(*font);
    }
    addSubview(button);
    return button;
}

// Shared by the builders and changeSkin, so it may run again on a button that is already in place;
// it sets properties and adds nothing.
void KNNNewsFeedUserOperationView::styleSideButton(KNNBigHotAreaButton& button, std::string_view icon,
                                                   std::string_view title) {
    auto manager = KCResManager::sharedInstance();
    button.setImage(manager->imageForKey(icon), ui::ControlStateNormal);
    button.setTitle(std::string(title), ui::ControlStateNormal);
    button.setTitleColor(manager->colorForKey(kOperationLabelKey), ui::ControlStateNormal);
    button.setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
    button.setTitleEdgeInsets({0, 10, 0, 0});
    button.setImageEdgeInsets({0, -5, 0, 0});
}

double KNNNewsFeedUserOperationView::commentX() const {
    // The button reaches 9 points past the right edge: in a row 320 wide it starts at 251 and ends
    // at 329.
    return bounds().width() - kButtonWidth + 9;
}

double KNNNewsFeedUserOperationView::shareX() const {
    // This is 68 points left of the comment button: 183 in a row 320 wide. The two frames overlap
    // by 10 points.
    return bounds().width() - 60 - 8 - kButtonWidth + 9;
}

void KNNNewsFeedUserOperationView::buildComment() {
    commentButton_ = makeButton(commentX());
    styleSideButton(*commentButton_, "user_operation_comment_icon", "评论");
    // The callback holds the row weakly, so the button does not keep its own row alive. A tap
    // after the delegate is gone does nothing.
    commentButton_->addTarget(this, ui::ControlEventTouchUpInside,
                              base::bindWeak(this, [](KNNNewsFeedUserOperationView& row, ui::Control&) {
                                  if (auto delegate = row.delegate_.lock()) {
                                      delegate->commentButtonAction();
                                  }
                              }));
}

void KNNNewsFeedUserOperationView::buildShare() {
    shareButton_ = makeButton(shareX());
    styleSideButton(*shareButton_, "user_operation_share_icon", "分享");
    shareButton_->addTarget(this, ui::ControlEventTouchUpInside,
                            base::bindWeak(this, [](KNNNewsFeedUserOperationView& row, ui::Control&) {
                                if (auto delegate = row.delegate_.lock()) {
                                    delegate->shareButtonClickAction();
                                }
                            }));
}

void KNNNewsFeedUserOperationView::buildPraise() {
    // Mirrors the comment button: it starts 9 points outside the left edge.
    praiseButton_ = makeButton(-9);
    praiseButton_->setTitle("赞", ui::ControlStateNormal);
    praiseButton_->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    praiseButton_->setImageEdgeInsets({0, 22, 0, 0});
    praiseButton_->setTitleEdgeInsets({0, 29, 0, 0});
    resetPraiseButton(isPraised_ != 0);
    praiseButton_->addTarget(
        this, ui::ControlEventTouchUpInside,
        base::bindWeak(this, [](KNNNewsFeedUserOperationView& row, ui::Control&) { row.praiseAction(); }));
}

// Changes the look only and leaves isPraised_ alone; praiseAction depends on this. Does nothing in
// a row built without a like button.
void KNNNewsFeedUserOperationView::resetPraiseButton(bool liked) {
    if (!praiseButton_) {
        return;
    }
    auto manager = KCResManager::sharedInstance();
    const auto icon = manager->imageForKey(liked ? "user_operation_praised_icon" : "user_operation_praise_icon");
    const auto colour = manager->colorForKey(liked ? kOperationLikedColourKey : kOperationLabelKey);
    // Both states get the same icon and colour, so pressing the button does not flash the opposite
    // look.
    for (const unsigned state : {unsigned(ui::ControlStateNormal), unsigned(ui::ControlStateHighlighted)}) {
        praiseButton_->setImage(icon, state);
        praiseButton_->setTitleColor(colour, state);
    }
}

// Moves the row only. The buttons keep the positions worked out from the earlier width; reuse is
// the call that places them again.
void KNNNewsFeedUserOperationView::resetWithFrame(const gfx::Rect& frame) {
    setFrame(rowFrame(frame));
}

void KNNNewsFeedUserOperationView::resetWithFrame(const gfx::Rect& frame, int32_t isPraised) {
    setFrame(rowFrame(frame));
    isPraised_ = isPraised;
    resetPraiseButton(isPraised != 0);
}

// A tapped row is refused because its like button has lost its target. The comment button is
// required in either form, since both factories build it; a hidden button still counts as present.
bool KNNNewsFeedUserOperationView::serves(bool withLike, bool noShare) const {
    return !tapped_ && bool(praiseButton_) == withLike && bool(shareButton_) == !noShare && commentButton_;
}

void KNNNewsFeedUserOperationView::reuse(const gfx::Rect& frame, int32_t isPraised,
                                         const std::shared_ptr<KNNNewsFeedUserOperationDelegate>& delegate) {
    // The new frame must be set before the loop, because commentX and shareX read the row's width.
    setFrame(rowFrame(frame));
    delegate_ = delegate;
    for (const auto& [button, x] : {std::pair{commentButton_, commentX()}, std::pair{shareButton_, shareX()}}) {
        if (button) {
            button->setFrame({x, 0, kButtonWidth, kButtonHeight});
            // Undoes setCommentButtonHidden and setShareButtonHidden, while the frame above undoes
            // a moved share button.
            button->setHidden(false);
        }
    }
    if (praiseButton_) {
        isPraised_ = isPraised;
        resetPraiseButton(isPraised != 0);
    }
}

// Repaints without storing the value: the flag that a later tap goes by stays as it was.
void KNNNewsFeedUserOperationView::refreshLikeButton(int32_t isPraised) {
    resetPraiseButton(isPraised != 0);
}

void KNNNewsFeedUserOperationView::changeSkin() {
    if (commentButton_) {
        styleSideButton(*commentButton_, "user_operation_comment_icon", "评论");
    }
    if (shareButton_) {
        styleSideButton(*shareButton_, "user_operation_share_icon", "分享");
    }
    resetPraiseButton(isPraised_ != 0);
}

void KNNNewsFeedUserOperationView::setHighlighted(bool highlighted) {
    (void)highlighted;
    // The requested state is ignored and the buttons are always set to unlit.
    for (const auto& button : {praiseButton_, shareButton_, commentButton_}) {
        if (button) {
            button->setHighlighted(false);
        }
    }
}

void KNNNewsFeedUserOperationView::setCommentButtonHidden() {
    if (!commentButton_) {
        return;
    }
    // The share button takes over the comment button's place at the right, so that no gap is left
    // there.
    if (shareButton_) {
        shareButton_->setFrame(commentButton_->frame());
    }
    commentButton_->setHidden(true);
}

// Unlike hiding the comment button, this moves nothing: the share button's place stays empty.
void KNNNewsFeedUserOperationView::setShareButtonHidden() {
    if (shareButton_) {
        shareButton_->setHidden(true);
    }
}

void KNNNewsFeedUserOperationView::setShareButtonFrame(const gfx::Rect& frame) {
    if (shareButton_) {
        shareButton_->setFrame(frame);
    }
}

void KNNNewsFeedUserOperationView::praiseAction() {
    if (!praiseButton_) {
        return;
    }
    // Shows the opposite of the stored flag, which itself stays unchanged until the animation
    // ends. With the flag at 0 the button looks liked at once, and animationDidStop still sees 0
    // and asks for a like.
    resetPraiseButton(isPraised_ == 0);
    // One like tap per row: the list reloads and the cell builds a new row.
    praiseButton_->removeTarget(this);
    // From here on serves returns false, so a reused cell does not take this row for its next
    // item.
    tapped_ = true;
    auto animation = KNCommentToolBarAnimation::animationForLikeIcon();
    // shared_from_this needs a row owned by a shared_ptr, as both factories make it; the cast
    // gives the animation the row's delegate side under the same ownership.
    animation->setDelegate(std::dynamic_pointer_cast<ui::AnimationDelegate>(shared_from_this()));
    praiseButton_->imageView()->layer()->addAnimation(animation, std::string(kLikeAnimationKey));
}

// The finished flag is not looked at, so an interrupted animation reports the tap too. If the
// delegate is gone by then, the tap is dropped.
void KNNNewsFeedUserOperationView::animationDidStop(const ui::Animation& animation, bool finished) {
    (void)animation;
    (void)finished;
    if (auto delegate = delegate_.lock()) {
        if (isPraised_ != 0) {
            delegate->praiseButtonCancelPraiseAction();
        } else {
            delegate->praiseButtonPraiseAction();
        }
    }
}
