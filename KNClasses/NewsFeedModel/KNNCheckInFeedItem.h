#pragma once
// A member's own check-in at a place: with photos (8024), or a merchant promotion with one picture and a
// visitor count (8026, 8028). The promotion parameters travel with the item for the cells and the screen.

#include "KNClasses/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedItemBase.h"

class KNNCheckInFeedItem : public KNNNewsFeedItemBase, public KNNNewsFeedFooterParts {
public:
    static constexpr std::string_view kTextFontKey = "_newsFeedSelfStatus";

    using KNNNewsFeedItemBase::Comments;
    using KNNNewsFeedItemBase::KNNNewsFeedItemBase;
    static std::shared_ptr<KNNCheckInFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);
    void relayoutWithCellType(int32_t cellType) override;
    size_t attachedPhotoCount() const override { return photos_.size(); }

    // The one merchant picture of a promotion, made from the feed's "imageSrc".
    static std::shared_ptr<KNNNewsSharePhotoAttacheMent> promotionPhoto(const base::Value& data, int64_t mediaId);
    // "N个人去过" for a positive count in "content"; nothing otherwise.
    static std::optional<std::string> visitorsText(const base::Value& data);

    const Attachments& photos() const { return photos_; }
    const std::string& albumName() const { return albumName_; }
    const std::string& albumId() const { return albumId_; }
    const std::shared_ptr<KNNCustomRichText>& photoDescription() const { return photoDescription_; }
    const std::string& uploadCount() const { return uploadCount_; }
    const std::string& ppClickUrl() const { return ppClickUrl_; }
    const base::Value& checkInPara() const { return checkInPara_; }
    int32_t photoCount() const { return photoCount_; }
    const std::optional<std::string>& chewenClickUrl() const { return chewenClickUrl_; }

private:
    Attachments photos_;
    std::string albumName_;
    std::string albumId_;
    std::shared_ptr<KNNCustomRichText> photoDescription_;
    std::string uploadCount_;
    std::string ppClickUrl_;
    base::Value checkInPara_;
    int32_t photoCount_ = 0;
    std::optional<std::string> chewenClickUrl_;
};
