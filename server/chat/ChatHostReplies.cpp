#include "server/chat/ChatHostReplies.h"

#include <cstdlib>

namespace server {

namespace {

constexpr std::string_view kChat = "talk.kelvor.com";
constexpr std::string_view kGroup = "muc.talk.kelvor.com";
constexpr std::string_view kQueryHost = "msg.talk.kelvor.com";

// The value of the first occurrence of the attribute anywhere in the text.
std::optional<std::string> replyAttribute(std::string_view text, std::string_view key) {
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        const size_t eq = at + key.size();
        if (at == 0 || text[at - 1] != ' ' || eq + 1 >= text.size() || text[eq] != '=') {
            continue;
        }
        const char quote = text[eq + 1];
        const size_t close = text.find(quote, eq + 2);
        if (close != std::string_view::npos) {
            return std::string(text.substr(eq + 2, close - eq - 2));
        }
    }
    return std::nullopt;
}

uint64_t number(const std::optional<std::string>& text) {
    return text ? std::strtoull(text->c_str(), nullptr, 10) : 0;
}

std::string reply(std::string_view id, std::string_view ns, std::string_view itemId,
                  const std::vector<LedgerEntry>& entries) {
    std::string text = "<iq id='" + std::string(id) + "' type='result'><query xmlns='" + std::string(ns) +
                       "'><item id='" + std::string(itemId) + "'>";
    for (const auto& entry : entries) {
        text += entry.stanza;
    }
    return text + "</item></query></iq>";
}

} // namespace

std::optional<std::string> ChatHostReplies::strangerBlock(std::map<uint64_t, bool>& refusing, uint64_t uid,
                                                         std::string_view iq) {
    const auto ns = replyAttribute(iq, "xmlns").value_or("");
    if (!ns.ends_with("/blockstranger")) {
        return std::nullopt;
    }
    if (replyAttribute(iq, "type") == std::optional<std::string>("set")) {
        const size_t value = iq.find("<blockvalue>");
        refusing[uid] = value != std::string_view::npos && iq.substr(value + 12, 1) == "1";
    }
    const auto kept = refusing.find(uid);
    const bool refuses = kept != refusing.end() && kept->second;
    return "<iq id='" + replyAttribute(iq, "id").value_or("") + "' type='result'><query xmlns='" + ns +
           "'><blockvalue>" + (refuses ? "1" : "0") + "</blockvalue></query></iq>";
}

std::optional<std::string> ChatHostReplies::answer(const ChatLedger& ledger, uint64_t uid, std::string_view iq) {
    const auto id = replyAttribute(iq, "id").value_or("");
    const auto ns = replyAttribute(iq, "xmlns").value_or("");
    if (ns.ends_with("/public/command")) {
        return "<iq id='" + id + "' type='result'/>";
    }
    const bool room = ns.find(std::string("//") + std::string(kGroup)) != std::string::npos;
    const bool ours = room || ns.find(std::string("//") + std::string(kQueryHost)) != std::string::npos;
    if (!ours) {
        return std::nullopt;
    }
    const size_t item = iq.find("<item");
    const std::string_view itemText = item == std::string_view::npos ? std::string_view() : iq.substr(item);
    const std::string target = replyAttribute(itemText, "id").value_or("");
    const int count = static_cast<int>(number(replyAttribute(itemText, "count")));
    const std::string conversation =
        room ? ChatLedger::roomConversation(target) : ChatLedger::conversationOf(uid, number(target));
    if (ns.ends_with("/latestmsgs")) {
        return reply(id, ns, target,
                     ledger.latest(conversation, number(replyAttribute(itemText, "lmax_msgid")), count));
    }
    if (ns.ends_with("/msgs")) {
        return reply(id, ns, target, ledger.history(conversation, number(replyAttribute(itemText, "msgid")), count));
    }
    if (ns.ends_with("/latestusermsgs")) {
        return reply(id, ns, "", ledger.latestOfEveryConversation(uid, count));
    }
    return std::nullopt;
}

std::string ChatHostReplies::counters(const ChatLedger& ledger, uint64_t uid) {
    std::string text;
    const auto counters = ledger.countersOf(uid);
    for (const auto& counter : counters) {
        const std::string domain(counter.isRoom ? kGroup : kChat);
        text += "<presence type='sn' from='" + std::to_string(counter.partner) + "@" + domain + "' to='" +
                std::to_string(uid) + "@" + std::string(kChat) + "' chat_type='" + (counter.isRoom ? "muc" : "chat") +
                "' count='" + std::to_string(counter.unread) + "' maxid='" + std::to_string(counter.maxKey) + "'/>";
    }
    return text + "<presence type='sn_msg' state='" + (counters.empty() ? "0" : "1") + "'/>";
}

} // namespace server
