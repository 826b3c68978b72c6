// The comment bar's place: collapsed above its host's bottom (or below it), over the keyboard while the member
// writes, and swapped with the like and comment tool bar.
#include "KNClasses/Floors/Publisher/KNMiniPublisherView.h"

#include "KNClasses/Floors/Publisher/KNMiniPublisherTarget.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/UIViewKNNavigation.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Keyboard.h"

#include <algorithm>

// --- Keyboard

namespace {

// Compared by class name at run time, here and in hostIsPhotoViewer, so renaming the screen's
// class has to be carried over to this string.
constexpr std::string_view kMiniPublisherPhotoViewer = "KNPhotoViewController";

// The screens whose bar stays where it is when the member leaves it without having written.
constexpr std::string_view kMiniPublisherBottomStateScreens[] = {
    kMiniPublisherPhotoViewer, "KNAlbumWaterViewController", "KNNBlogViewController", "KNNCommentListController"};

} // namespace

// The strip lies over the input row, so while it is wanted and built the height is one row, even
// with the bottom bar open; the host's class, not isBlackStyle_, then picks the row height.
// Without the strip, the style picks the row and the open bottom bar is added.
double KNMiniPublisherView::visibleHeight() const {
    if (needShowToolBar_ && commentToolBar_) {
        return hostIsPhotoViewer() ? kBlackRowHeight : kRowHeight;
    }
    return (isBlackStyle_ ? kBlackRowHeight : kRowHeight) + (isMiniPublishShow_ ? kBottomBarHeight : 0);
}

// The screen is looked up from the view itself; parentControl_ stands in when that lookup gives
// nothing. The answer decides in pullViewDown and sendPullDown whether a bar without writing may
// stay where it is.
bool KNMiniPublisherView::supportBottomState() const {
    std::shared_ptr<ui::ViewController> screen = UIViewKNNavigation::viewController(*this);
    if (!screen) {
        screen = parentControl_.lock();
    }
    return std::any_of(std::begin(kMiniPublisherBottomStateScreens), std::end(kMiniPublisherBottomStateScreens),
                       [&](std::string_view name) { return KNControllerFactory::isKindOfClass(screen.get(), name); });
}

bool KNMiniPublisherView::hostIsPhotoViewer() const {
    std::shared_ptr<ui::ViewController> screen = UIViewKNNavigation::viewController(*this);
    if (!screen) {
        screen = parentControl_.lock();
    }
    return KNControllerFactory::isKindOfClass(screen.get(), kMiniPublisherPhotoViewer);
}

// In the host's own coordinates, as the frames set here are. A missing host or one not laid out
// yet has no height to use, so the screen's height less 20 takes its place: 568 gives 548.
double KNMiniPublisherView::hostBottom() const {
    const auto parent = superview();
    return parent && parent->bounds().height() > 0 ? parent->bounds().height() : gfx::Screen::size().height - 20;
}

// The frame's height also covers the panel and the bottom bar, which are taken off unless in
// sight. With a frame of 300, a panel of 216 and a bottom bar of 40, the result is 84 with the
// bottom bar and 44 without. A tool bar in use counts the bottom bar out. Voice input asks
// bottomBarShownByDefault, because its bottom bar does not depend on the bar being pulled up.
double KNMiniPublisherView::showVisibleHeight(bool toolBarVisible) const {
    const bool toolBarInUse = commentToolBar_ && needShowToolBar_ && toolBarVisible;
    const bool bottomBarShown = currentInputType_ == kVoice ? bottomBarShownByDefault() : isMiniPublishShow_;
    return frame().height() - kPanelHeight - (bottomBarShown && !toolBarInUse ? 0 : kBottomBarHeight);
}

// The argument tells whether the strip will be in sight after the move, not whether it is now. A
// fully hidden bar gets the host's bottom as its top, which puts it just out of sight; a wanted
// strip limits the visible part to one row; otherwise the remembered place from collapsedY holds.
double KNMiniPublisherView::collapsedTop(bool toolBarShown) const {
    const bool toolBarInUse = commentToolBar_ && needShowToolBar_;
    if (fullHideState_) {
        // Voice input over a hidden tool bar keeps its row in sight.
        if (toolBarInUse && !toolBarShown && currentInputType_ == kVoice) {
            return hostBottom() - showVisibleHeight(false);
        }
        return hostBottom();
    }
    if (toolBarInUse) {
        return hostBottom() - std::min(showVisibleHeight(toolBarShown), kRowHeight);
    }
    return collapsedY();
}

// Both flags are set before the first responder check, so a keyboard raised for another field also
// sets isSendState_. pullViewDown then takes its first branch, where a bar that is not up returns
// at once.
void KNMiniPublisherView::keyboardShow(const base::Notification& notice) {
    isKeyboardShow_ = true;
    isSendState_ = true;
    // Another field of the host may have taken the keyboard: the bar stays where it is.
    if (!growingTextView_->isFirstResponder() || !superview()) {
        return;
    }
    // The resting place is recorded on the way up only. A second notice while the bar is up would
    // otherwise store the raised place, and collapse would leave the bar there.
    if (!isMiniPublishShow_) {
        oldY_ = frame().y() + voiceLift_;
        voiceLift_ = 0;
    }
    keyboardRect_ = ui::Keyboard::rectForKey(notice.userInfo(), ui::kKeyboardFrameEndUserInfoKey);
    // The bar's frame is set in the host's coordinates, so the keyboard's rect has to be converted
    // before its top can be used.
    const gfx::Rect keyboard = superview()->convertRectFrom(keyboardRect_, nullptr);
    isMiniPublishShow_ = true;
    // All but the panel's room stands on the keyboard: a reply tip and a grown field included.
    gfx::Rect f = frame();
    const double duration =
        notice.userInfo()[std::string(ui::kKeyboardAnimationDurationUserInfoKey)].asDouble().value_or(
            ui::Keyboard::kAnimationDuration);
    // With the keyboard's top at 300, a frame of 250 and a panel of 200, the new top is 300 - (250
    // - 200) = 250: 50 points stand above the keyboard and the panel lies behind it. The
    // completion holds the delegate weakly, as the host may be gone when the move ends.
    moveFrame(gfx::Rect(f.x(), keyboard.y() - (f.height() - kPanelHeight), f.width(), f.height()), duration,
              [delegate = delegate_](bool) {
                  if (const auto other = delegate.lock()) {
                      other->pullUpFinished();
                  }
              });
}

// --- Comment tool bar

void KNMiniPublisherView::buildCommentToolBar(const base::Value& likeDic) {
    // A description without a gid takes the strip away; one with a gid replaces the strip that is
    // there, so repeated calls do not stack strips.
    const std::string gid(likeDic.find("gid").asString().value_or(""));
    if (gid.empty() || commentToolBar_) {
        if (commentToolBar_) {
            commentToolBar_->removeFromSuperview();
        }
        commentToolBar_.reset();
        if (gid.empty()) {
            return;
        }
    }
    // The view owns the strip and the strip owns this callback, so a strong pointer here would
    // keep both alive for good.
    std::weak_ptr<KNMiniPublisherView> weak = std::static_pointer_cast<KNMiniPublisherView>(shared_from_this());
    commentToolBar_ = KNMiniPublisherToolBar::make(
        gfx::Rect(0, 0, bounds().width(), kRowHeight), likeDic,
        base::bindWeak(weak, [](KNMiniPublisherView& self, int type) { self.rncommentToolBar(type); }));
    if (!commentToolBar_) {
        return;
    }
    commentToolBar_->setIsBlackStyle(isBlackStyle_);
    // The input row lies under the strip: it must not show through the strip's translucent ground.
    commentToolBar_->setBackgroundColor(backgroundColor());
    commentToolBar_->setShowCommentAndLikeCount(showCommentCount_);
    // A negative count would wrap to a huge number in the unsigned conversion, so it is raised to
    // 0 first.
    commentToolBar_->setCommentCount(static_cast<uint32_t>(std::max(commentNum_, 0)));
    commentToolBar_->setHidden(!needShowToolBar_ || isMiniPublishShow_);
    addSubview(commentToolBar_);
}

void KNMiniPublisherView::setNeedShowToolBar(bool show) {
    needShowToolBar_ = show;
    if (commentToolBar_) {
        commentToolBar_->setHidden(!show || isMiniPublishShow_);
    }
}

// Like and count leave the identifier empty and so skip the record at the end; the other known
// buttons are recorded with the query's pid, or 0 when it has none.
void KNMiniPublisherView::rncommentToolBar(int buttonType) {
    const auto delegate = delegate_.lock();
    std::string_view identifier;
    switch (buttonType) {
    case KNMiniPublisherToolBar::kLike:
        if (delegate && commentToolBar_) {
            delegate->onClickLikeButton(commentToolBar_->isLike());
        }
        break;
    case KNMiniPublisherToolBar::kComment:
        identifier = "reply";
        // Voice input needs no keyboard, so nothing would lift the bar: it is slid out, the strip
        // is hidden, and the voice row comes back up. Text input goes through pullViewUp and the
        // keyboard notice instead.
        if (currentInputType_ == kVoice) {
            pullViewDownShowCommentToolBar(false, true);
        } else {
            pullViewUp();
        }
        break;
    case KNMiniPublisherToolBar::kCount:
        if (delegate) {
            delegate->onClickCommentCountButton();
        }
        break;
    case KNMiniPublisherToolBar::kShare:
        identifier = "share";
        if (delegate) {
            delegate->onClickShareButton();
        }
        break;
    case KNMiniPublisherToolBar::kMore:
        identifier = "more";
        if (delegate) {
            delegate->onClickMoreButton();
        }
        break;
    default:
        break;
    }
    if (!identifier.empty()) {
        const int64_t pid = NSDictionaryKNAdditions::longLongForKey(base::Value(query_), "pid", 0);
        KNStatistician::sharedStatistican()->addRecordWithIdentifier(
            identifier, base::Array{base::Value("1"), base::Value(std::to_string(pid))}, std::string_view(), false);
    }
}

void KNMiniPublisherView::likeButtonAction() {
    if (commentToolBar_) {
        commentToolBar_->likeButtonAction();
    }
}

void KNMiniPublisherView::keyboardHidden(const base::Notification&) {
    isKeyboardShow_ = false;
    // A bar that is not up has nothing to lower. With the expression button in focus, the panel
    // takes the keyboard's place and the bar has to stay up above it.
    if (!isMiniPublishShow_ || bottomBar_->expressionButtonFocus()) {
        return;
    }
    if (currentInputType_ == kVoice) {
        // The member switched to voice while typing: the voice row takes the input row's place.
        collapse(false);
        return;
    }
    pullViewDown();
}

// This moves nothing itself: for text input the keyboard notice brings keyboardShow, which sets
// the frame. As isMiniPublishShow_ is already true by then, keyboardShow does not record oldY_
// again.
void KNMiniPublisherView::pullViewUp() {
    if (!isMiniPublishShow_) {
        oldY_ = frame().y() + voiceLift_;
        voiceLift_ = 0;
    }
    isMiniPublishShow_ = true;
    if (commentToolBar_) {
        commentToolBar_->setHidden(true);
    }
    if (currentInputType_ != kVoice) {
        growingTextView_->becomeFirstResponder();
    }
}

void KNMiniPublisherView::pullViewDown() {
    if (isSendState_ || !supportBottomState()) {
        // Already collapsed: a keyboard of another field of the host does not move the bar.
        if (!isMiniPublishShow_) {
            return;
        }
        // The draft is saved while the field still holds the member's text and before the
        // collapse; voice input has no text to keep.
        if (currentInputType_ != kVoice) {
            saveCommentDraft();
        }
        collapse();
        return;
    }
    // Nothing was written here: the bar stays, only the tool bar comes back.
    isMiniPublishShow_ = false;
    if (needShowToolBar_ && commentToolBar_ && commentToolBar_->isHidden()) {
        pullViewDownShowCommentToolBar(true, false);
    }
}

void KNMiniPublisherView::sendPullDown() {
    if (bottomBar_->getCheckState()) {
        bottomBar_->setCheckBoxViewEnable(true);
        bottomBar_->enableCheckButton(true);
        bottomBar_->setCheckState(false);
    }
    // Read before the flag is cleared, since the steps below still need to know whether there is
    // anything to lower.
    const bool wasShown = isMiniPublishShow_;
    isMiniPublishShow_ = false;
    if (!isSendState_ && supportBottomState()) {
        return;
    }
    if (!wasShown) {
        isSendState_ = false;
        return;
    }
    collapse();
}

// Both flags are cleared before the field gives up the keyboard. The hide notice that follows
// reaches keyboardHidden, which then finds the bar not up and returns; otherwise it would start a
// second collapse. With showToolBar false the strip is left as it was, not hidden.
void KNMiniPublisherView::collapse(bool showToolBar) {
    isMiniPublishShow_ = false;
    isSendState_ = false;
    const bool toolBarShown = showToolBar && commentToolBar_ && needShowToolBar_;
    if (toolBarShown) {
        commentToolBar_->setHidden(false);
    }
    growingTextView_->resignFirstResponder();
    bottomBar_->resetButtonState();
    gfx::Rect f = frame();
    // The height by which the resting bar is raised for the whisper mark. With oldY_ at 400 and a
    // bottom bar of 40, collapsedY gives 360 and the lift is 40; the next opening reads 360 + 40
    // and records 400 again, so the place does not creep up with each use.
    voiceLift_ = oldY_ - collapsedY();
    moveFrame(gfx::Rect(f.x(), collapsedTop(toolBarShown), f.width(), f.height()), kCollapseDuration,
              [delegate = delegate_](bool) {
                  if (const auto other = delegate.lock()) {
                      other->pullDownFinished();
                  }
              });
}

bool KNMiniPublisherView::bottomBarShownByDefault() const {
    // A voice comment to a whisper target is marked a whisper on the bottom bar: it stays in sight.
    return currentInputType_ == kVoice && checkIsWisper(query_, commentType_);
}

// The bottom bar lies below the input row, so the whole bar rests that much higher when it has to
// stay in sight.
double KNMiniPublisherView::collapsedY() const {
    return oldY_ - (bottomBarShownByDefault() ? kBottomBarHeight : 0);
}

// The swap takes two moves: the bar first slides below the host's bottom, then the strip is shown
// or hidden out of sight, and then the bar comes up again. With revert it rises to the top worked
// out here; with show and a wanted strip it goes to collapsedTop; in the remaining cases it stays
// below the bottom.
void KNMiniPublisherView::pullViewDownShowCommentToolBar(bool show, bool revert) {
    const auto parent = superview();
    if (!parent) {
        return;
    }
    const double bottom = parent->bounds().height();
    double top = bottom - 44;
    if (!show && bottomBarShownByDefault()) {
        top -= kBottomBarHeight;
    }
    const gfx::Rect f = frame();
    const std::weak_ptr<KNMiniPublisherView> weak = std::static_pointer_cast<KNMiniPublisherView>(shared_from_this());
    moveFrame(gfx::Rect(f.x(), bottom, f.width(), f.height()), kSwapDuration, [weak, show, revert, top](bool finished) {
        const auto self = weak.lock();
        // A slide that was cut short leaves the strip alone and starts no second move, so it does
        // not pull against whatever move replaced it.
        if (!self || !finished) {
            return;
        }
        if (self->commentToolBar_) {
            self->commentToolBar_->setHidden(!show);
        }
        const gfx::Rect now = self->frame();
        if (revert) {
            self->moveFrame(gfx::Rect(now.x(), top, now.width(), now.height()), kSwapDuration);
        } else if (show && self->commentToolBar_ && self->needShowToolBar_) {
            // The tool bar rides on top of the bar: it comes back into sight unless the host hides the bar.
            self->moveFrame(gfx::Rect(now.x(), self->collapsedTop(true), now.width(), now.height()), kSwapDuration);
        }
    });
}
