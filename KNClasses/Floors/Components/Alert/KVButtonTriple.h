#pragma once
// One button of an alert or an action sheet, in the order the client keeps it: the block the button runs
// (empty for none), its title, and the name of its colour, which picks the skin image it is drawn with.

#include <functional>
#include <string>
#include <string_view>

inline constexpr std::string_view kKVButtonColorGray = "gray";
inline constexpr std::string_view kKVButtonColorBlack = "black";
inline constexpr std::string_view kKVButtonColorRed = "red";

struct KVButtonTriple {
    std::function<void()> block;
    std::string title;
    std::string color;
};
