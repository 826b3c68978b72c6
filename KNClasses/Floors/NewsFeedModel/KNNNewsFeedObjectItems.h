#pragma once
// The items of the single-feed request built from the reply formats of the object methods (shares, statuses,
// blogs, photos, photo sets, check-ins, reviews, wishes to go). Each gives nothing when the reply does not
// hold the object, so the request reports an error rather than an empty item.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

#include "platform/base/Value.h"

struct KNNNewsFeedObjectItems {
    // A share by its source type; another source type is built as a status.
    static KNNNewsFeedItemPtr shareItem(const base::Value& reply);
    static KNNNewsFeedItemPtr statusItem(const base::Value& reply);
    static KNNNewsFeedItemPtr blogItem(const base::Value& reply);
    static KNNNewsFeedItemPtr photoItem(const base::Value& reply);
    static KNNNewsFeedItemPtr photoSetItem(const base::Value& reply);
    static KNNNewsFeedItemPtr checkInItem(const base::Value& reply);
    // The review's author name comes from the request's info.
    static KNNNewsFeedItemPtr evaluationItem(const base::Value& reply, const base::Value& info);
    static KNNNewsFeedItemPtr wantToGoItem(const base::Value& reply);
    // One attachment per entry of "photo_list"; nothing for a reply without one.
    static std::optional<KNNNewsFeedItemBase::Attachments> getAttachments(const base::Value& reply);
};
