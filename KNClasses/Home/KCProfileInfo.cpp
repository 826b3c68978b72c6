/*
 * Picks four texts out of a profile reply, each read separately through textOf(), so one unusable
 * entry leaves the others intact.
 */
#include "KNClasses/Home/KCProfileInfo.h"

KCProfileInfo::KCProfileInfo(const base::Value& reply)
    : userName_(textOf(reply, "user_name")), mainURL_(textOf(reply, "main_url")), headURL_(textOf(reply, "head_url")),
      tinyURL_(textOf(reply, "tiny_url")) {}

std::optional<std::string> KCProfileInfo::textOf(const base::Value& reply, std::string_view key) {
    if (auto text = reply[key].asString()) {
        // Copied, so the record does not depend on the reply's lifetime.
        return std::string(*text);
    }
    return std::nullopt;
}
