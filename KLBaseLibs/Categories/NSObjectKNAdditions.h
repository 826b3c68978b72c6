#pragma once
// What the client asks of any value: its text form (what "%@" writes) and whether it is an empty container.

#include "platform/base/Value.h"

#include <string>

struct NSObjectKNAdditions {
    // The text a value takes part in queries, signatures and typed getters with: a text as it is, an integer in
    // decimal, a double in up to 16 significant digits without trailing zeros ("1361234567.123456", "5"), a
    // bool as "1" or "0", null as "<null>", bytes as "<0a1b2c3d 4e>", containers as compact JSON.
    static std::string description(const base::Value& value);

    // True for null and for an empty array or dictionary; false for anything else, an empty text included.
    static bool isEmptyContainer(const base::Value& value);
};
