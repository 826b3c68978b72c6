#pragma once
// The strip of a home's six latest visitors, from a visitor source that has loaded: head, name and the day of
// the visit; a tap tells the delegate which visitor, "更多" opens the recent-visitors screen.
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNGridView.h"
#include "KNClasses/Home/UserHome/KNNReviewStrip.h"
#include "KNClasses/Home/UserHome/KNNVisitorDataSource.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/base/SequenceChecker.h"

#include <memory>
#include <string_view>

class KNNVisitorReviewDelegate {
public:
    virtual ~KNNVisitorReviewDelegate() = default;
    virtual void visitorReviewItemSelected(int32_t index, const KNNVisitorItemPtr& visitor) {
        (void)index, (void)visitor;
    }
};

class KNNVisitorReviewCell : public KNGridCell {
public:
    static constexpr double kHeadSide = 37;

    static std::shared_ptr<KNNVisitorReviewCell> create(const gfx::Rect& frame, std::string_view headUrl);
    explicit KNNVisitorReviewCell(const gfx::Rect& frame) : KNGridCell(frame) {}

    // Added once the picture has arrived.
    const std::shared_ptr<ui::ImageView>& head() const { return head_; }
    const std::shared_ptr<ui::Label>& name() const { return name_; }
    const std::shared_ptr<ui::Label>& time() const { return time_; }

private:
    std::shared_ptr<ui::ImageView> head_;
    std::shared_ptr<ui::Label> name_;
    std::shared_ptr<ui::Label> time_;
};

class KNNVisitorReview : public KNNReviewStrip {
public:
    static constexpr int32_t kShownVisitors = 6;

    static std::shared_ptr<KNNVisitorReview> create(const gfx::Rect& frame,
                                                    const std::shared_ptr<KNNVisitorDataSource>& model);
    explicit KNNVisitorReview(const gfx::Rect& frame) : KNNReviewStrip(frame) {}

    void setDelegate(std::weak_ptr<KNNVisitorReviewDelegate> delegate) { delegate_ = std::move(delegate); }
    ui::ViewPtr instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) override;
    void gridViewItemSelected(int32_t index, const std::any& data) override;
    // Opens the recent-visitors screen from the bottom.
    void moreButtonClick();

    const ui::ButtonPtr& more() const { return more_; }
    const std::shared_ptr<KNGridView>& visitors() const { return grid(); }

private:
    ui::ButtonPtr more_;
    std::weak_ptr<KNNVisitorReviewDelegate> delegate_;
    base::SequenceChecker sequence_;
};
