#pragma once
// The base of the member records read from API replies: it keeps the values of its keys exactly as the reply
// gives them (a number stays a number, a text a text, whatever the field is meant to hold); a missing key
// reads as a null value. Records are filled once and then only read.

#include "platform/base/Value.h"

#include <initializer_list>
#include <string_view>

class KCReplyRecord {
public:
    // The value under the reply's key, as the reply gave it.
    const base::Value& field(std::string_view key) const { return fields_.find(key); }

protected:
    KCReplyRecord() = default;
    // Only the listed keys are kept; a reply that is no dictionary leaves every field null.
    KCReplyRecord(const base::Value& reply, std::initializer_list<std::string_view> keys);

    void setField(std::string_view key, base::Value value);

private:
    base::Dictionary fields_;
};

// A list of part records of the reply array under a key, in reply order; empty (never absent) without one.
template <class Record> std::vector<Record> replyRecordList(const base::Value& reply, std::string_view key) {
    std::vector<Record> records;
    const base::Value& list = reply.find(key);
    if (!list.isArray()) {
        return records;
    }
    records.reserve(list.size());
    for (const base::Value& entry : list.asArray()) {
        records.emplace_back(entry);
    }
    return records;
}
