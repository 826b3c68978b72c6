#pragma once
// The comment bar's tool bar made of the feed's KNCommentToolBar: the feed's strip does the like (its request
// and bounce) and reports every button, which this view passes on as the comment bar's button types.
//
// Main thread only.

#include "KNClasses/Floors/Publisher/KNMiniPublisherToolBar.h"
#include "KNClasses/NewsFeed/KNCommentToolBar.h"

#include <memory>

class KNFeedCommentToolBar final : public KNMiniPublisherToolBar, public KNCommentToolBarDelegate {
public:
    static std::shared_ptr<KNFeedCommentToolBar> create(const gfx::Rect& frame, const base::Value& likeDic,
                                                        OnButton onButton);
    // The maker the comment bar uses from now on.
    static void install();

    explicit KNFeedCommentToolBar(const gfx::Rect& frame) : KNMiniPublisherToolBar(frame) {}

    void setIsBlackStyle(bool black) override { toolBar_->setIsBlackStyle(black); }
    void setShowCommentAndLikeCount(bool show) override { toolBar_->setShowCommentAndLikeCount(show); }
    void setCommentCount(uint32_t count) override { toolBar_->setCommentCount(count); }
    bool isLike() const override;
    void likeButtonAction() override { toolBar_->likeButtonAction(); }
    void rncommentToolBar(KNCommentToolBar& toolBar, KNCommentToolBarButtonType buttonType) override;
    void layoutSubviews() override;

    const std::shared_ptr<KNCommentToolBar>& toolBar() const { return toolBar_; }

private:
    std::shared_ptr<KNCommentToolBar> toolBar_;
    OnButton onButton_;
};
