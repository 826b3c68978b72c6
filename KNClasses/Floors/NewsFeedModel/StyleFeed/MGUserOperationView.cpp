/*
 * Builds and restyles a row of like, comment and share buttons and passes their taps to a weakly
 * held delegate. The two factories decide which buttons exist; one that was not made stays null
 * for the life of the bar, so the shared paths test the pointers. Comment and share taps go
 * straight to the delegate, while a like tap first shows the opposite look and runs an animation.
 * isLiked_ decides the like icon, its colour and which delegate call is sent; a tap does not
 * change it, so the owner has to store the new state.
 */
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGUserOperationView.h"

#include "KNClasses/Floors/NewsFeedModel/Parts/KNCommentToolBarAnimation.h"

#include "core/Skin/KCResManager.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/KeyframeAnimation.h"

namespace {
// Serves twice in styleButton: as the key of the title font, and, passed in as colorKey, as the
// title colour of a button that is not in the liked state.
constexpr std::string_view kLabelKey = "_newsFeed_Comment_Like_Label_Font";
constexpr std::string_view kLikedColorKey = "_newsFeed_User_Operation_Button_Like_Color";
} // namespace

// isLiked_ has to be set before initAllViews, because the like button takes its icon and colour
// from it while it is built.
std::shared_ptr<MGUserOperationView> MGUserOperationView::create(const gfx::Rect& frame, bool isLiked,
                                                                 std::weak_ptr<MGUserOperationDelegate> delegate) {
    auto view = std::make_shared<MGUserOperationView>(barFrame(frame));
    view->isLiked_ = isLiked;
    view->delegate_ = std::move(delegate);
    view->initAllViews();
    return view;
}

std::shared_ptr<MGUserOperationView>
MGUserOperationView::createWithoutLike(const gfx::Rect& frame, std::weak_ptr<MGUserOperationDelegate> delegate,
                                       bool noShare) {
    auto view = std::make_shared<MGUserOperationView>(barFrame(frame));
    view->delegate_ = std::move(delegate);
    // The reuse calls only show or hide buttons that exist, so a bar made with noShare cannot gain
    // a share button later.
    noShare ? view->initCommentViewOnly() : view->initCommentAndShareViews();
    return view;
}

MGUserOperationView::MGUserOperationView(const gfx::Rect& frame) : ui::View(frame) {}

// Grows the rectangle by kReach at the top and the bottom: a reserved (10, 100, 300, 25) becomes
// (10, 91, 300, 43), which is exactly kButtonHeight.
gfx::Rect MGUserOperationView::barFrame(const gfx::Rect& reserved) {
    return {reserved.x(), reserved.y() - kReach, reserved.width(), reserved.height() + 2 * kReach};
}

// y is 0 because barFrame has already moved the bar up by kReach; x is the edge of the touch area,
// 9 points left of the drawn button.
std::shared_ptr<KNNBigHotAreaButton> MGUserOperationView::makeButton(double x) {
    auto button = std::make_shared<KNNBigHotAreaButton>(gfx::Rect(x, 0, kButtonWidth, kButtonHeight));
    addSubview(button);
    return button;
}

void MGUserOperationView::initAllViews() {
    likeButton_ = makeButton(-kReach);
    setLikeButtonAttributes();
    initCommentAndShareViews();
}

void MGUserOperationView::initCommentViewOnly() {
    // In a bar 300 wide x is 300 - 78 + 9 = 231, so the drawn 60 points run from 240 to 300, flush
    // with the right edge.
    commentButton_ = makeButton(bounds().width() - kButtonWidth + kReach);
    styleButton(*commentButton_, "评论", "user_operation_comment_icon", kLabelKey);
    commentButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { commentAction(); });
}

void MGUserOperationView::initCommentAndShareViews() {
    initCommentViewOnly();
    // One drawn button (60) and a gap of 8 further left than comment: at width 300 x is 163 and
    // the drawing runs from 172 to 232.
    shareButton_ = makeButton(bounds().width() - 60 - 8 - kButtonWidth + kReach);
    styleButton(*shareButton_, "分享", "user_operation_share_icon", kLabelKey);
    shareButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { shareAction(); });
}

// Sets the whole look from the current skin but no tap handler and no hidden flag, so it can be
// run again on a live button.
void MGUserOperationView::styleButton(KNNBigHotAreaButton& button, const char* title, const char* icon,
                                      std::string_view colorKey) {
    const auto skin = KCResManager::sharedInstance();
    button.setBackgroundImage(skin->imageForKey("user_operation_button_bg"));
    button.setBackgroundImage(skin->imageForKey("user_operation_button_bg_hl"), ui::ControlStateHighlighted);
    // Without a font in the skin the button keeps the one it has.
    if (const auto font = skin->fontForKey(kLabelKey)) {
        button.titleLabel()->setFont(*font);
    }
    button.setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Center);
    button.setImageEdgeInsets({0, -5, 0, 0});
    button.setTitleEdgeInsets({0, 10, 0, 0});
    button.setTitle(std::string(title));
    button.setImage(skin->imageForKey(icon));
    button.setTitleColor(skin->colorForKey(colorKey));
}

// Takes the state to show as a parameter instead of reading isLiked_, which lets likeAction
// preview the opposite state without storing it.
void MGUserOperationView::resetLikeButton(bool liked) {
    if (!likeButton_) {
        return;
    }
    styleButton(*likeButton_, "赞", liked ? "user_operation_praised_icon" : "user_operation_praise_icon",
                liked ? kLikedColorKey : kLabelKey);
}

void MGUserOperationView::setLikeButtonAttributes() {
    if (!likeButton_) {
        return;
    }
    resetLikeButton(isLiked_);
    // Removing first keeps a single like handler on the button however often the bar is rebound or
    // restyled.
    likeButton_->removeTarget(this);
    likeButton_->addTarget(this, ui::ControlEventTouchUpInside, [this](ui::Control&) { likeAction(); });
}

void MGUserOperationView::reuseWithFrame(const gfx::Rect& frame, bool isLiked,
                                         std::weak_ptr<MGUserOperationDelegate> delegate) {
    // Button positions were worked out from the width at creation and are not recomputed here, so
    // the new frame should have the same width.
    setFrame(barFrame(frame));
    isLiked_ = isLiked;
    delegate_ = std::move(delegate);
    if (likeButton_) {
        likeButton_->setHidden(false);
        setLikeButtonAttributes();
    }
    if (shareButton_) {
        shareButton_->setHidden(false);
    }
}

// Rebinds without a like state: isLiked_ and the like button's look and handler stay as they are.
void MGUserOperationView::reuseWithFrame(const gfx::Rect& frame, bool noShare,
                                         std::weak_ptr<MGUserOperationDelegate> delegate, bool withoutLike) {
    setFrame(barFrame(frame));
    delegate_ = std::move(delegate);
    if (likeButton_ && withoutLike) {
        likeButton_->setHidden(true);
    }
    if (shareButton_) {
        shareButton_->setHidden(noShare);
    }
}

void MGUserOperationView::setHighlighted(bool) {
    for (const auto& button : {likeButton_, commentButton_, shareButton_}) {
        if (button) {
            button->setHighlighted(false);
        }
    }
}

void MGUserOperationView::changeSkin() {
    if (commentButton_) {
        styleButton(*commentButton_, "评论", "user_operation_comment_icon", kLabelKey);
    }
    if (shareButton_) {
        styleButton(*shareButton_, "分享", "user_operation_share_icon", kLabelKey);
    }
    setLikeButtonAttributes();
}

// Needs a bar that has a like button. With isLiked_ false the liked icon appears at once, and
// likeAnimationDidStop, still reading false, sends likeButtonLikeAction.
void MGUserOperationView::likeAction() {
    resetLikeButton(!isLiked_);
    // One answer per binding: taps during and after the bounce wait for the owner.
    likeButton_->removeTarget(this);
    auto bounce = KNCommentToolBarAnimation::animationForLikeIcon();
    // The callback gets a weak pointer so that a running animation does not keep the bar alive;
    // shared_from_this needs the bar to be owned by a shared_ptr, as both factories ensure.
    const std::weak_ptr<MGUserOperationView> weak = std::static_pointer_cast<MGUserOperationView>(shared_from_this());
    bounce->setDidStop(base::bindWeak(weak, [](MGUserOperationView& self, bool) { self.likeAnimationDidStop(); }));
    likeButton_->imageView()->layer()->addAnimation(bounce, std::string(kLikeAnimationKey));
}

void MGUserOperationView::likeAnimationDidStop() {
    const auto delegate = delegate_.lock();
    if (!delegate) {
        return;
    }
    if (isLiked_) {
        delegate->likeButtonCancelLikeAction();
    } else {
        delegate->likeButtonLikeAction();
    }
}

void MGUserOperationView::commentAction() {
    if (const auto delegate = delegate_.lock()) {
        delegate->commentButtonAction();
    }
}

void MGUserOperationView::shareAction() {
    if (const auto delegate = delegate_.lock()) {
        delegate->shareButtonClickAction();
    }
}
