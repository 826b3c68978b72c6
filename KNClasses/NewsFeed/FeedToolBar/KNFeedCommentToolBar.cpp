/*
 * Adapts the feed's strip to the comment bar's tool bar interface: settings and like actions go
 * down to the strip, its button reports come back through onButton_, and install() registers
 * create() as the maker.
 */
#include "KNClasses/NewsFeed/FeedToolBar/KNFeedCommentToolBar.h"

std::shared_ptr<KNFeedCommentToolBar> KNFeedCommentToolBar::create(const gfx::Rect& frame, const base::Value& likeDic,
                                                                   OnButton onButton) {
    auto view = KNView::make<KNFeedCommentToolBar>(frame);
    view->onButton_ = std::move(onButton);
    view->toolBar_ = KNCommentToolBar::withLikeDic(gfx::Rect(0, 0, frame.width(), frame.height()), likeDic);
    // The strip locks its delegate from a weak pointer, so this view can own the strip and be its
    // delegate without a cycle.
    view->toolBar_->setDelegate(view);
    view->addSubview(view->toolBar_);
    return view;
}

void KNFeedCommentToolBar::install() {
    KNMiniPublisherToolBar::installMaker([](const gfx::Rect& frame, const base::Value& likeDic, OnButton onButton) {
        return std::static_pointer_cast<KNMiniPublisherToolBar>(create(frame, likeDic, std::move(onButton)));
    });
}

bool KNFeedCommentToolBar::isLike() const {
    return toolBar_->likeObject() && toolBar_->likeObject()->isLike() != 0;
}

void KNFeedCommentToolBar::rncommentToolBar(KNCommentToolBar&, KNCommentToolBarButtonType buttonType) {
    if (onButton_) {
        onButton_(static_cast<int>(buttonType));
    }
}

void KNFeedCommentToolBar::layoutSubviews() {
    KNMiniPublisherToolBar::layoutSubviews();
    toolBar_->setFrame(bounds());
}
