#pragma once
// What the message centre tells the server without waiting for it (notices read or removed), the rows it makes
// of notice records, and the small readings of a record that its parts share. The calls are fire-and-forget:
// the caller changes its stores whatever the server answers.
//
// Main thread only.

#include "KNClasses/Notifications/KNMessageNotifyTableItemCell.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KCError;

class KNMessageNotifyServer {
public:
    // "news/readNewsBySourceId" with the type and source id, each only when given.
    static void readNewsRequestBySourceid(const std::optional<std::string>& sourceId,
                                          const std::optional<std::string>& type);
    // "news/removeNewsById" with the ids joined by ","; nothing without ids.
    static void readNewsMessageByMessageIds(const std::vector<std::string>& ids);
    // "news/removeNewsBySourceId" with the record's source id and type (635 for a like).
    static void sendNotifyRemoveMsg(const base::Value& record);
    // "news/removeNewsById" with the record's first id; with every record's, as a clearing, for a list.
    static void sendNewsRemoveMsg(const base::Value& record);
    static void sendNewsRemoveMsgs(const base::Array& records);
    static void setTipsRead(const base::Value& tip);
    static void setTagFriendMessageProcessed(const base::Value& ids);

    // A query with the member's session key; failures only go to the log unless `failed` takes them.
    static void send(base::Dictionary params, std::string_view method,
                     std::function<void(const base::Value&)> done = nullptr,
                     std::function<void(const KCError&)> failed = nullptr);
    // The tap counted under "notify".
    static void countTap(const base::Array& extras);
    static void removeRedDot(const base::Value& sourceId, int type);
    static int32_t typeOf(const base::Value& record);
    // The type the server files the record under: a like goes by its parent type.
    static std::string typeText(const base::Value& record);
};

// The rows of the centre's three lists, made from their records.
class KNMessageNotifyItems {
public:
    static KNMessageNotifyTableItemPtr getMessageReplyItem(const base::Value& record);
    static KNMessageNotifyTableItemPtr friendRequestItem(const base::Value& record);
    static KNMessageNotifyTableItemPtr birthdayItem(const base::Value& record);
};
