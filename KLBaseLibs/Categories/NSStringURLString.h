#pragma once
// Comparing page addresses the way the hybrid pages need: without query, letter case or one trailing
// separator.

#include <optional>
#include <string>
#include <string_view>

struct NSStringURLString {
    static bool isEqualToURLString(std::string_view url, std::optional<std::string_view> other);
    static std::optional<std::string> md5(std::string_view text);
};
