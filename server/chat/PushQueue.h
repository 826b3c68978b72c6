#pragma once
// The push server of the stand-in: payloads for members, carried to the phones they signed in on. A phone
// registers its device token for the member signed in on it ("push/addToken"; a token moves to the member who
// registered it last, and "push/addTokenNoReg" frees it). A payload posted for a member waits in the mailbox of
// each of the member's tokens until that phone takes it from the push channel (PushHost) and acknowledges it, so
// a phone that is away gets what it missed when it connects again; a member without a token gets nothing. The
// chat host posts one when a one-to-one message reaches a member whose chat presence is in the background; a
// test posts its own. Kept with the server's state.
//
// Thread-safe; takeAfter() waits on the caller's thread until a payload comes or the time passes.

#include "platform/base/Value.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

class PushQueue {
public:
    struct Push {
        uint64_t id = 0;
        base::Value payload;
    };

    // The token given to the member; 0 frees it.
    void registerToken(uint64_t uid, const std::string& token);
    std::optional<uint64_t> memberOf(const std::string& token) const;
    void post(uint64_t uid, base::Value payload);
    // Acknowledges the token's pushes up to `after` (the last id the phone took) and answers the later ones: at
    // once when there are any, else the first to come within the time; none when the time passes or stop().
    std::vector<Push> takeAfter(const std::string& token, uint64_t after, std::chrono::milliseconds wait);
    // Every waiter answers at once, and waits no more until stop(false).
    void stop(bool stopping = true);
    // Payloads not yet acknowledged, over every token.
    size_t waiting() const;
    // Every payload posted, in order, with its member.
    std::vector<std::pair<uint64_t, base::Value>> posted() const;
    // Called after a payload was posted, outside the lock.
    void setObserver(std::function<void()> observer);

    base::Value saved() const;
    void restore(const base::Value& saved);

    // The payload of a chat message from the member, opening that conversation ("006").
    static base::Value chatPayload(uint64_t from, std::string_view senderName);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    uint64_t nextId_ = 1;
    std::map<std::string, uint64_t> members_; // token -> member
    std::map<std::string, std::deque<Push>> mailboxes_;
    std::vector<std::pair<uint64_t, base::Value>> posted_;
    std::function<void()> observer_;
};

} // namespace server
