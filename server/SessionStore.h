#pragma once
// The live sessions of the stand-in: who is signed in, with which session key, user secret and tickets.
// They are kept with the server's state (toValue, restore), so a stand-in started again on its state folder
// still knows its members' sessions; without a folder a restart signs everybody out.

#include "platform/base/Value.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct Session {
    uint64_t uid = 0;
    std::string sessionKey;
    std::string secretKey; // 32 lowercase hexadecimal characters, as the client expects
    std::string ticket;    // the "sid" of web pages
    std::string webTicket; // the cookie "t"
    int loginCount = 0;    // logins of the member since the stand-in started, this one included
};

class SessionStore {
public:
    // A new session for the member with fresh random keys.
    Session open(uint64_t uid);
    std::optional<Session> find(std::string_view sessionKey) const;
    // Counts one more login of the session's member (a refreshed session) and returns the session.
    std::optional<Session> touch(std::string_view sessionKey);
    bool close(std::string_view sessionKey);
    void clear();
    // The user secrets of every live session.
    std::vector<std::string> secrets() const;
    // The secret keys of the member's live sessions.
    std::vector<std::string> secretsOf(uint64_t uid) const;

    static std::string randomHex(size_t bytes);

    // Every session and login count, and back (restore adds to what is there; a record that is no dictionary
    // adds nothing).
    base::Value toValue() const;
    void restore(const base::Value& saved);

private:
    mutable std::mutex mutex_;
    std::map<std::string, Session, std::less<>> sessions_;
    std::map<uint64_t, int> logins_;
};

} // namespace server
