#pragma once
// How the per-user store reads the fields of a notice, tip, friend request or friend record: ids as 64-bit
// values, flags, and the id matching rules of the message centre. Ids are numbers, or arrays of numbers once
// several notices were merged into one record.
//
//   rule A: two numbers of the same value; two arrays of the same non-zero length, equal at every position;
//   rule B: rule A, or a one-element array and a number of the same value (either side);
//   member: a number in the set, or an array holding a number in the set.

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

struct KCNoticeRecord {
    // The 64-bit value of a number; nothing for any other kind.
    static std::optional<int64_t> numberValue(const base::Value& value);
    // The 64-bit value of a number or of a text's leading number (a stored `source_id` or `user_id` may be
    // either); nothing for any other kind.
    static std::optional<int64_t> idValue(const base::Value& value);
    // Both have an id value and the values are equal.
    static bool sameId(const base::Value& a, const base::Value& b);
    // A stored flag: a bool or number as such, a text by its leading character; anything else is false.
    static bool flag(const base::Value& value);
    // The integer of a field such as `type` or `click` (0 when missing or unreadable).
    static int64_t integer(const base::Value& value);

    static bool matchesRuleA(const base::Value& a, const base::Value& b);
    static bool matchesRuleB(const base::Value& a, const base::Value& b);
    static bool isMember(const base::Value& id, const std::vector<int64_t>& ids);
    // A number as a one-element array, an array as it is; nothing for any other kind.
    static std::optional<base::Array> idArray(const base::Value& value);
    // As idArray, but texts too become one-element arrays (the user fields of a notice).
    static std::optional<base::Array> fieldArray(const base::Value& value);
};
