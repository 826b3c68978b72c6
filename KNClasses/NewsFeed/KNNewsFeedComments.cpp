/*
 * Carries a comment from the tap on a feed to its place in the list. openBar notes which feed is
 * being commented on and shows the bar, atFriendFinished keeps the picked friends, and sent uses
 * both for the record before adding the comment to the feed's summary. The redraw is put off: sent
 * only raises a flag, and pullDownFinished reloads the table when it finds that flag set.
 */
#include "KNClasses/NewsFeed/KNNewsFeedComments.h"

#include "KNClasses/NewsFeed/KNNFeedLeaving.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLUtility.h"
#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSentComment.h"
#include "KNClasses/Floors/NewsFeedModel/KNNShareCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "platform/gfx/Screen.h"

#include <algorithm>

namespace {

// Turns a feed type into the comment kind and the names of the id and owner keys. No type stands
// in two lists, so the order of the tests does not matter; a new type must be added to just one of
// them.
KNNCommentTarget commentTargetFor(const KNNNewsFeedItemBase& item) {
    const int32_t type = item.type();
    auto in = [type](std::initializer_list<int32_t> types) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    if (in({102,  104,  107,  110,  2003, 2004, 2005, 2006, 2009, 2032, 2035,
            2036, 3801, 3802, 3803, 3804, 8001, 8002, 8020, 8022, 65531})) {
        return {3, "id", "user_id"};
    }
    if (in({103, 8025, 8027, 8029})) {
        return {14, "id", "user_id"};
    }
    if (type == 111) {
        return {12, "id", "user_id"};
    }
    if (in({503, 504})) {
        return {15, "status_id", "owner_id"};
    }
    if (in({2108, 2109})) {
        return {4, "status_id", "owner_id"};
    }
    if (type == 580) {
        return {10, "status_id", "owner_id"};
    }
    if (in({701, 8024, 8026, 8028})) {
        return {13, "pid", "uid"};
    }
    if (type == 710) {
        return {11, "pid", "uid"};
    }
    if (type == 709) {
        return {0, "aid", "uid"};
    }
    if (in({2013, 2038})) {
        // Here the id key depends on the number of pictures: a feed of type 2013 with three photos
        // gives "aid", one with a single photo gives "pid". An item that is not a photo feed also
        // gets "pid".
        const auto* photo = dynamic_cast<const KNNPhotoFeedItem*>(&item);
        return {1, photo && photo->photos().size() >= 2 ? "aid" : "pid", "uid"};
    }
    if (type == 8905) {
        return {1, "pid", "uid"};
    }
    if (type == 1101) {
        return {5, "cid", "uid"};
    }
    if (type == 1104) {
        return {6, "id", "owner_id"};
    }
    if (type == 1105) {
        return {7, "want_to_id", "owner_id"};
    }
    // Types in none of the lists end here, so 505, for example, gets kind 2 with "id" and
    // "user_id".
    return {2, "id", "user_id"};
}

} // namespace

base::Dictionary KNNewsFeedComments::publishParams(const KNNNewsFeedItemBase& item, const gfx::Rect& cellFrame) {
    return KNNSentComment::barParams(item, cellFrame, commentTargetFor(item), item.feedSourceId(), item.userId(), 0.0);
}

// The feed must not be null, as it is read without a check.
void KNNewsFeedComments::openBar(const KNNFeedItemPtr& data, const gfx::Rect& frame,
                                 std::weak_ptr<KNMiniPublisherDelegate> listener) {
    sequence_.check();
    // The plug-in is made once and then reused. The listener is taken only at that moment; one
    // passed to a later call is not used.
    if (!nativePlugIn_) {
        nativePlugIn_ = std::make_shared<KNNativePlugIn>(screen_.sharedFromThis());
        nativePlugIn_->setOtherDelegate(std::move(listener));
    }
    // Replaced at each opening, so the record written by sent describes the feed whose bar was
    // opened last.
    statisticalParams_ =
        base::Dictionary{{"identifier", "reply"},
                         {"extra1", KNPageIdentity::pageIDWithSource(KNNewsFeedNativeViewController::kClassName)},
                         {"extra2", std::to_string(data->feedId())},
                         {"extra3", std::to_string(data->type())},
                         {"expand", std::to_string(data->userId())}};
    base::Dictionary params = publishParams(*data, frame);
    // The voice belongs to the footer parts, hence the separate cast. Only the five kinds tested
    // below get "misc", and only if they have a footer; other feeds go out without that entry.
    const auto* footer = dynamic_cast<const KNNNewsFeedFooterParts*>(data.get());
    if (footer &&
        (dynamic_cast<const KNNSimpleFeedItem*>(data.get()) || dynamic_cast<const KNNPhotoFeedItem*>(data.get()) ||
         dynamic_cast<const KNNCheckInFeedItem*>(data.get()) ||
         dynamic_cast<const KNNSharedPhotoFeedItem*>(data.get()) ||
         dynamic_cast<const KNNShareCheckInFeedItem*>(data.get()))) {
        params.set("misc",
                   KNActionLogManager::sharedInstance()->getMiscWithHtf(std::nullopt, footer->voice() != nullptr, 0));
    }
    // Scrolling stays off until pullDownFinished turns it on again, so each opening relies on that
    // call.
    screen_.setPublishViewScrollEnabled(false);
    screen_.showPublishView(false, true);
    nativePlugIn_->createMiniPublisher(params);
}

// The new list replaces the old one, and only when dismissed is true; otherwise the earlier choice
// stays.
bool KNNewsFeedComments::atFriendFinished(const base::Array& friends, bool dismissed) {
    sequence_.check();
    if (dismissed) {
        atFriendsInfo_ = friends;
    }
    return true;
}

void KNNewsFeedComments::sent(const base::Dictionary& info, const base::Dictionary& userInfo) {
    sequence_.check();
    // Recorded before the early returns, so a comment whose feed is no longer in the list still
    // counts.
    KNNFeedLeaving::recordSentComment(screen_, statisticalParams_, atFriendsInfo_);
    // A missing or non-integer id becomes 0, which is treated as no feed.
    const int64_t feedId = userInfo.find("cell_feed_id").asInt64().value_or(0);
    const auto feeds = screen_.feedModel();
    if (feedId == 0 || !feeds) {
        return;
    }
    KNNFeedItemPtr item;
    for (size_t i = 0; i < feeds->rowCount(); ++i) {
        if (auto row = feeds->feedAtIndex(static_cast<int64_t>(i)); row && row->feedId() == feedId) {
            item = row;
            break;
        }
    }
    // The cast of a null item gives null, so this one test covers both a feed that was not found
    // and a feed without a footer.
    auto* footer = dynamic_cast<KNNNewsFeedFooterParts*>(item.get());
    if (!footer) {
        return;
    }
    // Laid out as the list lays out a feed's comments.
    auto comment = KNNSentComment::comment(info, userInfo, gfx::Screen::size().width - 72);
    // The callback stops the voice of the comment it is handed, naming the playback by the md5 of
    // the voice address and the address of the comment object.
    KNNSentComment::addToSummary(*footer, item, std::move(comment), [](const KNNNewsFeedComment& replaced) {
        KNNAudioPlayListManager::shareInstance()->stopSpecial(
            NSStringEx::md5(replaced.voice()->voiceUrl().value_or("")).value_or(""),
            KLUtility::getInstanceAddress(&replaced));
    });
    // Reached only when a feed was found and passed to the summary, so the other paths cause no
    // reload.
    isTableViewNeedUpdate_ = true;
}

void KNNewsFeedComments::pullDownFinished() {
    sequence_.check();
    screen_.setPublishViewScrollEnabled(true);
    // The flag is cleared before the reload. Three comments sent before one pull-down cost one
    // reload, and a further pull-down without a new comment costs none.
    if (isTableViewNeedUpdate_) {
        isTableViewNeedUpdate_ = false;
        screen_.reloadTable();
    }
}
