/*
 * Keeps the display data of one such entry, combining the common feed fields, the footer and the
 * shared-content parts of three base classes. The static factory creates the item from a
 * dictionary and a cell type, and the accessors then read what it stores. Of the fields declared
 * here only the click URL has a setter. A later change of cell type goes through the relayout
 * override on the existing item.
 */
#pragma once
// A check-in shared by another member (8025), or a shared merchant promotion (8027, 8029) that recommends a
// place with a picture and a visitor count.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedShareParts.h"

class KNNShareCheckInFeedItem : public KNNNewsFeedItemBase,
                                public KNNNewsFeedFooterParts,
                                public KNNNewsFeedShareParts {
public:
    using KNNNewsFeedItemBase::Comments;
    using KNNNewsFeedItemBase::KNNNewsFeedItemBase;
    static std::shared_ptr<KNNShareCheckInFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);
    void relayoutWithCellType(int32_t cellType) override;

    const std::shared_ptr<KNNCustomRichText>& photoDescription() const { return photoDescription_; }
    const std::string& photoUrl() const { return photoUrl_; }
    const std::string& albumName() const { return albumName_; }
    const std::shared_ptr<KNNNewsSharePhotoAttacheMent>& attachMent() const { return attachMent_; }
    const std::string& ssClickurl() const { return ssClickurl_; }
    void setSsClickurl(std::string url) { ssClickurl_ = std::move(url); }
    const base::Value& checkInPara() const { return checkInPara_; }
    int64_t albumId() const { return albumId_; }
    const std::optional<Attachments>& attachMents() const { return attachMents_; }

private:
    std::shared_ptr<KNNCustomRichText> photoDescription_;
    std::string photoUrl_;
    std::string albumName_;
    std::shared_ptr<KNNNewsSharePhotoAttacheMent> attachMent_;
    std::string ssClickurl_;
    base::Value checkInPara_;
    int64_t albumId_ = 0;
    // Unset is a different state from an empty list, so test the optional before reading it.
    std::optional<Attachments> attachMents_;
};
