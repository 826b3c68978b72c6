#pragma once
// What the member does to a feed of the list through its buttons and the more sheet: like or take the like
// back, delete it (hidden on the server too), follow its author specially, or block the author's feeds after
// asking. Each answer shows as a heads-up on the feed screen.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <memory>
#include <string>

class KNNewsFeedNativeViewController;

class KNNewsFeedItemOps final : public std::enable_shared_from_this<KNNewsFeedItemOps> {
public:
    static constexpr double kBlockResultSeconds = 1.0;

    explicit KNNewsFeedItemOps(KNNewsFeedNativeViewController& screen) : screen_(screen) {}

    // What a block answer tells the member.
    static std::string blockResultText(const base::Value& reply);

    void likeItem(const KNNFeedItemPtr& item, bool like);
    void deleteItem(const KNNFeedItemPtr& item);
    void addFocusFriend(const KNNFeedItemPtr& item);
    // Asks first; the first button confirms, and the answer is shown for a second.
    void blockFriend(const KNNFeedItemPtr& item);

private:
    KNNewsFeedNativeViewController& screen_;
    base::SequenceChecker sequence_;
};
