#include "server/chat/ChatWorld.h"

#include "server/World.h"

#include <chrono>

namespace server {

void seedChatWorld(ChatLedger& ledger, std::string_view imageUrl) {
    const base::Value chats = World::builtInJson("chats.json");
    const auto& conversations = chats["conversations"].asArray();
    const double now = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
    double time = now - 3600.0 * 1000.0 * static_cast<double>(conversations.size());
    auto expand = [&](std::string_view text) {
        std::string out(text);
        if (const size_t at = out.find("{img}"); at != std::string::npos) {
            out.replace(at, 5, imageUrl);
        }
        return out;
    };
    const World world = World::builtIn();
    for (const auto& message : conversations) {
        const auto from = static_cast<uint64_t>(message["from"].asInt64().value_or(0));
        const auto to = static_cast<uint64_t>(message["to"].asInt64().value_or(0));
        std::string body;
        if (const auto text = message["text"].asString()) {
            body = "<font>" + std::string(*text) + "</font>";
        } else if (const auto voice = message["voice"].asString()) {
            body = "<voice src='" + expand(*voice) + "' playtime='" +
                   std::to_string(message["playtime"].asInt64().value_or(1)) + "'></voice>";
        } else if (const auto photo = message["photo"].asString()) {
            body = "<img headsrc='" + expand(*photo) + "' originalsrc='" + expand(*photo) + "'></img>";
        }
        const auto* member = world.member(from);
        const std::string name(member ? (*member)["user_name"].asString().value_or("") : "");
        ledger.seed(from, name, to, body, time, message["read"].asBool().value_or(true));
        time += 3600.0 * 1000.0;
    }
}

} // namespace server
