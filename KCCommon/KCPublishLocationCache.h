#pragma once
// What a publish post that carries a place tells the location cache (KCLBSCacheManager, in the location
// feature above this layer): once when it is queued, before it has a reply, and again after it succeeded,
// when the cache takes the place id of the reply into its current-location or photo place. The cache installs
// itself with install() when it is made; while none is installed nothing is told.
//
// Main thread only.

#include "KCCommon/KCHookSlot.h"

#include "platform/base/Value.h"

class NetvaneOperation;

class KCPublishLocationCache : public KCHookSlot<KCPublishLocationCache> {
public:
    virtual ~KCPublishLocationCache() = default;

    // post: the publish post (its responseData() is the reply, nothing before it arrives); postData: the
    // fields it posted; isPostPhoto: it carries a photo; havePhotoLoc: the photo has a position of its own.
    virtual void dealPublisherDataResponse(const NetvaneOperation& post, const base::Dictionary& postData,
                                           bool isPostPhoto, bool havePhotoLoc) = 0;
};
