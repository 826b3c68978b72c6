/*
 * Answers friend requests and asks suggested people to be friends. confirmFriendsRequest picks the
 * call from the button's action and the row's section, marks the row at once and redraws the
 * table; the server's answer then settles the state. For requests the answer goes into the stores
 * and the tab is read again, while a suggestion keeps its state only in its row item. Failures go
 * through reloadWithError, which reads the tab again and shows the error.
 */
#include "KNClasses/Notifications/KNMessageNotifyRequests.h"

#include "KNClasses/Notifications/KNMessageNotifyServer.h"
#include "KNClasses/Notifications/KNNoticeText.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/DataPersistence/KCNoticeRecord.h"
#include "KCCommon/KCError.h"
#include "KLBaseLibs/KLUtility.h"
#include "core/Pinyin.h"

#include "platform/base/WeakCallback.h"

namespace {

using Store = KCDataPersistenceAssistant;
using kn_notices::firstOf;
using kn_notices::valueText;

} // namespace

void KNMessageNotifyRequests::confirmFriendsRequest(int action, KNMessageNotifyTableItemCell& cell) {
    sequence_.check();
    const auto item = cell.itemData();
    if (!item) {
        return;
    }
    const int section = item->indexPath.section;
    const int row = item->indexPath.row;
    // Section 1 of the friends tab holds the suggestions, which live in the model's
    // recommendFriends and not in its records.
    const bool suggestion = host_.notices().type() == KNMessageNotifyHost::kFriends && section == 1;
    const base::Value record = host_.recordAt(row);
    // Action 1 accepts and 0 denies; any other value asks for friendship, by the item for a
    // suggestion or by the stored record for a request.
    if (action == 1) {
        acceptFriendsRequest(item->uid, record);
    } else if (action == 0) {
        abortFriendsRequest(item->uid, record);
    } else if (suggestion) {
        addRecommendFriend(item);
    } else {
        commendFriendsRequest(item->uid, record);
    }
    if (suggestion) {
        // Shown as running until the reply turns it into 4 (sent) or an error puts it back to 0.
        item->dealOver = 1;
    } else if (static_cast<size_t>(row) < host_.notices().data().size()) {
        host_.notices().data()[static_cast<size_t>(row)].set("click", base::Value(1));
    }
    if (const auto& table = host_.table()) {
        table->reloadData();
    }
}

// Reading the tab again from the stores replaces the click mark that confirmFriendsRequest put on
// the shown row only. The part is held weakly, so a late error after the screen has closed does
// nothing.
std::function<void(const KCError&)> KNMessageNotifyRequests::reloadWithError() {
    return base::bindWeak(this, [](KNMessageNotifyRequests& self, const KCError& error) {
        self.host_.refreshData();
        KLUtility::showSimpleAlertView(error.titleForError(), self.host_.hostView());
    });
}

void KNMessageNotifyRequests::addToFriendList(const base::Value& request) {
    // These fields may come as arrays, of which the first entry counts. Without an id, a name and
    // a head picture nobody is added.
    const auto id = KCNoticeRecord::idValue(firstOf(request["user_id"]));
    const auto name = firstOf(request["user_name"]).asString();
    const auto head = firstOf(request["head_url"]).asString();
    if (!id || !name || !head) {
        return;
    }
    const base::Value friends = Store::getFriendList();
    base::Array list = friends.asArray().toArray();
    for (const base::Value& one : list) {
        // Someone already in the list is left unchanged, so accepting twice adds no second entry.
        if (KCNoticeRecord::idValue(firstOf(one["user_id"])) == id) {
            return;
        }
    }
    // The request supplies a single picture, which is used for all the picture sizes of the new
    // entry.
    const base::Value headUrl{std::string(*head)};
    list.push_back(base::Value(base::Dictionary{
        {"group", base::Value("")},
        {"head_url", headUrl},
        {"is_friend", base::Value(1)},
        {"is_online", base::Value(0)},
        {"network", base::Value("")},
        {"pinyin", base::Value(Pinyin::sharedInstance().covert(*name))},
        {"user_id", base::Value(*id)},
        {"user_name", base::Value(std::string(*name))},
        {"user_urls",
         base::Value(base::Dictionary{
             {"head_url", headUrl}, {"large_url", headUrl}, {"main_url", headUrl}, {"tiny_url", headUrl}})},
    }));
    Store::saveFriendList(base::Value(std::move(list)));
}

// A request answered: its server notice goes, the stored request keeps the answer and the tab shows it.
std::function<void(const base::Value&)> KNMessageNotifyRequests::answered(const base::Value& request, int answer,
                                                                          bool befriends) {
    auto reload = base::bindWeak(this, [](KNMessageNotifyRequests& self) { self.host_.refreshData(); });
    // The request is captured by value and only reload is weak, so the server notice and the
    // stores are still updated when the screen has closed before the answer. A null reply changes
    // nothing here.
    return [request, answer, befriends, reload](const base::Value& reply) {
        if (reply.isNull()) {
            return;
        }
        KNMessageNotifyServer::sendNewsRemoveMsg(request);
        // The answer is stored before the reload, so the tab that is read again already shows it:
        // 1 accepted, 0 denied, 2 friendship asked.
        Store::setFriendRequestClicked(request, answer);
        reload();
        if (befriends) {
            addToFriendList(request);
        }
    };
}

// The statistics record is added before the request is sent, so it counts attempts, including
// those the server refuses. Only this answer passes befriends as true and so adds the person to
// the stored friend list.
void KNMessageNotifyRequests::acceptFriendsRequest(int64_t userId, const base::Value& request) {
    sequence_.check();
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        "notify", base::Array{base::Value("1"), base::Value("2")}, std::nullopt, false);
    KNMessageNotifyServer::send(
        base::Dictionary{{"user_id", base::Value(std::to_string(userId))},
                         {"misc", base::Value(KNActionLogManager::sharedInstance()->getMiscWithHtf("526"))}},
        "friends/accept", answered(request, 1, true), reloadWithError());
}

void KNMessageNotifyRequests::abortFriendsRequest(int64_t userId, const base::Value& request) {
    sequence_.check();
    auto ignored = answered(request, 0, false);
    KNMessageNotifyServer::send(
        base::Dictionary{{"user_id", base::Value(std::to_string(userId))}}, "friends/deny",
        [request, ignored](const base::Value& reply) {
            // The notice goes even when the server answered without a reply.
            if (reply.isNull()) {
                // answered returns early on a null reply and otherwise removes the notice itself,
                // so the removal is sent exactly once either way.
                KNMessageNotifyServer::sendNewsRemoveMsg(request);
            }
            ignored(reply);
        },
        reloadWithError());
}

// Unlike accepting or denying, this sends a new friend request to the person behind the record.
// The record's type is appended to addfriendfrom, so the server can see which kind of record it
// came from.
void KNMessageNotifyRequests::commendFriendsRequest(int64_t userId, const base::Value& request) {
    sequence_.check();
    const std::string uid = std::to_string(userId);
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("addFriend", base::Array{base::Value("4")}, uid,
                                                                 false);
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        "notify", base::Array{base::Value("1"), base::Value("1")}, std::nullopt, false);
    KNMessageNotifyServer::send(base::Dictionary{{"uid", base::Value(uid)},
                                                 {"addfriendfrom", base::Value("3G_iphone_MSG_ADDRESSBOOK_addFriend_" +
                                                                               valueText(request["type"]))}},
                                "friends/request", answered(request, 2, false), reloadWithError());
}

// The completions share ownership of the item, so its state is updated even if the table has since
// dropped the row. No store is touched on success; only the table is redrawn.
void KNMessageNotifyRequests::addRecommendFriend(const KNMessageNotifyTableItemPtr& item) {
    sequence_.check();
    const std::string uid = std::to_string(item->uid);
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("addFriend", base::Array{base::Value("10")}, uid,
                                                                 false);
    auto reloadTable = base::bindWeak(this, [](KNMessageNotifyRequests& self) {
        if (self.host_.table()) {
            self.host_.table()->reloadData();
        }
    });
    auto failed = reloadWithError();
    KNMessageNotifyServer::send(
        base::Dictionary{{"uid", base::Value(uid)},
                         {"addfriendfrom", base::Value("3G_iphone_MSG_addFriend_" + item->algorithmType)}},
        "friends/request",
        [item, reloadTable](const base::Value& reply) {
            if (!reply.isNull()) {
                // Only a reply with a value marks the request as sent; with a null reply the row
                // keeps the running state.
                item->dealOver = 4;
                reloadTable();
            }
        },
        [item, failed](const KCError& error) {
            // The state is reset before failed reads the tab again, so the suggestion is untouched
            // when the rows are next drawn and can be asked again.
            item->dealOver = 0;
            failed(error);
        });
}
