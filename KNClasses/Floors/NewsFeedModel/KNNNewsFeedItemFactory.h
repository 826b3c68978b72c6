#pragma once
// Which item class builds a feed object of a type code, and the parse of a page of feed objects into items.
// Codes outside the table (105, 503, 580, negative ones ...) are dropped, as is an application card whose
// applications are all installed. Builders keep no state: any thread, several at once.

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <vector>

struct KNNNewsFeedItemFactory {
    using Items = std::vector<KNNNewsFeedItemPtr>;

    // The item of one feed object; nothing for a code outside the table or an object its class refuses.
    static KNNNewsFeedItemPtr itemWithFeed(const base::Value& feed, int32_t cellType);
    // One item per feed object that yields one, in order; entries that are not dictionaries are skipped.
    static Items itemsWithFeeds(const base::Value& feeds, int32_t cellType);
};
