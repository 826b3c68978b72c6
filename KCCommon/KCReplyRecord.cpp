/*
 * Picks the listed keys out of a reply dictionary, storing only those present, while setField adds
 * or replaces a single field afterwards.
 */
#include "KCCommon/KCReplyRecord.h"

KCReplyRecord::KCReplyRecord(const base::Value& reply, std::initializer_list<std::string_view> keys) {
    if (!reply.isDictionary()) {
        return;
    }
    for (std::string_view key : keys) {
        if (reply.contains(key)) {
            fields_.set(std::string(key), reply.find(key));
        }
    }
}

void KCReplyRecord::setField(std::string_view key, base::Value value) {
    fields_.set(std::string(key), std::move(value));
}
