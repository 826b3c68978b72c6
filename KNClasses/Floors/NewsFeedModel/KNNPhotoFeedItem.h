#pragma once
// A photo upload (701, 709, 2013, 2038, and 8905 with its album page), 710 when a voice goes with it. One
// photo is known by its photo id, several by their album id.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedAlbumParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

class KNNPhotoFeedItem : public KNNNewsFeedItemBase, public KNNNewsFeedFooterParts, public KNNNewsFeedAlbumParts {
public:
    using KNNNewsFeedItemBase::Attachments;
    using KNNNewsFeedItemBase::Comments;
    using KNNNewsFeedItemBase::KNNNewsFeedItemBase;
    static std::shared_ptr<KNNPhotoFeedItem> getNewsFeedWithData(const base::Value& data, int32_t cellType);
    void relayoutWithCellType(int32_t cellType) override;
    size_t attachedPhotoCount() const override { return photos().size(); }
};
