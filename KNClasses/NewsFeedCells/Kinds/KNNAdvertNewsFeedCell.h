#pragma once
// One advert of the feed: a 50-point strip with the advert's picture (prepared by the advert data manager)
// and, unless it is a relation bar, a close button. No header, body or separator.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"

class KNNAdvertFeedItem;

class KNNAdvertNewsFeedCell : public KNNNewsFeedCell {
public:
    static constexpr std::string_view kClassName = "KNNAdvertNewsFeedCell";
    static constexpr double kHeight = 50;

    static std::shared_ptr<KNNAdvertNewsFeedCell> create(const std::string& identifier);
    using KNNNewsFeedCell::KNNNewsFeedCell;

    static float cellHeight(ui::TableView*, const KNNFeedItemPtr&, int32_t) { return kHeight; }

    void setObject(const KNNFeedItemPtr& item) override;
    void cellDidSelected() override;
    void closeButtonAction();

    const std::shared_ptr<KNNAdvertFeedItem>& advert() const { return advert_; }
    const ui::ImageViewPtr& advertView() const { return advertView_; }
    const ui::ButtonPtr& closeBtn() const { return closeBtn_; }

private:
    void send(KNNFeedActionCode code);

    std::shared_ptr<KNNAdvertFeedItem> advert_;
    ui::ImageViewPtr advertView_;
    ui::ButtonPtr closeBtn_;
};
