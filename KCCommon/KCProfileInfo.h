#pragma once
// A member's profile summary from "profile/getInfo": names, head URLs, network, gender, birth, hometown, last
// status, counts, friendship and focus flags, rights, VIP state and the cover photo. Every value is kept as
// the reply gives it (KCReplyRecord); the part records are always present. The name and head URLs are also
// offered as texts.

#include "KCCommon/KCReplyRecord.h"

#include "platform/base/Value.h"

#include <optional>
#include <string>
#include <string_view>

// "birth" of a profile.
class KCProfileBirthInfo : public KCReplyRecord {
public:
    KCProfileBirthInfo() = default;
    explicit KCProfileBirthInfo(const base::Value& reply) : KCReplyRecord(reply, {"year", "month", "day"}) {}
    const base::Value& year() const { return field("year"); }
    const base::Value& month() const { return field("month"); }
    const base::Value& day() const { return field("day"); }
};

// "status": the member's last status.
class KCProfileStatus : public KCReplyRecord {
public:
    KCProfileStatus() = default;
    explicit KCProfileStatus(const base::Value& reply)
        : KCReplyRecord(reply, {"id", "content", "time", "comment_count"}) {}
    const base::Value& id() const { return field("id"); }
    const base::Value& content() const { return field("content"); }
    const base::Value& time() const { return field("time"); }
    const base::Value& commentCount() const { return field("comment_count"); }
};

// "cover_photo".
class KCprofileCoverPhoto : public KCReplyRecord {
public:
    KCprofileCoverPhoto() = default;
    explicit KCprofileCoverPhoto(const base::Value& reply)
        : KCReplyRecord(reply, {"photo_id", "user_id", "img_origin", "img_large", "img_main", "caption"}) {}
    const base::Value& photoId() const { return field("photo_id"); }
    const base::Value& userId() const { return field("user_id"); }
    const base::Value& imgOrigin() const { return field("img_origin"); }
    const base::Value& imgLarge() const { return field("img_large"); }
    const base::Value& imgMain() const { return field("img_main"); }
    const base::Value& caption() const { return field("caption"); }
};

class KCProfileInfo : public KCReplyRecord {
public:
    KCProfileInfo() = default;
    // initWithDictionary: from the reply.
    explicit KCProfileInfo(const base::Value& reply);

    const base::Value& userId() const { return field("user_id"); }
    const base::Value& isStar() const { return field("is_star"); }
    // A list whose first element is the school name.
    const base::Value& network() const { return field("network"); }
    // 1 male, 0 female.
    const base::Value& gender() const { return field("gender"); }
    const KCProfileBirthInfo& birthInfo() const { return birthInfo_; }
    const base::Value& hometownProvince() const { return field("hometown_province"); }
    const base::Value& hometownCity() const { return field("hometown_city"); }
    const KCProfileStatus& status() const { return status_; }
    const base::Value& isFriend() const { return field("is_friend"); }
    const base::Value& vistorCount() const { return field("visitor_count"); }
    const base::Value& blogCount() const { return field("blog_count"); }
    const base::Value& albumCount() const { return field("album_count"); }
    const base::Value& friendCount() const { return field("friend_count"); }
    const base::Value& gossipCount() const { return field("gossip_count"); }
    const base::Value& shareFriendsCount() const { return field("share_friend_count"); }
    const base::Value& hasRight() const { return field("has_right"); }
    const base::Value& vipLevel() const { return field("vip_level"); }
    const base::Value& vipStat() const { return field("vip_stat"); }
    const base::Value& hasRequest() const { return field("has_request"); }
    const base::Value& isFocusFriend() const { return field("is_focus_friend"); }
    const KCprofileCoverPhoto& coverPhoto() const { return coverPhoto_; }
    const base::Value& vip_icon_url() const { return field("vip_icon_url"); }

    // The name and head images as texts (nothing when the reply's value is no text).
    const std::optional<std::string>& userName() const { return userName_; }
    void setUserName(std::optional<std::string> name) { userName_ = std::move(name); }
    const std::optional<std::string>& mainURL() const { return mainURL_; }
    void setMainURL(std::optional<std::string> url) { mainURL_ = std::move(url); }
    const std::optional<std::string>& headURL() const { return headURL_; }
    void setHeadURL(std::optional<std::string> url) { headURL_ = std::move(url); }
    const std::optional<std::string>& tinyURL() const { return tinyURL_; }
    void setTinyURL(std::optional<std::string> url) { tinyURL_ = std::move(url); }
    // The text under the key of a reply; nothing when missing or not a text. Shared by the records.
    static std::optional<std::string> textOf(const base::Value& reply, std::string_view key);

private:
    KCProfileBirthInfo birthInfo_;
    KCProfileStatus status_;
    KCprofileCoverPhoto coverPhoto_;
    std::optional<std::string> userName_;
    std::optional<std::string> mainURL_;
    std::optional<std::string> headURL_;
    std::optional<std::string> tinyURL_;
};
