/*
 * Picks the operation mask of a feed in two steps. The feed type first selects a rule group, or
 * one of the single rules for ungrouped types, and the screen and list select the mask within it.
 * Ownership then only takes bits away, so a feed never gains an operation from who wrote it.
 */
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedOperationManger.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

// One rule group: the mask on a home list, on the recommended feeds, on the feed screen's special-follow list,
// on any other list of the feed screen, and anywhere else.
struct RuleGroup {
    // An initializer_list does not own its numbers. They live as long as the static table below,
    // so a group must not be built from a temporary list and kept.
    std::initializer_list<uint32_t> types;
    int32_t homeList, recommended, specialFollow, feedScreen, other;
};

const std::array<RuleGroup, 6>& ruleGroups() {
    static const std::array<RuleGroup, 6> groups = {{
        {{102, 103, 104, 107, 110, 601, 701, 709, 2003, 2004, 2005, 2006, 2009, 2012, 2013, 2032, 2035, 2036, 2038},
         1,
         1,
         1,
         31,
         3},
        {{111, 710, 8020, 8022}, 1, 1, 1, 15, 3},
        {{503, 504, 2108, 2109}, 0, 2, 0, 30, 2},
        {{580, 1101, 1104, 1105}, 0, 2, 0, 14, 2},
        {{2002, 2015}, 3, 2, 0, 14, 2},
        {{501}, 2, 2, 0, 14, 2},
    }};
    return groups;
}

bool operationListed(std::initializer_list<uint32_t> types, uint32_t type) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

} // namespace

int32_t KNNNewsFeedOperationManger::getOperationTypeByNewsFeedType(uint32_t feedType, int32_t pageType, int32_t pageTab,
                                                                   bool isMyFeed, bool isMyPage, bool isPage) {
    // Collect and delete, the mask for a type that no rule names.
    int32_t mask = 3;
    bool grouped = false;
    for (const RuleGroup& group : ruleGroups()) {
        if (!operationListed(group.types, feedType)) {
            continue;
        }
        grouped = true;
        // The user's own home fails this test and, like the detail header, ends at the last
        // column.
        if ((pageType == 0 || pageType == 1) && !isMyPage) {
            mask = group.homeList;
        } else if (pageType == 4) {
            mask = group.recommended;
        } else if (pageType == 2) {
            mask = pageTab == kSpecialFollowList ? group.specialFollow : group.feedScreen;
        } else {
            mask = group.other;
        }
        break;
    }
    if (!grouped) {
        if (feedType == 411) {
            // Returns at once, so the ownership filters below do not touch this mask of delete and
            // block.
            return 6;
        }
        if (feedType >= 8001 && feedType <= 8004) {
            mask = pageTab == kSpecialFollowList ? 0 : 2;
        } else if (feedType == 8024 || feedType == 8025) {
            mask = 14;
        } else if (operationListed({8026, 8027, 8028, 8029, 8197, 8201, 8905, 8906}, feedType)) {
            mask = 2;
        } else if (feedType == 65531) {
            mask = pageTab == kCollectionSubPage ? 1 : (isMyPage ? 2 : 0);
        }
    }
    // One's own feed loses block and special follow: 31 becomes 19, and 14 becomes 2.
    if (isMyFeed) {
        mask &= KNNFeedOperationSendToFriend | KNNFeedOperationDelete | KNNFeedOperationCollect;
    }
    // A page's feed loses only special follow: 31 becomes 23.
    if (isPage) {
        mask &= KNNFeedOperationSendToFriend | KNNFeedOperationBlock | KNNFeedOperationDelete | KNNFeedOperationCollect;
    }
    return mask;
}
