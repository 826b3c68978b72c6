/*
 * Builds the bars under three guide grids and switches their buttons on or off with the grid's
 * marks. The constructors lay out and add the controls but attach no actions; the hosting step
 * does that through the accessors. Until the first resetForMarkChange, a bar keeps the state its
 * controls were created with.
 */
#include "KNClasses/Accounts/KNGuideBottomViews.h"

// --- Friend requests

std::shared_ptr<KNGuideRequestBottomView> KNGuideRequestBottomView::create(const gfx::Rect& frame) {
    return std::make_shared<KNGuideRequestBottomView>(frame);
}

KNGuideRequestBottomView::KNGuideRequestBottomView(const gfx::Rect& frame) : KNBottomBaseView(frame) {
    ignoreBtn_ = whiteCustomButtonWithFrame({7, 17, 147, kButtonHeight}, "忽略");
    // Placed from the left button's edge: 7 + 147 + 11 puts it at x 165 and its end at 312, which
    // fits a bar 320 wide.
    agreeBtn_ = blueCustomButtonWithFrame({ignoreBtn_->frame().maxX() + 11, 17, 147, kButtonHeight}, "接受");
    addSubview(ignoreBtn_);
    addSubview(agreeBtn_);
}

void KNGuideRequestBottomView::resetForMarkChange(bool noneMarked) {
    ignoreBtn_->setEnabled(!noneMarked);
    agreeBtn_->setEnabled(!noneMarked);
}

// --- Recommended friends

std::shared_ptr<KNGuideFriendsRecommendView> KNGuideFriendsRecommendView::create(const gfx::Rect& frame) {
    return std::make_shared<KNGuideFriendsRecommendView>(frame);
}

KNGuideFriendsRecommendView::KNGuideFriendsRecommendView(const gfx::Rect& frame) : KNBottomBaseView(frame) {
    markCtl_ = KNMarkControl::create({93, 13, 134, 27}, "同时设为特别关注");
    markCtl_->setIsMarked(true);
    addSubview(markCtl_);
    // Measured from the bottom edge, so the gap below the button stays 11 whatever the frame's
    // height.
    addBtn_ = blueCustomButtonWithFrame(
        {centredButtonX(), frame.height() - kButtonHeight - 11, kCentredWidth, kButtonHeight}, "加为好友");
    addSubview(addBtn_);
}

void KNGuideFriendsRecommendView::resetForMarkChange(bool noneMarked) {
    if (noneMarked) {
        markCtl_->setIsMarked(false);
    }
    addBtn_->setEnabled(!noneMarked);
}

// --- Recommended pages

std::shared_ptr<KNGuidePageBottomView> KNGuidePageBottomView::create(const gfx::Rect& frame) {
    return std::make_shared<KNGuidePageBottomView>(frame);
}

KNGuidePageBottomView::KNGuidePageBottomView(const gfx::Rect& frame) : KNBottomBaseView(frame) {
    focusBtn_ = blueCustomButtonWithFrame({centredButtonX(), 17, kCentredWidth, kButtonHeight}, "加为好友");
    addSubview(focusBtn_);
}

void KNGuidePageBottomView::resetForMarkChange(bool noneMarked) {
    focusBtn_->setEnabled(!noneMarked);
}
