#pragma once
// A check-in: the photo upload's body with the first photo always large, then the merchant promotion block
// under the place line. A member's check-in (8024) shows its photo full-size on a tap; a promoted merchant
// check-in (8026, 8028) opens the merchant's page and reports the click, has no comment button and ignores a
// tap on its comment summary.
//
// Main thread only.

#include "KNClasses/NewsFeedCells/Kinds/KNNCheckInView.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNPhotoNewsFeedCell.h"

class KNNCheckInFeedCell : public KNNPhotoNewsFeedCell {
public:
    static constexpr std::string_view kClassName = "KNNCheckInFeedCell";
    static constexpr double kPromotionHeight = 75;

    static std::shared_ptr<KNNCheckInFeedCell> create(const std::string& identifier);
    using KNNPhotoNewsFeedCell::KNNPhotoNewsFeedCell;

    // 6 for an item of another kind.
    static float cellHeight(ui::TableView* table, const KNNFeedItemPtr& item, int32_t cellType);
    static bool isPromoted(int32_t type) { return type == 8026 || type == 8028; }

    void setObject(const KNNFeedItemPtr& item) override;
    using KNNPhotoNewsFeedCell::photoLayerDidClick;
    void photoLayerDidClick(const ui::ImageViewPtr& photo) override;
    void commentListClickAction() override;

    const std::shared_ptr<KNNCheckInView>& checkInView() const { return checkInView_; }

protected:
    std::optional<PhotoBody> photoBody(const KNNFeedItemPtr& item) const override;
    bool showsLarge(int32_t) const override { return true; }
    bool showsFooter(int32_t) const override { return true; }
    double layoutAfterPlace(double y, double edge, double bodyWidth) override;
    const base::Value* checkInPara() const override;

private:
    std::shared_ptr<KNNCheckInView> checkInView_;
};
