#pragma once
// The names the chat stream uses for its domains and query hosts. They appear in addresses and query
// namespaces only (the connection itself goes to KCConfig's talkServerAddr), and every comparison of them is
// made in lower case, so they are written in lower case.

#include <string_view>

struct KSChatHosts {
    // Addresses of members: "<uid>@talk.kelvor.com".
    static constexpr std::string_view chatDomain = "talk.kelvor.com";
    // Addresses of discussion-group rooms.
    static constexpr std::string_view groupChatDomain = "muc.talk.kelvor.com";
    // Namespaces of message queries ("http://<host>/latestmsgs").
    static constexpr std::string_view messageQueryHost = "msg.talk.kelvor.com";
    static constexpr std::string_view blockStrangerHost = "block.talk.kelvor.com";
};
