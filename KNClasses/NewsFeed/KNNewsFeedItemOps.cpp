/*
 * Carries out what a member does to a feed or its author: like, delete, follow or block. Likes and
 * deletions change the local rows and send their request without waiting for a reply. Following
 * and blocking leave the list alone and only show a message once the server answers. Those answers
 * are bound weakly, since they may arrive after this object is gone.
 */
#include "KNClasses/NewsFeed/KNNewsFeedItemOps.h"

#include "KNClasses/Floors/NewsFeedCell/KNLikeRequest.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/NewsFeedModel/KNNFeedLogPost.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"
#include "platform/base/WeakCallback.h"

#include <algorithm>

// Only a result of 1 is success; a missing result reads as 0 and so as failure. A failure shows
// the server's own message, or the fixed text when that is missing or empty.
std::string KNNewsFeedItemOps::blockResultText(const base::Value& reply) {
    if (reply.find("result").asInt64().value_or(0) == 1) {
        return "屏蔽成功";
    }
    const std::string message(reply.find("error_msg").asString().value_or(""));
    return message.empty() ? std::string("屏蔽失败啦～") : message;
}

void KNNewsFeedItemOps::likeItem(const KNNFeedItemPtr& item, bool like) {
    sequence_.check();
    const std::string owner = std::to_string(item->userId());
    // The current flag guards against repeats: a like on a feed already liked changes no count and
    // sends nothing. A first like turns a count of 4 into 5 and the flag into 1.
    if (like && item->is_like() == 0) {
        item->setLike_count(item->like_count() + 1);
        item->setIs_like(1);
        KNLikeRequest::create()->addLike(item->gid(), owner);
    } else if (!like && item->is_like() == 1) {
        // Taking a like back always clears the flag; the count never goes below 0.
        item->setLike_count(std::max<int64_t>(0, item->like_count() - 1));
        item->setIs_like(0);
        KNLikeRequest::create()->removeLike(item->gid(), owner);
    }
    screen_.reloadTable();
}

void KNNewsFeedItemOps::deleteItem(const KNNFeedItemPtr& item) {
    sequence_.check();
    KNNewsFeedNativeViewController::recordFeedEvent("delete", *item);
    // Hides the feed for the member on the server too.
    std::make_shared<KNNNewsFeedReadPost>()->requestWithId(base::Value(item->feedId()), item->type(),
                                                           base::Value(item->feedSourceId()), base::Value(int64_t{0}));
    KNNewsFeedNativeViewController::stopVoicePlayback();
    // Without a model the server has already been told and the voice stopped; only the list step
    // is left out.
    const auto feeds = screen_.feedModel();
    if (!feeds) {
        return;
    }
    // The table's delegate is detached while the row is taken out and put back before the reload.
    // rows refers to the model's own list, so the erase changes the model itself.
    screen_.setTableViewDelegate(false);
    auto& rows = feeds->resultAry();
    // Rows are of mixed types, and the pointer form of any_cast gives null for a row that is no
    // feed instead of throwing. Matching goes by feed id, so another object for the same feed is
    // found too.
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const KNModel::Row& row) {
        const auto* feed = std::any_cast<KNNNewsFeedItemPtr>(&row);
        return feed && *feed && (*feed)->feedId() == item->feedId();
    });
    if (it != rows.end()) {
        rows.erase(it);
    }
    screen_.setTableViewDelegate(true);
    screen_.reloadTable();
    if (rows.empty()) {
        screen_.showOverlayViewWithStatus(3);
    }
}

void KNNewsFeedItemOps::addFocusFriend(const KNNFeedItemPtr& item) {
    sequence_.check();
    auto request = KCBaseRequest::create();
    // The error handler below shows the message itself, so the request's own display is turned
    // off.
    request->setAutoShowError(false);
    const std::string name = item->userName();
    request->setOnCompletion(base::bindWeak(this, [name](KNNewsFeedItemOps& ops, const base::Value& reply) {
        // Only a non-empty dictionary counts as success; any other reply shows nothing.
        if (reply.isDictionary() && reply.size() > 0) {
            ops.screen_.showSimpleHUD("你已关注好友" + name);
        }
    }));
    request->setOnError(base::bindWeak(
        this, [](KNNewsFeedItemOps& ops, const KCError& error) { ops.screen_.showSimpleHUD(error.titleForError()); }));
    request->sendQuery(base::Dictionary{{"session_key", KCMainUser::sharedInstance()->sessionKey()},
                                        {"uid", base::Value(item->userId())}},
                       "friends/addFocusFriend");
}

void KNNewsFeedItemOps::blockFriend(const KNNFeedItemPtr& item) {
    sequence_.check();
    const int64_t uid = item->userId();
    // Nothing is sent until the member confirms. The handler keeps a copy of the id, so it does
    // not depend on the feed item.
    auto alert = KVAlertView::alertViewWith(
        "确定屏蔽 " + item->userName() + " 的新鲜事吗？", std::string("提示：可在设置里取消屏蔽。"), "取消", nullptr,
        "确定", base::bindWeak(this, [uid](KNNewsFeedItemOps& ops) {
            auto request = KCBaseRequest::create();
            request->setAutoShowError(false);
            // ops is only a reference for the length of this handler, while the reply comes later,
            // so it is bound weakly once more.
            request->setOnCompletion(base::bindWeak(&ops, [](KNNewsFeedItemOps& shown, const base::Value& reply) {
                shown.screen_.showSimpleHUD(blockResultText(reply), kBlockResultSeconds);
            }));
            request->setOnError(base::bindWeak(&ops, [](KNNewsFeedItemOps& shown, const KCError& error) {
                shown.screen_.showSimpleHUD(error.titleForError(), kBlockResultSeconds);
            }));
            request->sendQuery(base::Dictionary{{"session_key", KCMainUser::sharedInstance()->sessionKey()},
                                                {"uids", base::Value(std::to_string(uid))}},
                               "friends/banfriend");
        }));
    alert->show();
}
