#pragma once
// Which operations the "more" button of a feed cell offers, as a mask of KNNFeedOperation bits: it depends on
// the kind of feed, the screen and list that show it, and who wrote it. The feed cell computes it when it lays
// out and shows its more button only for a mask other than 0.

#include <cstdint>

// The bits of the operation mask; the sheet lists them in the order of kKNNFeedOperationOrder.
enum KNNFeedOperation : int32_t {
    KNNFeedOperationCollect = 1,
    KNNFeedOperationDelete = 2,
    KNNFeedOperationBlock = 4,
    KNNFeedOperationSpecialFollow = 8,
    KNNFeedOperationSendToFriend = 16,
};

class KNNNewsFeedOperationManger {
public:
    // The list of the feed screen that shows a special follow's feeds, and the home sub-page of favourites.
    static constexpr int32_t kSpecialFollowList = 101;
    static constexpr int32_t kCollectionSubPage = 206;

    // pageType: the cell kind (0 page home, 1 user home, 2 feed screen, 3 detail header, 4 recommended feeds);
    // pageTab: the screen's list or sub-page (-1 when it has none).
    static int32_t getOperationTypeByNewsFeedType(uint32_t feedType, int32_t pageType, int32_t pageTab, bool isMyFeed,
                                                  bool isMyPage, bool isPage);
};
