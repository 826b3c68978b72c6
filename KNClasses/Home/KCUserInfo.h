#pragma once
// A member's details from "user/getInfo". Filled once from the reply, then only read (and the head URLs
// replaced after a head-photo upload). It keeps the head-image URLs; the schools, work places, contacts and
// the reply's other sections are left out.

#include "platform/base/Value.h"

#include <optional>
#include <string>

class KCUserInfo {
public:
    // An empty record.
    KCUserInfo() = default;
    // initWithDictionary: from the reply; a missing or non-text entry leaves its field empty.
    explicit KCUserInfo(const base::Value& reply);

    const std::optional<std::string>& headURL() const { return headURL_; }
    void setHeadURL(std::optional<std::string> url) { headURL_ = std::move(url); }
    const std::optional<std::string>& mainURL() const { return mainURL_; }
    void setMainURL(std::optional<std::string> url) { mainURL_ = std::move(url); }

private:
    std::optional<std::string> headURL_;
    std::optional<std::string> mainURL_;
};
