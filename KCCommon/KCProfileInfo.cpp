/*
 * Fills a profile record from a reply: the listed keys go to the base record, nested parts to
 * their own records, and the name and image URLs are also copied as texts.
 */
#include "KCCommon/KCProfileInfo.h"

KCProfileInfo::KCProfileInfo(const base::Value& reply)
    : KCReplyRecord(
          reply,
          {"user_id",    "user_name",   "main_url",          "head_url",      "tiny_url",           "is_star",
           "network",    "gender",      "hometown_province", "hometown_city", "is_friend",          "visitor_count",
           "blog_count", "album_count", "friend_count",      "gossip_count",  "share_friend_count", "has_right",
           "vip_level",  "vip_stat",    "vip_icon_url",      "has_request",   "is_focus_friend"}),
      birthInfo_(reply.find("birth")), status_(reply.find("status")), coverPhoto_(reply.find("cover_photo")),
      userName_(textOf(reply, "user_name")), mainURL_(textOf(reply, "main_url")), headURL_(textOf(reply, "head_url")),
      tinyURL_(textOf(reply, "tiny_url")) {}

std::optional<std::string> KCProfileInfo::textOf(const base::Value& reply, std::string_view key) {
    // The text is copied into its own string, so the result does not depend on the reply staying
    // alive.
    if (auto text = reply[key].asString()) {
        return std::string(*text);
    }
    return std::nullopt;
}
