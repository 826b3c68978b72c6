#pragma once
// The texts the chat host writes back: query replies over kept messages and the session counters.

#include "server/chat/ChatLedger.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace server {

struct ChatHostReplies {
    // The reply to an iq of the client: latest, history or all-conversations; nothing for another iq.
    static std::optional<std::string> answer(const ChatLedger& ledger, uint64_t uid, std::string_view iq);
    // The answer to a question about refusing strangers' messages, nothing for another iq: a set keeps the
    // member's value in `refusing`, a get tells it (not refusing until set).
    static std::optional<std::string> strangerBlock(std::map<uint64_t, bool>& refusing, uint64_t uid,
                                                    std::string_view iq);
    // The counters a member gets at login.
    static std::string counters(const ChatLedger& ledger, uint64_t uid);
};

} // namespace server
