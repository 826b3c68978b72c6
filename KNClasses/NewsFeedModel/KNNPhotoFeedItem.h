/*
 * Holds the photos, caption, album and click data of one upload. getNewsFeedWithData() fills an
 * item from a reply; the setters replace one field each and recompute nothing, so a caller that
 * changes the photos or the count must keep the related fields in step.
 */
#pragma once
// A photo upload (701, 709, 2013, 2038, and 8905 with its album page), 710 when a voice goes with it. One
// photo is known by its photo id, several by their album id.

#include "KNClasses/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/NewsFeedModel/KNNNewsFeedItemBase.h"

class KNNPhotoFeedItem : public KNNNewsFeedItemBase, public KNNNewsFeedFooterParts {
public:
    static constexpr std::string_view kCaptionFontKey = "_newsFeedSelfStatus";

    using KNNNewsFeedItemBase::Comments;
    using KNNNewsFeedItemBase::KNNNewsFeedItemBase;
    // Returns null for a type outside the accepted ones, and that includes 710, which is set only
    // after a voice was found in the reply.
    static std::shared_ptr<KNNPhotoFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);
    void relayoutWithCellType(int32_t cellType) override;
    size_t attachedPhotoCount() const override { return photos_.size(); }

    const Attachments& photos() const { return photos_; }
    void setPhotos(Attachments photos) { photos_ = std::move(photos); }
    const std::string& albumName() const { return albumName_; }
    void setAlbumName(std::string name) { albumName_ = std::move(name); }
    const std::string& albumId() const { return albumId_; }
    void setAlbumId(std::string id) { albumId_ = std::move(id); }
    const std::shared_ptr<KNNCustomRichText>& photoDescription() const { return photoDescription_; }
    void setPhotoDescription(std::shared_ptr<KNNCustomRichText> text) { photoDescription_ = std::move(text); }
    const std::string& uploadCount() const { return uploadCount_; }
    void setUploadCount(std::string text) { uploadCount_ = std::move(text); }
    // The number of photos uploaded, as the server counts them (attachedPhotoCount() is the number shown).
    int32_t photoCount() const { return photoCount_; }
    // Leaves uploadCount_ as it was; only the factory builds that text from the count.
    void setPhotoCount(int32_t count) { photoCount_ = count; }
    const std::string& ppClickUrl() const { return ppClickUrl_; }
    void setPpClickUrl(std::string url) { ppClickUrl_ = std::move(url); }
    const std::optional<std::string>& chewenClickUrl() const { return chewenClickUrl_; }
    void setChewenClickUrl(std::optional<std::string> url) { chewenClickUrl_ = std::move(url); }

private:
    Attachments photos_;
    std::string albumName_;
    // Kept as the text of source_id; its numeric value becomes the feed source id when two or more
    // photos are loaded and the photo count is positive.
    std::string albumId_;
    std::shared_ptr<KNNCustomRichText> photoDescription_;
    std::string uploadCount_;
    int32_t photoCount_ = 0;
    std::string ppClickUrl_;
    // The factory fills this for type 8905 alone; for the other types it stays without a value.
    std::optional<std::string> chewenClickUrl_;
};
