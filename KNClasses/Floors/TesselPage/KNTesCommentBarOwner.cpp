/*
 * Passes the comment bar's events on to a second, weakly held delegate and lays a touch cover over
 * the host screen. initTransparentView makes the cover with this object as the gesture delegate,
 * so shouldReceiveTouch judges a touch before onSingleTap or onPanGesture acts on it. When the
 * other delegate is gone, the forwarded events are dropped.
 */
#include "KNClasses/Floors/TesselPage/KNTesCommentBarOwner.h"

#include "platform/base/MainThread.h"

void KNTesCommentBarOwner::initTransparentView() {
    // A second call keeps the cover and gestures already made. shared_from_this needs an owner
    // held by a shared_ptr, so this can't run in a constructor.
    if (transparentView_) {
        return;
    }
    auto made = KNTesPublisherTransparentView::createFor(shared_from_this());
    transparentView_ = std::move(made.view);
    tapGesture_ = std::move(made.tap);
    panGesture_ = std::move(made.pan);
}

void KNTesCommentBarOwner::onClickMiniPublisherSendButton(const base::Dictionary& info,
                                                          const base::Dictionary& userInfo) {
    base::assertMainThread();
    if (const auto other = otherDelegate_.lock()) {
        other->onClickMiniPublisherSendButton(info, userInfo);
    }
}

void KNTesCommentBarOwner::onClickLikeButton(bool liked) {
    base::assertMainThread();
    if (const auto other = otherDelegate_.lock()) {
        other->onClickLikeButton(liked);
    }
}

bool KNTesCommentBarOwner::atFriendFinished(const base::Array& friends, bool dismissed) {
    base::assertMainThread();
    const auto other = otherDelegate_.lock();
    // False also stands for a delegate that no longer exists.
    return other && other->atFriendFinished(friends, dismissed);
}

bool KNTesCommentBarOwner::shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) {
    base::assertMainThread();
    return KNTesPublisherTransparentView::touchIsAboveBar(touch, hostView().get(), miniPublisher_.get());
}

void KNTesCommentBarOwner::onSingleTap() {
    base::assertMainThread();
    if (miniPublisher_) {
        miniPublisher_->pullViewDown();
    }
}

void KNTesCommentBarOwner::onPanGesture(ui::PanGestureRecognizer& pan) {
    base::assertMainThread();
    if (const auto content = hostContent(); content && transparentView_) {
        transparentView_->scrollWithPan(pan, *content, currentScreenHeight());
    }
}
