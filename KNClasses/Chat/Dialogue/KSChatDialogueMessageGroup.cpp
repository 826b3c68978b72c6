/*
 * Keeps the rows of one time group in order and its date row, time stamp and key in step with the
 * earliest message. Adding sorts before it re-dates, since a late arrival can become the first
 * row; deleting re-dates only when the first row went. Callbacks run in the middle of these steps,
 * so what they can read from the group depends on the moment.
 */
#include "KNClasses/Chat/Dialogue/KSChatDialogueMessageGroup.h"

#include <algorithm>
#include <charconv>

// Parsing stops at the first character that is no digit, so "12ab" gives 12. Empty text and a
// number too large for 64 bits both give 0.
int64_t KSChatDialogueMessageGroup::keyValue(std::string_view msgKey) {
    int64_t value = 0;
    const auto [end, error] = std::from_chars(msgKey.data(), msgKey.data() + msgKey.size(), value);
    (void)end;
    return error == std::errc{} ? value : 0;
}

// Keys compare as numbers, so "9" comes before "10", which a text comparison would reverse.
// Messages whose keys both read as 0 fall back to the local id.
bool KSChatDialogueMessageGroup::precedes(const KSChatMessage& a, const KSChatMessage& b) {
    const int64_t keyA = keyValue(a.msgKey());
    const int64_t keyB = keyValue(b.msgKey());
    if (keyA != keyB) {
        return keyA < keyB;
    }
    return a.objectId() < b.objectId();
}

std::optional<size_t> KSChatDialogueMessageGroup::indexOfItem(const KSTableObject& item) const {
    sequence_.check();
    if (dateItem_ && dateItem_.get() == &item) {
        return 0;
    }
    for (size_t i = 0; i < tableItems_.size(); ++i) {
        if (tableItems_[i].get() == &item) {
            return i + 1;
        }
    }
    return std::nullopt;
}

KSChatMessageRowPtr KSChatDialogueMessageGroup::rowOfMessage(const KSChatMessage& message) const {
    sequence_.check();
    for (const auto& row : tableItems_) {
        // Matches the very same message object, not an equal key or id.
        if (row->message().get() == &message) {
            return row;
        }
    }
    return nullptr;
}

void KSChatDialogueMessageGroup::sortTableItems() {
    sequence_.check();
    // Stable, so messages equal in key and id keep their arrival order.
    std::stable_sort(tableItems_.begin(), tableItems_.end(),
                     [](const KSChatMessageRowPtr& a, const KSChatMessageRowPtr& b) {
                         return precedes(*a->message(), *b->message());
                     });
}

// Needs at least one row. The existing date row is changed in place, so the table keeps the same
// object.
void KSChatDialogueMessageGroup::takeDateFromFirst() {
    const auto& first = *tableItems_.front()->message();
    timeStamp_ = first.timeStamp();
    msgKey_ = first.msgKey();
    if (dateItem_) {
        dateItem_->setDate(base::Date(first.timeStamp()));
    }
}

void KSChatDialogueMessageGroup::addTableItem(
    const KSChatMessageRowPtr& row, const std::function<void(const KVChatDialogueDateItemPtr&)>& dateItemAdded,
    const std::function<void(const KSChatMessageRowPtr&)>& success) {
    sequence_.check();
    if (!row || !row->message()) {
        return;
    }
    if (!dateItem_) {
        dateItem_ = KVChatDialogueDateItem::itemWithDate(base::Date(row->message()->timeStamp()));
        // Heard before the row joins: a new group counts 1 item here, the date row alone.
        if (dateItemAdded) {
            dateItemAdded(dateItem_);
        }
    }
    tableItems_.push_back(row);
    sortTableItems();
    takeDateFromFirst();
    // The row has its final place by now: 7 added to keys 5 and 9 is found at index 2, after the
    // date row and 5.
    if (success) {
        success(row);
    }
}

void KSChatDialogueMessageGroup::deleteTableItem(const KSChatMessageRowPtr& row,
                                                 const std::function<void(const KSChatMessageRowPtr&)>& success,
                                                 const std::function<void()>& groupBecomesEmpty) {
    sequence_.check();
    const auto found = std::find(tableItems_.begin(), tableItems_.end(), row);
    if (found == tableItems_.end()) {
        return;
    }
    // Must be read before the erase, which invalidates the iterator.
    const bool wasFirst = found == tableItems_.begin();
    tableItems_.erase(found);
    // The row is already gone, so its index can no longer be looked up, while the group still
    // carries the old date.
    if (success) {
        success(row);
    }
    if (tableItems_.empty()) {
        if (groupBecomesEmpty) {
            groupBecomesEmpty();
        }
    } else if (wasFirst) {
        takeDateFromFirst();
    }
}
