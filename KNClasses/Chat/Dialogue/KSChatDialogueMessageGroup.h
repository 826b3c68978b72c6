#pragma once
// One time group of a conversation: its messages sorted by server key then local id, headed by a date row
// dated from the first message. Which message may join which group is the data source's rule.
//
// A message sits in the table through a KSChatMessageRow, the table object the message cells show.
//
// Main thread.

#include "platform/base/SequenceChecker.h"

#include "KNClasses/Chat/Dialogue/KVChatDialogueDateItem.h"
#include "KNClasses/Floors/Components/Table/KSTableObject.h"

#include "KCCommon/SocketCenter/KSChatMessage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KSChatMessageRow : public KSTableObject {
public:
    explicit KSChatMessageRow(KSChatMessagePtr message) : message_(std::move(message)) {}
    const KSChatMessagePtr& message() const { return message_; }

private:
    KSChatMessagePtr message_;
};

using KSChatMessageRowPtr = std::shared_ptr<KSChatMessageRow>;

class KSChatDialogueMessageGroup {
public:
    // A message key read as a signed 64-bit number; text that is no number reads as 0.
    static int64_t keyValue(std::string_view msgKey);
    // The order inside a group: key ascending, then local id ascending.
    static bool precedes(const KSChatMessage& a, const KSChatMessage& b);

    const std::vector<KSChatMessageRowPtr>& tableItems() const { return tableItems_; }
    const std::string& msgKey() const { return msgKey_; }
    void setMsgKey(std::string key) { msgKey_ = std::move(key); }
    const KVChatDialogueDateItemPtr& dateItem() const { return dateItem_; }
    double timeStamp() const { return timeStamp_; }
    void setTimeStamp(double timeStamp) { timeStamp_ = timeStamp; }

    // Messages, plus 1 once the date row exists.
    size_t allItemsCount() const { return tableItems_.size() + (dateItem_ ? 1 : 0); }
    // The date row 0, a message its index + 1.
    std::optional<size_t> indexOfItem(const KSTableObject& item) const;
    // The row of the message in this group, or nullptr.
    KSChatMessageRowPtr rowOfMessage(const KSChatMessage& message) const;

    // Dates the group when it has no date row yet (dateItemAdded hears it), adds and sorts, re-dates the
    // group from its first message, then tells success.
    void addTableItem(const KSChatMessageRowPtr& row,
                      const std::function<void(const KVChatDialogueDateItemPtr&)>& dateItemAdded,
                      const std::function<void(const KSChatMessageRowPtr&)>& success);
    // Removes the row; a group left with messages is re-dated from its first; an emptied one is reported.
    void deleteTableItem(const KSChatMessageRowPtr& row, const std::function<void(const KSChatMessageRowPtr&)>& success,
                         const std::function<void()>& groupBecomesEmpty);
    void sortTableItems();

private:
    void takeDateFromFirst();

    std::vector<KSChatMessageRowPtr> tableItems_;
    std::string msgKey_;
    KVChatDialogueDateItemPtr dateItem_;
    double timeStamp_ = 0;
    base::SequenceChecker sequence_;
};

using KSChatDialogueMessageGroupPtr = std::shared_ptr<KSChatDialogueMessageGroup>;
