#pragma once
// Names of tables, columns and indices, derived from class and property names. Stored files depend on
// these names, so the rule never changes: every capital after the first character becomes "_" and its
// lower-case form (KSChatSession -> k_s_chat_session, userId2 -> user_id_2).

#include <string>
#include <string_view>

struct KSPersistenceUtil {
    static std::string convert2DatabaseNameFrom(std::string_view name);
};
