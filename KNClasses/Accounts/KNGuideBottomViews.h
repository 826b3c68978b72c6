#pragma once
// The bottom bars of the new-user guide's steps. The hosting step tells its bar whenever the grid's marks
// change (resetForMarkChange, true when nothing is marked); each bar decides what that enables.
//
// Main thread only.

#include "KNClasses/Floors/Components/Widgets/KNBottomBaseView.h"
#include "KNClasses/Floors/Components/Widgets/KNMarkControl.h"

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

// "忽略" and "接受" of the friend-request step.
class KNGuideRequestBottomView : public KNBottomBaseView {
public:
    static std::shared_ptr<KNGuideRequestBottomView> create(const gfx::Rect& frame);
    explicit KNGuideRequestBottomView(const gfx::Rect& frame);
    void resetForMarkChange(bool noneMarked) override;
    const ui::ButtonPtr& ignoreBtn() const { return ignoreBtn_; }
    const ui::ButtonPtr& agreeBtn() const { return agreeBtn_; }

private:
    ui::ButtonPtr ignoreBtn_;
    ui::ButtonPtr agreeBtn_;
};

// "同时设为特别关注" and "加为好友" of the recommended-friends step. The mark starts set; once nothing is marked
// it is cleared and stays so until the member sets it again.
class KNGuideFriendsRecommendView : public KNBottomBaseView {
public:
    static constexpr double kHeight = 98;
    static std::shared_ptr<KNGuideFriendsRecommendView> create(const gfx::Rect& frame);
    explicit KNGuideFriendsRecommendView(const gfx::Rect& frame);
    void resetForMarkChange(bool noneMarked) override;
    const std::shared_ptr<KNMarkControl>& markCtl() const { return markCtl_; }
    const ui::ButtonPtr& addBtn() const { return addBtn_; }

private:
    std::shared_ptr<KNMarkControl> markCtl_;
    ui::ButtonPtr addBtn_;
};

// The follow button of the recommended-pages step.
class KNGuidePageBottomView : public KNBottomBaseView {
public:
    static constexpr double kHeight = 69;
    static std::shared_ptr<KNGuidePageBottomView> create(const gfx::Rect& frame);
    explicit KNGuidePageBottomView(const gfx::Rect& frame);
    void resetForMarkChange(bool noneMarked) override;
    const ui::ButtonPtr& focusBtn() const { return focusBtn_; }

private:
    ui::ButtonPtr focusBtn_;
};
