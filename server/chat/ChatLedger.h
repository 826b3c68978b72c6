#pragma once
// The chat host's store of messages: every message is kept with its key and the key of the message before
// it in the same conversation (a one-to-one conversation counts both directions, a room all members), so a
// receiver's chain stays whole when the other side replies. A resend of a kept (sender, local id) gets the
// same key and is not delivered again. It answers the client's latest, history and all-conversations
// queries, and knows how many messages each member has not yet reported read.
//
// Thread-safe: one lock.

#include "platform/base/Value.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct LedgerEntry {
    uint64_t key = 0;
    uint64_t last = 0;
    uint64_t from = 0;
    std::string conversation;
    // The stanza as delivered: the sent one with msgkey, last_msgkey and time.
    std::string stanza;
    std::string localId;
};

class ChatLedger {
public:
    struct Stored {
        LedgerEntry entry;
        bool isNew = false;
        // Who gets it: the other member, or every member of the room but the sender.
        std::vector<uint64_t> recipients;
    };

    // "a-b" (lower id first) for members, "room:<id>" for a room.
    static std::string conversationOf(uint64_t a, uint64_t b);
    static std::string roomConversation(std::string_view roomId);

    // Keeps a message stanza a member sent; nothing for one without a recipient.
    std::optional<Stored> store(uint64_t from, const std::string& stanza, double nowMillis);
    // Keeps a one-to-one dialogue message written by the world (history, offline messages); body: the rich
    // body's children.
    LedgerEntry seed(uint64_t from, std::string_view fromName, uint64_t to, std::string_view body, double millis,
                     bool readByReceiver);
    void setRoomMembers(std::string_view roomId, std::vector<uint64_t> members);

    // Newest `count` messages of the conversation, widened back to hold lmax when it is kept; oldest first.
    std::vector<LedgerEntry> latest(const std::string& conversation, uint64_t lmax, int count) const;
    // `count` messages before the key, oldest first.
    std::vector<LedgerEntry> history(const std::string& conversation, uint64_t before, int count) const;
    // The newest message of each conversation of the member, up to `count` conversations.
    std::vector<LedgerEntry> latestOfEveryConversation(uint64_t uid, int count) const;

    // A read report of the member up to the key.
    void markRead(uint64_t uid, const std::string& conversation, uint64_t key);
    struct Counter {
        std::string conversation;
        uint64_t partner = 0; // the other member, or the room id
        bool isRoom = false;
        uint64_t maxKey = 0;
        int unread = 0;
    };
    // One counter per conversation of the member with messages.
    std::vector<Counter> countersOf(uint64_t uid) const;

    std::vector<LedgerEntry> entries() const;
    base::Value saved() const;
    void restore(const base::Value& saved);

private:
    LedgerEntry append(uint64_t from, const std::string& conversation, const std::string& stanza,
                       const std::string& localId, double millis);

    mutable std::mutex mutex_;
    uint64_t nextKey_ = 1000;
    std::vector<LedgerEntry> entries_;
    std::map<std::string, uint64_t> lastKey_;
    std::map<std::string, std::vector<uint64_t>> rooms_;
    // (member, conversation) -> key read up to.
    std::map<std::pair<uint64_t, std::string>, uint64_t> readUpTo_;
};

} // namespace server
