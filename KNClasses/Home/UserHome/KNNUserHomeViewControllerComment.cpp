// The member's home's comment bar parameters for a timeline row.

#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSentComment.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Kinds not listed are commented on as blogs-like items: kind 2, "id", "user_id".
const KNNHomePagesViewController::CommentKind kUserHomeCommentKinds[] = {
    {{503, 504}, {15, "status_id", "owner_id"}},
    {{580}, {10, "status_id", "owner_id"}},
    {{2108, 2109}, {4, "status_id", "owner_id"}},
    {{1101}, {5, "cid", "uid"}},
    {{1104}, {6, "id", "owner_id"}},
    {{1105}, {7, "want_to_id", "owner_id"}},
    {{601, 2012}, {2, "id", "user_id"}},
    {{701, 8024, 8026, 8028}, {13, "pid", "uid"}},
    {{709}, {0, "aid", "uid"}},
    {{710}, {11, "pid", "uid"}},
    {{2013, 8905}, {1, "pid", "uid"}},
    {{111}, {12, "id", "user_id"}},
    {{103, 8025, 8027, 8029}, {14, "id", "user_id"}},
    {{102, 104, 107, 110, 2003, 2004, 2005, 2006, 2009, 3801, 3802, 3803, 3804, 8001, 8002, 8020, 8022},
     {3, "id", "user_id"}},
};

} // namespace

// Looks the item's type up in the table and corrects the result in two steps before barParams
// builds the dictionary. It is static and gets the owner as an argument; commentParams passes
// ownerId_.
base::Dictionary KNNUserHomeViewController::publishParams(const KNNNewsFeedItemBase& item, const gfx::Rect& cellFrame,
                                                          int64_t ownerId) {
    const int32_t type = item.type();
    KNNCommentTarget target = commentTargetOf(type, kUserHomeCommentKinds);
    int64_t id = item.feedSourceId();
    // Several photos of one upload are commented on as their album.
    if (type == 2013 && item.attachedPhotoCount() >= 2) {
        // Only the id key changes. A 2013 item with three photos keeps kind 1 and "uid" from the
        // table but goes out with "aid" instead of "pid"; with one photo it keeps "pid".
        target.idKey = "aid";
    }
    if (const auto* favourite = dynamic_cast<const KNNCollectionFeedItem*>(&item)) {
        id = item.feedId();
        // The table has no 65531, so the target arrives here as kind 2 with "id" and "user_id".
        // Collection type 2 turns the kind into 14 and any other into 3; the keys stay.
        if (type == 65531) {
            target.kind = favourite->collectionType() == 2 ? 14 : 3;
        }
    }
    base::Dictionary params = KNNSentComment::barParams(item, cellFrame, target, id, ownerId, kCollapsedCover);
    // The voice is tested last because voice() may be null and exists only on the simple item.
    if (const auto* simple = dynamic_cast<const KNNSimpleFeedItem*>(&item); simple && type == 580 && simple->voice()) {
        params.set("voice_id", base::Value(int64_t{simple->voice()->voiceID()}));
    }
    return params;
}
