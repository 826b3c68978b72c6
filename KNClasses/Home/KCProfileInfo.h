#pragma once
// A member's profile summary from "profile/getInfo". Filled once from the reply, then only read. It keeps the
// name and the head-image URLs; the reply's other sections are left out.

#include "platform/base/Value.h"

#include <optional>
#include <string>
#include <string_view>

class KCProfileInfo {
public:
    KCProfileInfo() = default;
    // initWithDictionary: from the reply; a missing or non-text entry leaves its field empty.
    explicit KCProfileInfo(const base::Value& reply);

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
    std::optional<std::string> userName_;
    std::optional<std::string> mainURL_;
    std::optional<std::string> headURL_;
    std::optional<std::string> tinyURL_;
};
