#pragma once
// The signed-in member's chat messages, one table of the member's chat database: stores messages, answers
// the conversation pages (newest first by key read as a number, then by local id), the last-message and key
// look-ups, and the small updates of state, key, time, retry count, read and deleted flags.
//
// Pages leave out the private-photo reports and, unless asked, deleted rows. Rows of telegraph type 4 are
// kept by the conversation clean-ups. Writes report whether the row was written.
//
// Any thread: every statement runs on the database's serial queue; read-then-write operations are not atomic
// unless they say so.

#include "KCCommon/SocketCenter/KSChatMessage.h"
#include "KCCommon/SocketCenter/KSChatMessagePersistenceObject.h"

#include "core/Persistence/KSPersistenceService.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KSMessageService : public KSPersistenceService {
public:
    using Messages = std::vector<KSChatMessagePtr>;

    // Registers the message table and any further record classes (the outgoing queue's) with the context.
    explicit KSMessageService(std::shared_ptr<KSPersistenceContext> context,
                              std::vector<const KSPersistenceClass*> moreClasses = {});

    // A message of the row's kind; nullptr when no kind has the row's name.
    static KSChatMessagePtr createChatDialogObjectWithChatHistoryRecord(const KSChatMessagePersistenceObject* row);

    // --- Pages (empty when none)
    Messages getLastMessagesWithUserId(std::string_view userId, std::string_view targetUserId, int count,
                                       bool includingDeleted);
    Messages getMessagesBeforeMessageWithTargetUserId(std::string_view targetUserId, std::string_view messageKey,
                                                      uint64_t localMessageId, int count, bool includingDeleted);
    // The messages of a conversation that carry one key, newest local id first.
    Messages getLastMessagesByMsgKeyCount(std::string_view targetUserId, std::string_view msgKey, int count);
    Messages getLastMessagesWithCount(int count);
    // The member's own messages in one state, oldest first.
    Messages getSentMessagesInState(uint32_t state);

    // --- Single look-ups
    KSChatMessagePtr getMessageWithLocalMessageId(uint64_t localMessageId);
    KSChatMessagePtr getMessageByMsgKey(std::string_view msgKey);
    KSChatMessagePtr getMessageByRecieveMsgKey(std::string_view msgKey, std::string_view targetUserId);
    KSChatMessagePtr getLastMessageWithTargetUserId(std::string_view targetUserId, bool includingDeleted = true);
    // Neither being sent nor failed.
    KSChatMessagePtr getLastValidMessageWithTargetUserId(std::string_view targetUserId);
    KSChatMessagePtr getLastReceiveMessageWithTargetUserId(std::string_view targetUserId);
    int getSameRecordCount(const KSChatMessage& message);
    // The greatest local id stored, 0 for none.
    uint64_t maxLocalMessageId();

    // True when a row has the key. The first such row shows again when it was deleted: a message that arrives
    // again is not stored twice, and is no longer hidden.
    bool reviveMessageWithMsgKey(std::string_view msgKey);

    // --- Writes
    bool insertOneRecordWith(const KSChatMessage& message);
    // A received message, stored unless a row has the key (which then shows again, as above); refuses a message
    // without user or target. The look-up and the row are one write: no reader sees one without the other, and
    // the same key stored from two threads is stored once.
    bool insertUnlessMsgKeyStored(const KSChatMessage& message, std::string_view msgKey);
    // Refuses a message without user or target.
    bool insertOneRecordIntoGlobalChatHistory(const KSChatMessage& message);
    // The row with the message's local id overwritten, or a new row.
    bool updateMessage(const KSChatMessage& message);
    bool updateElementsForMessageWithLocalMessageId(uint64_t localMessageId, const KSElementList& elements);
    bool updateMessageStateForMessageWithLocalMessageId(uint64_t localMessageId, uint32_t state);
    bool updateMsgkeyForMessageWithLocalMessageId(uint64_t localMessageId, std::string_view msgKey);
    bool updateTimeStampForMessageWithLocalMessageId(uint64_t localMessageId, double timeStamp);
    bool updateRetryCountForMessageWithLocalMessageId(uint64_t localMessageId, int32_t retryCount);
    bool updateReadStatusForMessageWithLocalMessageId(uint64_t localMessageId, bool isRead);
    bool updateDeleteStatusForMessageWithLocalMessageId(uint64_t localMessageId, bool deleted);
    bool updateDeleteStatusForMessagesWithTargetUserId(std::string_view targetUserId, bool deleted);
    bool updateTargetUserName(std::string_view name, std::string_view targetUserId);
    bool deleteMessagesWithTargetUserId(std::string_view targetUserId);
    // The conversation's history as the server gave it, for a replacement: own messages the server has not taken
    // yet (sending or failed) stay, since nothing else holds them.
    bool deleteSyncedMessagesWithTargetUserId(std::string_view targetUserId);
    bool deleteMessageWithLocalMessageId(uint64_t localMessageId);
    bool deleteMessageByMsgkey(std::string_view msgKey);
    bool deleteAllMessages();

private:
    Messages messagesFor(std::string_view criteria, const Arguments& arguments);
    KSChatMessagePtr firstMessageFor(std::string_view criteria, const Arguments& arguments);
    bool run(std::string_view sql, const Arguments& arguments);
};
