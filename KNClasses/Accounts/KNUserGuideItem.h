#pragma once
// The records of the new-user guide's lists: a person (KNUserGuideItem) and a public page
// (KNUserGuidePageItem, read into the same fields so that tiles and steps treat both alike).
//
// Plain records; any thread.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>

struct KNUserGuideItem {
    std::optional<std::string> headURL;
    std::optional<std::string> flexurl;
    std::optional<int64_t> userId;
    std::optional<std::string> userName;
    // As text: a number given as a JSON integer reads as its digits.
    std::optional<std::string> phoneNumber;

    // head_url of the nested user_urls when it has one, else the dictionary's own; flex_url only when not
    // empty; user_id, user_name, phone_number. Missing keys leave fields empty.
    static KNUserGuideItem initWithDic(const base::Value& dictionary);
    // A phone number as text; older records and some replies carry it as an integer.
    static std::optional<std::string> phoneText(const base::Value& value);
};

struct KNUserGuidePageItem : KNUserGuideItem {
    std::optional<int64_t> pageId;
    std::optional<std::string> pageName;

    // head_url, the page's id as userId and page_name as userName.
    static KNUserGuidePageItem initWithDic(const base::Value& dictionary);
};
