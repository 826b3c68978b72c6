#pragma once
// One share (type 65531) in the share lists of home pages and as the object of a single share: the sharer's
// comment, the shared object's title and description laid out for the cell, its owner and kind
// (collectionType, a share source type), a picture and, for photos, the album and a voice.

#include "KNClasses/Floors/NewsFeedModel/KNNAlbumClass.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

class KNNCollectionFeedItem : public KNNNewsFeedItemBase {
public:
    static constexpr int32_t kCollectionType = 65531;

    KNNCollectionFeedItem() : KNNNewsFeedItemBase(0) {}
    // Nothing for a missing or empty dictionary.
    static std::shared_ptr<KNNCollectionFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);
    void relayoutWithCellType(int32_t cellType) override;
    int32_t collectionKind() const override { return collectionType_; }
    static bool isLinkKind(int32_t kind) { return kind == 6 || kind == 21; }

    const std::shared_ptr<KNNCustomRichText>& forwardComment() const { return forwardComment_; }
    const std::string& sourceOwnerName() const { return sourceOwnerName_; }
    int64_t sourceID() const { return sourceID_; }
    int64_t sourceOwnerID() const { return sourceOwnerID_; }
    int32_t collectionType() const { return collectionType_; }
    int64_t shareID() const { return shareID_; }
    const std::string& url() const { return url_; }
    const std::shared_ptr<KNNCustomRichText>& title() const { return title_; }
    const std::shared_ptr<KNNCustomRichText>& newsFeedDescription() const { return newsFeedDescription_; }
    const std::string& photoUrl() const { return photoUrl_; }
    bool isGif() const { return isGif_; }
    const std::shared_ptr<KNNAlbumClass>& albumInfo() const { return albumInfo_; }
    const std::shared_ptr<KNNNewsFeedVoice>& voice() const { return voice_; }
    int32_t commentsCount() const { return commentsCount_; }
    void setCommentsCount(int32_t count) { commentsCount_ = count; }
    const std::optional<Comments>& comments() const { return comments_; }
    void setComments(std::optional<Comments> comments) { comments_ = std::move(comments); }

private:
    double descriptionWidth(double width) const;

    std::shared_ptr<KNNCustomRichText> forwardComment_;
    std::string sourceOwnerName_;
    int64_t sourceID_ = 0;
    int64_t sourceOwnerID_ = 0;
    int32_t collectionType_ = 0;
    int64_t shareID_ = 0;
    std::string url_;
    std::shared_ptr<KNNCustomRichText> title_;
    std::shared_ptr<KNNCustomRichText> newsFeedDescription_;
    std::string photoUrl_;
    bool isGif_ = false;
    std::shared_ptr<KNNAlbumClass> albumInfo_;
    std::shared_ptr<KNNNewsFeedVoice> voice_;
    int32_t commentsCount_ = 0;
    std::optional<Comments> comments_;
};
