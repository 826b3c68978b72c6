/*
 * Serves photos and albums with one set of fields, of which each kind fills a part: the album id
 * and description stay at their defaults for a photo, the optional list stays unset for an album.
 * The two type predicates are public and static, so a caller can tell the kinds apart without an
 * item. Replacing a text through a setter only stores it; fitting it to the cell takes a call to
 * relayoutWithCellType.
 */
#pragma once
// A shared photo (104, 2009, 2035, 8020) or a shared album (103, 2004, 2036, 8022): the sharer's words, the
// first photo and, for one photo, all photos of the share; for an album its id and description.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedShareParts.h"

class KNNSharedPhotoFeedItem : public KNNNewsFeedItemBase, public KNNNewsFeedFooterParts, public KNNNewsFeedShareParts {
public:
    using KNNNewsFeedItemBase::Comments;
    using KNNNewsFeedItemBase::KNNNewsFeedItemBase;
    static std::shared_ptr<KNNSharedPhotoFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);
    void relayoutWithCellType(int32_t cellType) override;
    static bool isSinglePhotoType(int32_t type);
    static bool isAlbumType(int32_t type);

    const std::shared_ptr<KNNCustomRichText>& photoDescription() const { return photoDescription_; }
    void setPhotoDescription(std::shared_ptr<KNNCustomRichText> text) { photoDescription_ = std::move(text); }
    const std::string& photoUrl() const { return photoUrl_; }
    void setPhotoUrl(std::string url) { photoUrl_ = std::move(url); }
    const std::string& albumName() const { return albumName_; }
    void setAlbumName(std::string name) { albumName_ = std::move(name); }
    // 0 for a single photo, and for an album whose share dictionary is absent or empty.
    int64_t albumId() const { return albumId_; }
    void setAlbumId(int64_t id) { albumId_ = id; }
    const std::shared_ptr<KNNNewsSharePhotoAttacheMent>& attachMent() const { return attachMent_; }
    void setAttachMent(std::shared_ptr<KNNNewsSharePhotoAttacheMent> photo) { attachMent_ = std::move(photo); }
    // Filled by the loader for single-photo types only; check the optional before use.
    const std::optional<Attachments>& attachMents() const { return attachMents_; }
    void setAttachMents(std::optional<Attachments> photos) { attachMents_ = std::move(photos); }
    // Empty after loading unless the type is 8020 or 8022 and the data held a URL.
    const std::string& ssClickurl() const { return ssClickurl_; }
    void setSsClickurl(std::string url) { ssClickurl_ = std::move(url); }

private:
    std::shared_ptr<KNNCustomRichText> photoDescription_;
    std::string photoUrl_;
    std::string albumName_;
    int64_t albumId_ = 0;
    std::shared_ptr<KNNNewsSharePhotoAttacheMent> attachMent_;
    std::optional<Attachments> attachMents_;
    std::string ssClickurl_;
};
