#pragma once
// Dictionaries read from servers that are loose about the case of their keys.

#include "platform/base/Value.h"

struct NSDictionaryLowercaseKeys {
    // Every key in lower case; of two keys that differ only in case, the one that comes later in the
    // dictionary's order wins.
    static base::Dictionary dictionaryWithLowercaseKeys(const base::Dictionary& dictionary);
};
