#include "server/chat/ChatLedger.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace server {

namespace {

// The value of an attribute of the stanza's first tag (either quote); nothing when absent.
std::optional<std::string> firstTagAttribute(std::string_view stanza, std::string_view key) {
    const size_t end = stanza.find('>');
    const std::string_view tag = stanza.substr(0, end);
    for (size_t at = tag.find(key); at != std::string_view::npos; at = tag.find(key, at + 1)) {
        const bool boundary = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n');
        const size_t eq = at + key.size();
        if (!boundary || eq + 1 >= tag.size() || tag[eq] != '=') {
            continue;
        }
        const char quote = tag[eq + 1];
        const size_t close = tag.find(quote, eq + 2);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        return std::string(tag.substr(eq + 2, close - eq - 2));
    }
    return std::nullopt;
}

uint64_t idOf(const std::optional<std::string>& address) {
    return address ? std::strtoull(address->c_str(), nullptr, 10) : 0;
}

std::string withKeys(std::string_view stanza, uint64_t key, uint64_t last, double millis) {
    char time[48];
    std::snprintf(time, sizeof time, "%.0f", millis);
    const size_t at = stanza.find("<message") == 0 ? 8 : 0;
    return "<message msgkey='" + std::to_string(key) + "' last_msgkey='" + std::to_string(last) + "' time='" + time +
           "'" + std::string(stanza.substr(at));
}

} // namespace

std::string ChatLedger::conversationOf(uint64_t a, uint64_t b) {
    return std::to_string(std::min(a, b)) + "-" + std::to_string(std::max(a, b));
}

std::string ChatLedger::roomConversation(std::string_view roomId) {
    return "room:" + std::string(roomId);
}

LedgerEntry ChatLedger::append(uint64_t from, const std::string& conversation, const std::string& stanza,
                               const std::string& localId, double millis) {
    LedgerEntry entry;
    entry.key = ++nextKey_;
    entry.last = lastKey_[conversation];
    lastKey_[conversation] = entry.key;
    entry.from = from;
    entry.conversation = conversation;
    entry.localId = localId;
    entry.stanza = withKeys(stanza, entry.key, entry.last, millis);
    entries_.push_back(entry);
    // The sender has read everything up to its own message.
    readUpTo_[{from, conversation}] = entry.key;
    return entry;
}

std::optional<ChatLedger::Stored> ChatLedger::store(uint64_t from, const std::string& stanza, double nowMillis) {
    const auto to = firstTagAttribute(stanza, "to");
    const auto type = firstTagAttribute(stanza, "type").value_or("chat");
    const bool room = type.rfind("muc", 0) == 0;
    const uint64_t target = idOf(to);
    if (!to || target == 0) {
        return std::nullopt;
    }
    std::string localId;
    if (const size_t richbody = stanza.find("<richbody"); richbody != std::string::npos) {
        localId = firstTagAttribute(std::string_view(stanza).substr(richbody), "localid").value_or("");
    }
    const std::string conversation = room ? roomConversation(std::to_string(target)) : conversationOf(from, target);
    std::lock_guard lock(mutex_);
    Stored stored;
    if (!localId.empty()) {
        for (const auto& entry : entries_) {
            if (entry.from == from && entry.localId == localId && entry.conversation == conversation) {
                stored.entry = entry;
                return stored;
            }
        }
    }
    stored.entry = append(from, conversation, stanza, localId, nowMillis);
    stored.isNew = true;
    if (room) {
        for (uint64_t member : rooms_[conversation]) {
            if (member != from) {
                stored.recipients.push_back(member);
            }
        }
    } else if (target != from) {
        stored.recipients.push_back(target);
    }
    return stored;
}

LedgerEntry ChatLedger::seed(uint64_t from, std::string_view fromName, uint64_t to, std::string_view body,
                             double millis, bool readByReceiver) {
    static uint64_t nextLocal = 1;
    const std::string stanza = "<message from='" + std::to_string(from) + "@talk.kelvor.com' to='" +
                               std::to_string(to) + "@talk.kelvor.com' type='chat' fname='" + std::string(fromName) +
                               "'><richbody type='dialog' localid='" + std::to_string(nextLocal) + "'>" +
                               std::string(body) + "</richbody></message>";
    std::lock_guard lock(mutex_);
    const std::string conversation = conversationOf(from, to);
    auto entry = append(from, conversation, stanza, "seed" + std::to_string(nextLocal++), millis);
    if (readByReceiver) {
        readUpTo_[{to, conversation}] = entry.key;
    }
    return entry;
}

void ChatLedger::setRoomMembers(std::string_view roomId, std::vector<uint64_t> members) {
    std::lock_guard lock(mutex_);
    rooms_[roomConversation(roomId)] = std::move(members);
}

std::vector<LedgerEntry> ChatLedger::latest(const std::string& conversation, uint64_t lmax, int count) const {
    std::lock_guard lock(mutex_);
    std::vector<LedgerEntry> all;
    for (const auto& entry : entries_) {
        if (entry.conversation == conversation) {
            all.push_back(entry);
        }
    }
    size_t start = all.size() > static_cast<size_t>(std::max(count, 0)) ? all.size() - count : 0;
    // The window reaches back to the client's newest key, so the client can merge it.
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].key == lmax) {
            start = std::min(start, i);
        }
    }
    return {all.begin() + static_cast<std::ptrdiff_t>(start), all.end()};
}

std::vector<LedgerEntry> ChatLedger::history(const std::string& conversation, uint64_t before, int count) const {
    std::lock_guard lock(mutex_);
    std::vector<LedgerEntry> older;
    for (const auto& entry : entries_) {
        if (entry.conversation == conversation && entry.key < before) {
            older.push_back(entry);
        }
    }
    const size_t start = older.size() > static_cast<size_t>(std::max(count, 0)) ? older.size() - count : 0;
    return {older.begin() + static_cast<std::ptrdiff_t>(start), older.end()};
}

std::vector<LedgerEntry> ChatLedger::latestOfEveryConversation(uint64_t uid, int count) const {
    std::vector<LedgerEntry> newest;
    for (const auto& counter : countersOf(uid)) {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (it->conversation == counter.conversation) {
                newest.push_back(*it);
                break;
            }
        }
        if (static_cast<int>(newest.size()) >= count) {
            break;
        }
    }
    return newest;
}

void ChatLedger::markRead(uint64_t uid, const std::string& conversation, uint64_t key) {
    std::lock_guard lock(mutex_);
    auto& upTo = readUpTo_[{uid, conversation}];
    upTo = std::max(upTo, key);
}

std::vector<ChatLedger::Counter> ChatLedger::countersOf(uint64_t uid) const {
    std::lock_guard lock(mutex_);
    std::map<std::string, Counter> counters;
    const std::string me = std::to_string(uid);
    for (const auto& entry : entries_) {
        const auto& c = entry.conversation;
        bool mine = false;
        Counter counter;
        counter.conversation = c;
        if (c.rfind("room:", 0) == 0) {
            const auto members = rooms_.find(c);
            mine = members != rooms_.end() &&
                   std::find(members->second.begin(), members->second.end(), uid) != members->second.end();
            counter.isRoom = true;
            counter.partner = std::strtoull(c.c_str() + 5, nullptr, 10);
        } else {
            const size_t dash = c.find('-');
            const std::string a = c.substr(0, dash);
            const std::string b = c.substr(dash + 1);
            mine = a == me || b == me;
            counter.partner = std::strtoull((a == me ? b : a).c_str(), nullptr, 10);
        }
        if (!mine) {
            continue;
        }
        auto& kept = counters.try_emplace(c, counter).first->second;
        kept.maxKey = entry.key;
        const auto read = readUpTo_.find({uid, c});
        if (entry.from != uid && (read == readUpTo_.end() || entry.key > read->second)) {
            ++kept.unread;
        }
    }
    std::vector<Counter> out;
    for (auto& [conversation, counter] : counters) {
        out.push_back(counter);
    }
    return out;
}

std::vector<LedgerEntry> ChatLedger::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

base::Value ChatLedger::saved() const {
    std::lock_guard lock(mutex_);
    base::Array entries;
    for (const auto& e : entries_) {
        entries.push_back(base::Dictionary{{"key", base::Value(static_cast<int64_t>(e.key))},
                                           {"last", base::Value(static_cast<int64_t>(e.last))},
                                           {"from", base::Value(static_cast<int64_t>(e.from))},
                                           {"conversation", base::Value(e.conversation)},
                                           {"stanza", base::Value(e.stanza)},
                                           {"local_id", base::Value(e.localId)}});
    }
    base::Array reads;
    for (const auto& [who, key] : readUpTo_) {
        reads.push_back(base::Dictionary{{"uid", base::Value(static_cast<int64_t>(who.first))},
                                         {"conversation", base::Value(who.second)},
                                         {"key", base::Value(static_cast<int64_t>(key))}});
    }
    return base::Dictionary{{"entries", base::Value(std::move(entries))},
                            {"reads", base::Value(std::move(reads))},
                            {"next_key", base::Value(static_cast<int64_t>(nextKey_))}};
}

void ChatLedger::restore(const base::Value& saved) {
    auto number = [](const base::Value& v) { return static_cast<uint64_t>(v.asInt64().value_or(0)); };
    auto text = [](const base::Value& v) { return std::string(v.asString().value_or("")); };
    std::lock_guard lock(mutex_);
    if (!saved["entries"].asArray().empty()) {
        // The kept state replaces the world's histories it grew from.
        entries_.clear();
        lastKey_.clear();
        readUpTo_.clear();
    }
    for (const auto& e : saved["entries"].asArray()) {
        LedgerEntry entry{number(e["key"]),        number(e["last"]), number(e["from"]),
                          text(e["conversation"]), text(e["stanza"]), text(e["local_id"])};
        lastKey_[entry.conversation] = std::max(lastKey_[entry.conversation], entry.key);
        entries_.push_back(std::move(entry));
    }
    for (const auto& r : saved["reads"].asArray()) {
        readUpTo_[{number(r["uid"]), text(r["conversation"])}] = number(r["key"]);
    }
    nextKey_ = std::max(nextKey_, number(saved["next_key"]));
}

} // namespace server
