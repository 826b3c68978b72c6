// The homes' comment bar over a feed or timeline row: the bar opened by the comment button, and the sent
// comment shown under its row at once.

#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSentComment.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Home/UserHome/KNNHomePagesViewController.h"

#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLUtility.h"

#include "platform/gfx/Screen.h"

#include <algorithm>

// Carries a comment from the tap on a row back to that same row once it is sent. The tap handler
// builds the bar's parameters and stores the log fields in statisticalParams_; the send handler
// reads them later, so the bar has to be opened before a send is recorded. The row is then found
// again by the feed id in userInfo rather than by position, its summary is changed, and the table
// is reloaded. The comment target of a type comes from a table search where the first matching row
// wins and no match gives a default target.
KNNCommentTarget KNNHomePagesViewController::commentTargetOf(int32_t type, std::span<const CommentKind> kinds) {
    for (const CommentKind& row : kinds) {
        if (std::find(row.types.begin(), row.types.end(), type) != row.types.end()) {
            return row.target;
        }
    }
    return KNNCommentTarget();
}

std::optional<std::string> KNNHomePagesViewController::feedMisc(const KNNNewsFeedItemBase& item) {
    // Items outside these three classes get nullopt, and the tap handler then leaves the "misc"
    // key out of the bar's parameters.
    if (!dynamic_cast<const KNNSimpleFeedItem*>(&item) && !dynamic_cast<const KNNPhotoFeedItem*>(&item) &&
        !dynamic_cast<const KNNSharedPhotoFeedItem*>(&item)) {
        return std::nullopt;
    }
    const auto* footer = dynamic_cast<const KNNNewsFeedFooterParts*>(&item);
    return KNActionLogManager::getInstance()->getMiscWithHtf(std::nullopt, footer && footer->voice() != nullptr, 0);
}

bool KNNHomePagesViewController::newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data,
                                                                  const gfx::Rect& frame) {
    if (code != static_cast<int32_t>(KNNFeedActionCode::Comment) || !data || !plugin_) {
        return true;
    }
    base::Dictionary params = commentParams(*data, frame);
    if (const auto misc = feedMisc(*data)) {
        params.set("misc", *misc);
    }
    statisticalParams_ = base::Dictionary{{"identifier", "reply"},
                                          {"extra1", KNPageIdentity::pageIDWithSource(*this)},
                                          {"extra2", std::to_string(data->feedId())},
                                          {"extra3", std::to_string(data->type())},
                                          {"expand", std::to_string(data->userId())}};
    plugin_->createMiniPublisher(params);
    return true;
}

void KNNHomePagesViewController::onClickMiniPublisherSendButton(const base::Dictionary& info,
                                                                const base::Dictionary& userInfo) {
    KNNFeedLeavingBase::recordSentComment(*this, statisticalParams_, atFriendsInfo_);
    showSentComment(info, userInfo);
}

void KNNHomePagesViewController::showSentComment(const base::Dictionary& info, const base::Dictionary& userInfo) {
    // An id that is missing or unreadable becomes 0, which stands for no row to look for.
    const int64_t feedId = userInfo.find("cell_feed_id").asInt64().value_or(0);
    if (feedId == 0) {
        return;
    }
    KNNFeedItemPtr item;
    for (size_t i = 0; i < listCount() && !item; ++i) {
        if (auto row = listItem(i); row && row->feedId() == feedId) {
            item = std::move(row);
        }
    }
    // Casting a null item gives null, so this one check covers both a row that is no longer listed
    // and an item without footer parts.
    auto* footer = dynamic_cast<KNNNewsFeedFooterParts*>(item.get());
    if (!footer) {
        return;
    }
    auto comment = KNNSentComment::comment(info, userInfo, gfx::Screen::size().width - 37, true);
    // Holds item by reference, so it has to run before this method returns. The play to stop is
    // named by the voice url's MD5 together with the item's address, so the same url under another
    // row is a different play.
    KNNSentComment::addToSummary(*footer, item, std::move(comment), [&item](const KNNNewsFeedComment& replaced) {
        KNNAudioPlayListManager::shareInstance()->stopSpecial(
            NSStringEx::md5(replaced.voice()->voiceUrl().value_or("")).value_or(""),
            KLUtility::getInstanceAddress(item.get()));
    });
    tableView_->reloadData();
}
