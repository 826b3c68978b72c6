#pragma once
// A member's own check-in at a place: with photos (8024), or a merchant promotion with one picture and a
// visitor count (8026, 8028). The promotion parameters travel with the item for the cells and the screen.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedAlbumParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

class KNNCheckInFeedItem : public KNNNewsFeedItemBase, public KNNNewsFeedFooterParts, public KNNNewsFeedAlbumParts {
public:
    static constexpr std::string_view kTextFontKey = "_newsFeedSelfStatus";

    using KNNNewsFeedItemBase::Attachments;
    using KNNNewsFeedItemBase::Comments;
    using KNNNewsFeedItemBase::KNNNewsFeedItemBase;
    static std::shared_ptr<KNNCheckInFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);
    void relayoutWithCellType(int32_t cellType) override;
    size_t attachedPhotoCount() const override { return photos().size(); }

    // The one merchant picture of a promotion, made from the feed's "imageSrc".
    static std::shared_ptr<KNNNewsSharePhotoAttacheMent> promotionPhoto(const base::Value& data, int64_t mediaId);
    // "N个人去过" for a positive count in "content"; nothing otherwise.
    static std::optional<std::string> visitorsText(const base::Value& data);

    const base::Value& checkInPara() const { return checkInPara_; }

private:
    base::Value checkInPara_;
};
