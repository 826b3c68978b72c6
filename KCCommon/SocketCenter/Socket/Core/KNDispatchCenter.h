#pragma once
// The router of what arrives on the chat connection as dictionaries (pushed notices, feed counts, group and
// block-stranger replies), and the maker of local info lines: a notice the client writes into a
// conversation itself, as a stanza that takes the same road as a received one.
//
// Made at the first use after a login and dropped by destory() at sign-out.

#include "platform/base/Value.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class KNDispatchCenter {
public:
    // Stanzas that take the dictionary road although they are messages or bodies.
    static bool isXmlNotifyMsg(std::string_view name, const std::optional<std::string>& type);
    static bool isXmlNewsFeedMsg(std::string_view name, const std::optional<std::string>& type,
                                 const std::optional<std::string>& feed);
    static bool isXmlNewsFeedStatus(std::string_view name, const std::optional<std::string>& type);

    // An info line in the conversation with the user (or, with a room id, the room): a local stanza that
    // the stanza core stores as a weak message and announces like a received one. The text is escaped, so
    // any text arrives whole.
    static void constructCommonWeakmsg(std::string_view text, std::string_view userId,
                                       const std::optional<std::string>& roomId);
    // The stanza text of such a line.
    static std::string commonWeakmsgStanza(std::string_view text, std::string_view userId,
                                           const std::optional<std::string>& roomId);
};
