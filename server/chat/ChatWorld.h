#pragma once
// The world's chat histories (world/chats.json) put into a ledger: key-chained conversations, the last
// messages of some still unread by their receiver (the offline messages a login finds).

#include "server/chat/ChatLedger.h"

#include <string_view>

namespace server {

// imageUrl: what "{img}" in the world stands for.
void seedChatWorld(ChatLedger& ledger, std::string_view imageUrl = "");

} // namespace server
