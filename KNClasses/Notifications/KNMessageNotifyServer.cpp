/*
 * Turns notice records into calls to the server, marks in the local store and rows for the tables.
 * The read and remove calls shape a small dictionary and hand it to send, which adds the session
 * key and, as they pass no handlers, leaves a failure to the log. Tap counts and red dots bypass
 * send and go to the statistician or the store. The item makers touch neither server nor store:
 * they read one record and fill a fresh KNMessageNotifyTableItem, whose type decides how the cell
 * lays it out.
 */
#include "KNClasses/Notifications/KNMessageNotifyServer.h"

#include "KNClasses/Notifications/KNNoticeText.h"

#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNotifyTypeManager.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/DataPersistence/KCNoticeRecord.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLUtility.h"

#include "platform/base/Log.h"

namespace {

using Store = KCDataPersistenceAssistant;
using kn_notices::firstOf;
using kn_notices::idTexts;
using kn_notices::valueText;

} // namespace

int32_t KNMessageNotifyServer::typeOf(const base::Value& record) {
    return static_cast<int32_t>(KCNoticeRecord::integer(record["type"]));
}

std::string KNMessageNotifyServer::typeText(const base::Value& record) {
    return KCNoticeRecord::integer(record["likeMsg"]) == 1 ? std::to_string(KNNotifyTypeManager::kLikeParentType)
                                                           : valueText(record["type"]);
}

void KNMessageNotifyServer::send(base::Dictionary params, std::string_view method,
                                 std::function<void(const base::Value&)> done,
                                 std::function<void(const KCError&)> failed) {
    params.set("session_key", base::Value(KCMainUser::sharedInstance()->sessionKey()));
    auto assistant = KCGeneralRequestAssistant::requestAssistant();
    if (done) {
        assistant->setOnCompletion(std::move(done));
    }
    // The callback can run after this call has returned, so it owns a std::string; the string_view
    // could by then point at freed text.
    assistant->setOnError(failed ? std::move(failed) : [method = std::string(method)](const KCError& error) {
        base::log(base::LogLevel::Debug, "error...." + method + " " + error.titleForError());
    });
    assistant->sendQuery(params, method);
}

void KNMessageNotifyServer::countTap(const base::Array& extras) {
    KNStatistician::sharedStatistican()->addRecordWithIdentifier("notify", extras, std::nullopt, false);
}

// The key passed on is the source id with a colon after it, so 123 gives "123:". Without an id it
// would be a bare colon, so nothing is removed.
void KNMessageNotifyServer::removeRedDot(const base::Value& sourceId, int type) {
    const std::string source = valueText(sourceId);
    if (!source.empty()) {
        Store::sharedInstance()->removeRedDotValue(source + ":", type);
    }
}

// An absent argument leaves its key out of the query, while an empty string that is present is
// still sent. setTipsRead passes both.
void KNMessageNotifyServer::readNewsRequestBySourceid(const std::optional<std::string>& sourceId,
                                                      const std::optional<std::string>& type) {
    base::Dictionary params;
    if (type) {
        params.set("type", base::Value(*type));
    }
    if (sourceId) {
        params.set("source_id", base::Value(*sourceId));
    }
    send(std::move(params), "news/readNewsBySourceId");
}

void KNMessageNotifyServer::readNewsMessageByMessageIds(const std::vector<std::string>& ids) {
    if (ids.empty()) {
        return;
    }
    std::string joined;
    for (const std::string& id : ids) {
        joined += (joined.empty() ? "" : ",") + id;
    }
    send(base::Dictionary{{"news_id", base::Value(joined)}}, "news/removeNewsById");
}

void KNMessageNotifyServer::sendNotifyRemoveMsg(const base::Value& record) {
    if (!record.isDictionary()) {
        return;
    }
    // The type stays empty when the record is no like and its type is neither number nor text; the
    // query then still goes out by source_id.
    std::string type;
    if (KCNoticeRecord::integer(record["likeMsg"]) == 1) {
        type = std::to_string(KNNotifyTypeManager::kLikeParentType);
    } else if (record["type"].isNumber() || record["type"].isString()) {
        type = std::to_string(KNNotifyTypeManager::convertLikeTypeToParentType(record));
    }
    send(base::Dictionary{{"source_id", base::Value(valueText(record["source_id"]))}, {"type", base::Value(type)}},
         "news/removeNewsBySourceId");
}

void KNMessageNotifyServer::sendNewsRemoveMsg(const base::Value& record) {
    const base::Value& id = record["id"];
    const std::string text = valueText(firstOf(id));
    if (text.empty()) {
        return;
    }
    send(base::Dictionary{{"news_id", base::Value(text)}}, "news/removeNewsById");
}

void KNMessageNotifyServer::sendNewsRemoveMsgs(const base::Array& records) {
    std::string ids;
    for (const base::Value& one : records) {
        // One id is taken from each record, so records with ids [5, 6] and 9 give "5,9", and a
        // record without an id is passed over. If none is left, the server gets no is_all_clear
        // either.
        const std::string text = valueText(firstOf(one["id"]));
        if (!text.empty()) {
            ids += (ids.empty() ? "" : ",") + text;
        }
    }
    if (ids.empty()) {
        return;
    }
    send(base::Dictionary{{"news_id", base::Value(ids)}, {"is_all_clear", base::Value(true)}}, "news/removeNewsById");
}

// A like is marked read on the server by source id, another tip by its message ids, and both are
// then marked in the store as well. A record that is neither changes no message, but the red dot
// for tips goes in every case.
void KNMessageNotifyServer::setTipsRead(const base::Value& tip) {
    const int32_t type = typeOf(tip);
    if (KCNoticeRecord::integer(tip["likeMsg"]) == 1) {
        readNewsRequestBySourceid(valueText(tip["source_id"]), std::to_string(KNNotifyTypeManager::kLikeParentType));
        // The store gets the record's own type here, not the parent type sent to the server above.
        // A source_id that gives no number falls back to 0.
        Store::setReplyMessageProcessed(KCNoticeRecord::idValue(tip["source_id"]).value_or(0), 1, false, type);
    } else if (KNNotifyTypeManager::isTipsMessage(type)) {
        readNewsMessageByMessageIds(idTexts(tip["id"]));
        setTagFriendMessageProcessed(tip["id"]);
    }
    Store::sharedInstance()->removeAllRedDotValue(Store::kRedDotTips);
}

void KNMessageNotifyServer::setTagFriendMessageProcessed(const base::Value& ids) {
    if (ids.isArray()) {
        std::vector<int64_t> numbers;
        for (const base::Value& id : ids.asArray()) {
            if (const auto number = KCNoticeRecord::idValue(id)) {
                numbers.push_back(*number);
            }
        }
        Store::setMessageReadByMessageIds(numbers);
    } else if (ids.isNumber()) {
        Store::setMessageReadByMessageId(ids.asInt64().value_or(0));
    }
}

// --- Rows

KNMessageNotifyTableItemPtr KNMessageNotifyItems::getMessageReplyItem(const base::Value& record) {
    // Traced with names A, B, C, D, a user_count of 5, prefix "p", sufix "S", title "T" and no
    // likeMsg, the text grows to "A、B、C", then "A、B、C等5人", then "A、B、C等5人 p", and ends as
    // "A、B、C等5人 pS:T".
    auto item = std::make_shared<KNMessageNotifyTableItem>();
    item->takeHeads(record);
    const base::Value& names = record["user_name"];
    std::string message;
    if (names.isArray()) {
        for (size_t i = 0; i < names.asArray().size() && i < 3; ++i) {
            message += (i == 0 ? "" : "、") + valueText(names.asArray()[i]);
        }
    } else {
        message = valueText(names);
    }
    const int64_t users = KCNoticeRecord::integer(record["user_count"]);
    // The count comes from user_count, not from the length of the name list, and appears from 4
    // up, where three names no longer cover everyone.
    if (users > 3) {
        message += "等" + std::to_string(users) + "人";
    }
    if (record.contains("prefix")) {
        message += " " + valueText(record["prefix"]);
    }
    const std::string title = valueText(record["title"]);
    const std::string sufix = valueText(record["sufix"]);
    if (KCNoticeRecord::flag(record["isAtMessage"]) || KNMessageNotifyServer::typeOf(record) == 543) {
        message += title + sufix;
    } else {
        if (record.contains("sufix")) {
            // The mere presence of a likeMsg key, whatever its value, drops the colon, and so does
            // an empty title, which would leave the colon with nothing after it.
            message += !record.contains("likeMsg") && !title.empty() ? sufix + ":" : sufix;
        }
        message += title;
    }
    item->message = message;
    item->messageDes = KLUtility::getFormatTimeFromServerTime(record["time"]);
    item->isProcessed = KCNoticeRecord::flag(record["processed"]);
    item->type = KNMessageNotifyTableItem::kNotice;
    item->uid = KCNoticeRecord::idValue(firstOf(record["user_id"])).value_or(0);
    item->sourceId = KCNoticeRecord::idValue(record["source_id"]).value_or(0);
    item->userCount = users;
    return item;
}

KNMessageNotifyTableItemPtr KNMessageNotifyItems::friendRequestItem(const base::Value& record) {
    auto item = std::make_shared<KNMessageNotifyTableItem>();
    item->takeHeads(record);
    const std::string name = valueText(firstOf(record["user_name"]));
    const int32_t type = KNMessageNotifyServer::typeOf(record);
    if (type == 256) {
        item->message = name;
        if (record.contains("prefix")) {
            item->message += " " + valueText(record["prefix"]);
        }
        item->message += valueText(record["sufix"]);
        const std::string title = valueText(record["title"]);
        // An empty usermessage makes the cell skip that line and move the next one up, so the
        // quotes are added only around real text.
        item->usermessage = title.empty() ? std::string() : "“" + title + "”";
        item->otherMessage = std::to_string(KCNoticeRecord::integer(record["common_friend_count"])) + "个共同好友";
    } else {
        item->message = name;
        if (type == 581) {
            const std::string title = valueText(record["title"]);
            item->otherMessage = title.empty() ? std::string("通讯录好友") : title;
        }
    }
    item->messageDes = KLUtility::getFormatTimeFromServerTime(record["time"]);
    item->isProcessed = KCNoticeRecord::flag(record["processed"]);
    // Zero keeps the row's button live; another value makes the cell show a disabled button with
    // the answer's title, and 1 adds a spinner.
    item->dealOver = static_cast<int32_t>(KCNoticeRecord::integer(record["click"]));
    item->uid = KCNoticeRecord::idValue(firstOf(record["user_id"])).value_or(0);
    item->type = type == 256   ? KNMessageNotifyTableItem::kFriendRequest
                 : type == 581 ? KNMessageNotifyTableItem::kSuggestion
                               : KNMessageNotifyTableItem::kNotice;
    return item;
}

KNMessageNotifyTableItemPtr KNMessageNotifyItems::birthdayItem(const base::Value& record) {
    auto item = std::make_shared<KNMessageNotifyTableItem>();
    item->takeHeads(record);
    item->message = valueText(firstOf(record["user_name"]));
    item->messageDes = valueText(record["birthday"]) + "过生日，送上祝福吧！";
    // The record is not asked for a processed flag; true keeps the cell from drawing its red dot.
    item->isProcessed = true;
    item->type = KNMessageNotifyTableItem::kBirthday;
    item->uid = KCNoticeRecord::idValue(firstOf(record["user_id"])).value_or(0);
    return item;
}
