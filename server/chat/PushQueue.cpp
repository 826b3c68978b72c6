/*
 * Keeps a mailbox of unacknowledged payloads per device token and lets phones wait for the next
 * one. post() copies a payload into the mailbox of each token its member holds and wakes the
 * waiters; takeAfter() removes what the phone has acknowledged and returns the rest. Acknowledging
 * by "up to this id" works because nextId_ rises and each mailbox is filled at its back. One mutex
 * covers all the state, and changed_ signals both new payloads and stopping.
 */
#include "server/chat/PushQueue.h"

#include <algorithm>
#include <string>

namespace server {

void PushQueue::registerToken(uint64_t uid, const std::string& token) {
    std::lock_guard lock(mutex_);
    const auto known = members_.find(token);
    // What waits was meant for the member who had the phone before.
    if (known != members_.end() && known->second != uid) {
        // A member who registers the same token again keeps the mailbox, so signing in anew loses
        // nothing.
        mailboxes_.erase(token);
    }
    if (uid == 0) {
        members_.erase(token);
        mailboxes_.erase(token);
    } else {
        members_[token] = uid;
    }
}

std::optional<uint64_t> PushQueue::memberOf(const std::string& token) const {
    std::lock_guard lock(mutex_);
    const auto known = members_.find(token);
    return known == members_.end() ? std::nullopt : std::optional<uint64_t>(known->second);
}

void PushQueue::post(uint64_t uid, base::Value payload) {
    std::function<void()> observer;
    {
        std::lock_guard lock(mutex_);
        // Recorded even when the member has no token, so posted() can show payloads that reached
        // no mailbox.
        posted_.emplace_back(uid, payload);
        for (const auto& [token, member] : members_) {
            if (member == uid) {
                // Each token gets its own id: a member with two phones uses up two ids for one
                // payload, and each phone acknowledges separately.
                mailboxes_[token].push_back({nextId_++, payload});
            }
        }
        // Copied so that it can be called after the lock is released; an observer may then call
        // waiting() or posted() without blocking on itself.
        observer = observer_;
    }
    changed_.notify_all();
    if (observer) {
        observer();
    }
}

std::vector<PushQueue::Push> PushQueue::takeAfter(const std::string& token, uint64_t after,
                                                  std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    const auto later = [&] {
        // Looked up anew on each wake-up, since registerToken() may erase the mailbox while this
        // thread waits. Ids 3, 4 and 6 with after = 4 leave 6.
        auto& mailbox = mailboxes_[token];
        while (!mailbox.empty() && mailbox.front().id <= after) {
            mailbox.pop_front();
        }
        return !mailbox.empty();
    };
    // The condition is tested before waiting, so present payloads return at once. The lock is
    // released during the wait, which lets post() in.
    changed_.wait_for(lock, wait, [&] { return later() || stopping_; });
    const auto& mailbox = mailboxes_[token];
    // These are copies: the pushes stay in the mailbox until a later call acknowledges them, so an
    // answer lost on the way is given again.
    return {mailbox.begin(), mailbox.end()};
}

void PushQueue::stop(bool stopping) {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so a waiter cannot test the flag, miss the change and then sleep
        // through the notification.
        stopping_ = stopping;
    }
    changed_.notify_all();
}

size_t PushQueue::waiting() const {
    std::lock_guard lock(mutex_);
    size_t count = 0;
    for (const auto& [token, mailbox] : mailboxes_) {
        count += mailbox.size();
    }
    return count;
}

std::vector<std::pair<uint64_t, base::Value>> PushQueue::posted() const {
    std::lock_guard lock(mutex_);
    return posted_;
}

void PushQueue::setObserver(std::function<void()> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

// Stores tokens with their mailboxes and the counter; the posted_ record is not kept.
base::Value PushQueue::saved() const {
    std::lock_guard lock(mutex_);
    base::Array tokens;
    for (const auto& [token, member] : members_) {
        base::Array pushes;
        if (const auto mailbox = mailboxes_.find(token); mailbox != mailboxes_.end()) {
            for (const Push& push : mailbox->second) {
                pushes.push_back(
                    base::Dictionary{{"id", base::Value(static_cast<int64_t>(push.id))}, {"payload", push.payload}});
            }
        }
        tokens.push_back(base::Dictionary{{"token", base::Value(token)},
                                          {"uid", base::Value(static_cast<int64_t>(member))},
                                          {"pushes", base::Value(std::move(pushes))}});
    }
    return base::Dictionary{{"tokens", base::Value(std::move(tokens))},
                            {"next_id", base::Value(static_cast<int64_t>(nextId_))}};
}

void PushQueue::restore(const base::Value& saved) {
    std::lock_guard lock(mutex_);
    for (const base::Value& entry : saved["tokens"].asArray()) {
        const std::string token(entry["token"].asString().value_or(""));
        const auto uid = static_cast<uint64_t>(entry["uid"].asInt64().value_or(0));
        if (token.empty() || uid == 0) {
            continue;
        }
        members_[token] = uid;
        auto& mailbox = mailboxes_[token];
        for (const base::Value& push : entry["pushes"].asArray()) {
            mailbox.push_back({static_cast<uint64_t>(push["id"].asInt64().value_or(0)), push["payload"]});
        }
    }
    // Never lowered, so that new ids stay above the counter already in use and are not taken for
    // acknowledged ones.
    nextId_ = std::max<uint64_t>(nextId_, static_cast<uint64_t>(saved["next_id"].asInt64().value_or(0)));
}

base::Value PushQueue::chatPayload(uint64_t from, std::string_view senderName) {
    // A sender without a name gets the general wording.
    const std::string alert = senderName.empty() ? std::string("你收到一条新消息") : std::string(senderName) + "发来一条消息";
    return base::Value(base::Dictionary{
        {"type", base::Value("006")},
        {"fromId", base::Value(std::to_string(from))},
        {"chatType", base::Value("1")},
        {"aps", base::Value(base::Dictionary{{"alert", base::Value(alert)},
                                             {"badge", base::Value(int64_t{1})},
                                             {"sound", base::Value("default")}})}});
}

} // namespace server
