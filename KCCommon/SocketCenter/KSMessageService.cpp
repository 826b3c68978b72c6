#include "KCCommon/SocketCenter/KSMessageService.h"

#include "KCCommon/SocketCenter/KSChatMessageFactory.h"
#include "KCCommon/SocketCenter/KSMessageContentElement.h"

#include "core/Persistence/KSDatabase.h"
#include "core/Persistence/KSPersistenceContext.h"

namespace {

constexpr std::string_view kOrder = KSChatMessagePersistenceObject::kConversationOrder;
constexpr std::string_view kTable = "k_s_chat_message_persistence_object";
constexpr int kKeptTelType = 4;

base::Value id(uint64_t value) {
    return base::Value(static_cast<int64_t>(value));
}

base::Value text(std::string_view value) {
    return base::Value(value);
}

#define KS_UPDATE(column) "update k_s_chat_message_persistence_object set " column " = ? where local_message_id = ?"

// On the database's queue: see reviveMessageWithMsgKey.
bool reviveKnownKey(KSDatabase& db, std::string_view msgKey) {
    if (msgKey.empty()) {
        return false;
    }
    int64_t localId = 0;
    bool deleted = false;
    {
        auto rows =
            db.executeQuery("select local_message_id, is_deleted from k_s_chat_message_persistence_object where "
                            "msg_key = ? limit 1",
                            {text(msgKey)});
        if (!rows.next()) {
            return false;
        }
        localId = rows.longForColumnIndex(0);
        deleted = rows.longForColumnIndex(1) != 0;
    }
    if (deleted) {
        db.executeUpdate(KS_UPDATE("is_deleted"), {base::Value(0), base::Value(localId)});
    }
    return true;
}

} // namespace

KSMessageService::KSMessageService(std::shared_ptr<KSPersistenceContext> context,
                                   std::vector<const KSPersistenceClass*> moreClasses)
    : KSPersistenceService(std::move(context)) {
    this->context()->registerClass(KSChatMessagePersistenceObject::recordClass());
    for (const auto* cls : moreClasses) {
        this->context()->registerClass(*cls);
    }
}

KSChatMessagePtr
KSMessageService::createChatDialogObjectWithChatHistoryRecord(const KSChatMessagePersistenceObject* row) {
    if (!row) {
        return nullptr;
    }
    auto message = KSChatMessageFactory::classForIdentifier(row->classType);
    if (message) {
        message->initWithChatMessagePersistenceObject(*row);
    }
    return message;
}

KSMessageService::Messages KSMessageService::messagesFor(std::string_view criteria, const Arguments& arguments) {
    Messages messages;
    // The rows were read for these messages alone: each gives its texts to its message.
    for (const auto& row : findObjectsByClass<KSChatMessagePersistenceObject>(criteria, arguments)) {
        if (auto message = KSChatMessageFactory::classForIdentifier(row->classType)) {
            message->initWithChatMessagePersistenceObject(std::move(*row));
            messages.push_back(std::move(message));
        }
    }
    return messages;
}

KSChatMessagePtr KSMessageService::firstMessageFor(std::string_view criteria, const Arguments& arguments) {
    const auto row = findFirstObjectByClass<KSChatMessagePersistenceObject>(criteria, arguments);
    return createChatDialogObjectWithChatHistoryRecord(row.get());
}

bool KSMessageService::run(std::string_view sql, const Arguments& arguments) {
    bool ok = false;
    bool ran = false;
    context()->executeInDatabase([&](KSDatabase& db) {
        ran = true;
        ok = db.executeUpdate(sql, arguments);
    });
    return ran && ok;
}

KSMessageService::Messages KSMessageService::getLastMessagesWithUserId(std::string_view userId,
                                                                       std::string_view targetUserId, int count,
                                                                       bool includingDeleted) {
    if (userId.empty() || targetUserId.empty() || count <= 0) {
        return {};
    }
    if (includingDeleted) {
        return messagesFor(std::string(" where target_user_id = ? and tel_type != ?") + std::string(kOrder) +
                               " limit ?",
                           {text(targetUserId), base::Value(kKeptTelType), base::Value(count)});
    }
    return messagesFor(std::string(" where target_user_id = ? and class_type != 'secret_read' and class_type != "
                                   "'secret_capture' and is_deleted != 1") +
                           std::string(kOrder) + " limit ?",
                       {text(targetUserId), base::Value(count)});
}

KSMessageService::Messages
KSMessageService::getMessagesBeforeMessageWithTargetUserId(std::string_view targetUserId, std::string_view messageKey,
                                                           uint64_t localMessageId, int count, bool includingDeleted) {
    const auto key = static_cast<int64_t>(std::strtoull(std::string(messageKey).c_str(), nullptr, 10));
    return messagesFor(
        std::string(" where ((local_message_id < ? and cast(msg_key as unsigned long long) = ?) or cast(msg_key as "
                    "unsigned long long) < ?) and target_user_id = ? and is_deleted != ? and class_type != "
                    "'secret_read' and class_type != 'secret_capture'") +
            std::string(kOrder) + " limit ?",
        {id(localMessageId), base::Value(key), base::Value(key), text(targetUserId),
         base::Value(includingDeleted ? -1 : 1), base::Value(count)});
}

KSMessageService::Messages KSMessageService::getLastMessagesByMsgKeyCount(std::string_view targetUserId,
                                                                          std::string_view msgKey, int count) {
    return messagesFor(" where target_user_id = ? and tel_type != ? and msg_key = ? order by local_message_id desc "
                       "limit ?",
                       {text(targetUserId), base::Value(kKeptTelType), text(msgKey), base::Value(count)});
}

KSMessageService::Messages KSMessageService::getLastMessagesWithCount(int count) {
    return messagesFor("order by local_message_id desc limit ?", {base::Value(count)});
}

KSMessageService::Messages KSMessageService::getSentMessagesInState(uint32_t state) {
    return messagesFor(" where is_send = 1 and message_state = ? order by local_message_id asc",
                       {base::Value(static_cast<int64_t>(state))});
}

KSChatMessagePtr KSMessageService::getMessageWithLocalMessageId(uint64_t localMessageId) {
    if (localMessageId == 0) {
        return nullptr;
    }
    return firstMessageFor(" where local_message_id = ?", {id(localMessageId)});
}

KSChatMessagePtr KSMessageService::getMessageByMsgKey(std::string_view msgKey) {
    if (msgKey.empty()) {
        return nullptr;
    }
    return firstMessageFor(" where msg_key = ?", {text(msgKey)});
}

KSChatMessagePtr KSMessageService::getMessageByRecieveMsgKey(std::string_view msgKey, std::string_view targetUserId) {
    if (msgKey.empty()) {
        return nullptr;
    }
    return firstMessageFor(" where msg_key = ? and is_send = 0 and target_user_id = ?",
                           {text(msgKey), text(targetUserId)});
}

KSChatMessagePtr KSMessageService::getLastMessageWithTargetUserId(std::string_view targetUserId,
                                                                  bool includingDeleted) {
    if (targetUserId.empty()) {
        return nullptr;
    }
    if (includingDeleted) {
        return firstMessageFor(std::string(" where target_user_id = ?") + std::string(kOrder) + " limit 1",
                               {text(targetUserId)});
    }
    return firstMessageFor(std::string(" where target_user_id = ? and is_deleted != 1") + std::string(kOrder) +
                               " limit 1",
                           {text(targetUserId)});
}

KSChatMessagePtr KSMessageService::getLastValidMessageWithTargetUserId(std::string_view targetUserId) {
    if (targetUserId.empty()) {
        return nullptr;
    }
    return firstMessageFor(std::string(" where target_user_id = ? and message_state != 2 and message_state != 1") +
                               std::string(kOrder) + " limit 1",
                           {text(targetUserId)});
}

KSChatMessagePtr KSMessageService::getLastReceiveMessageWithTargetUserId(std::string_view targetUserId) {
    if (targetUserId.empty()) {
        return nullptr;
    }
    return firstMessageFor(std::string(" where target_user_id = ? and is_send = 0") + std::string(kOrder) + " limit 1",
                           {text(targetUserId)});
}

int KSMessageService::getSameRecordCount(const KSChatMessage& message) {
    return countOfObject(KSChatMessagePersistenceObject::recordClass(), " where target_user_id = ? and msg_key = ?",
                         {text(message.targetUserId()), text(message.msgKey())});
}

uint64_t KSMessageService::maxLocalMessageId() {
    uint64_t max = 0;
    context()->executeInDatabase([&](KSDatabase& db) {
        auto rows = db.executeQuery(std::string("select max(local_message_id) as m from ") + std::string(kTable));
        if (rows.next()) {
            max = static_cast<uint64_t>(rows.resultDictionary()["m"].asInt64().value_or(0));
        }
    });
    return max;
}

bool KSMessageService::reviveMessageWithMsgKey(std::string_view msgKey) {
    bool known = false;
    context()->executeInDatabase([&](KSDatabase& db) { known = reviveKnownKey(db, msgKey); });
    return known;
}

bool KSMessageService::insertUnlessMsgKeyStored(const KSChatMessage& message, std::string_view msgKey) {
    KSChatMessagePersistenceObject row(message);
    return saveObjectIf(row, [&](KSDatabase& db) {
        return !reviveKnownKey(db, msgKey) && !message.userId().empty() && !message.targetUserId().empty();
    });
}

bool KSMessageService::insertOneRecordWith(const KSChatMessage& message) {
    KSChatMessagePersistenceObject row(message);
    return saveOrUpdateObject(row);
}

bool KSMessageService::insertOneRecordIntoGlobalChatHistory(const KSChatMessage& message) {
    if (message.userId().empty() || message.targetUserId().empty()) {
        return false;
    }
    return insertOneRecordWith(message);
}

bool KSMessageService::updateMessage(const KSChatMessage& message) {
    const auto found =
        findFirstObjectByClass<KSChatMessagePersistenceObject>(" where local_message_id = ?", {id(message.objectId())});
    KSChatMessagePersistenceObject row(message);
    row.setPk(found ? found->pk() : 0);
    return saveOrUpdateObject(row);
}

bool KSMessageService::updateElementsForMessageWithLocalMessageId(uint64_t localMessageId,
                                                                  const KSElementList& elements) {
    const auto found =
        findFirstObjectByClass<KSChatMessagePersistenceObject>(" where local_message_id = ?", {id(localMessageId)});
    if (!found) {
        return false;
    }
    found->elements = KSMessageContentElement::archiveElements(elements);
    return saveOrUpdateObject(*found);
}

bool KSMessageService::updateMessageStateForMessageWithLocalMessageId(uint64_t localMessageId, uint32_t state) {
    return run(KS_UPDATE("message_state"), {base::Value(static_cast<int64_t>(state)), id(localMessageId)});
}

bool KSMessageService::updateMsgkeyForMessageWithLocalMessageId(uint64_t localMessageId, std::string_view msgKey) {
    return run(KS_UPDATE("msg_key"), {text(msgKey), id(localMessageId)});
}

bool KSMessageService::updateTimeStampForMessageWithLocalMessageId(uint64_t localMessageId, double timeStamp) {
    return run(KS_UPDATE("time_stamp"), {base::Value(timeStamp), id(localMessageId)});
}

bool KSMessageService::updateRetryCountForMessageWithLocalMessageId(uint64_t localMessageId, int32_t retryCount) {
    return run(KS_UPDATE("retry_count"), {base::Value(retryCount), id(localMessageId)});
}

bool KSMessageService::updateReadStatusForMessageWithLocalMessageId(uint64_t localMessageId, bool isRead) {
    return run(KS_UPDATE("has_read"), {base::Value(isRead ? 1 : 0), id(localMessageId)});
}

bool KSMessageService::updateDeleteStatusForMessageWithLocalMessageId(uint64_t localMessageId, bool deleted) {
    return run(KS_UPDATE("is_deleted"), {base::Value(deleted ? 1 : 0), id(localMessageId)});
}

#undef KS_UPDATE

bool KSMessageService::updateDeleteStatusForMessagesWithTargetUserId(std::string_view targetUserId, bool deleted) {
    if (targetUserId.empty()) {
        return false;
    }
    const int d = deleted ? 1 : 0;
    return run("update k_s_chat_message_persistence_object set is_deleted = ? where target_user_id = ? and tel_type "
               "!= ? and is_deleted != ?",
               {base::Value(d), text(targetUserId), base::Value(kKeptTelType), base::Value(d)});
}

bool KSMessageService::updateTargetUserName(std::string_view name, std::string_view targetUserId) {
    return run("update k_s_chat_message_persistence_object set target_user_name = ? where target_user_id = ?",
               {text(name), text(targetUserId)});
}

bool KSMessageService::deleteMessagesWithTargetUserId(std::string_view targetUserId) {
    if (targetUserId.empty()) {
        return false;
    }
    return deleteObjectsByByClass(KSChatMessagePersistenceObject::recordClass(),
                                  " where target_user_id = ? and tel_type != ? ",
                                  {text(targetUserId), base::Value(kKeptTelType)});
}

bool KSMessageService::deleteSyncedMessagesWithTargetUserId(std::string_view targetUserId) {
    if (targetUserId.empty()) {
        return false;
    }
    return deleteObjectsByByClass(
        KSChatMessagePersistenceObject::recordClass(),
        " where target_user_id = ? and tel_type != ? and not (is_send = 1 and message_state in (1, 2)) ",
        {text(targetUserId), base::Value(kKeptTelType)});
}

bool KSMessageService::deleteMessageWithLocalMessageId(uint64_t localMessageId) {
    return deleteObjectsByByClass(KSChatMessagePersistenceObject::recordClass(), " where local_message_id=?",
                                  {id(localMessageId)});
}

bool KSMessageService::deleteMessageByMsgkey(std::string_view msgKey) {
    return deleteObjectsByByClass(KSChatMessagePersistenceObject::recordClass(), " where msg_key=?", {text(msgKey)});
}

bool KSMessageService::deleteAllMessages() {
    return deleteAllObject(KSChatMessagePersistenceObject::recordClass());
}
