/*
 * Linear scan for a keyed value, in which an element without the key cannot match, even when null
 * is sought.
 */
#include "KLBaseLibs/Categories/NSArrayKNAdditions.h"

base::Value NSArrayKNAdditions::objectWithValue(const base::Array& array, const base::Value& value,
                                                std::string_view key) {
    for (const base::Value& element : array) {
        if (element.contains(key) && element[key] == value) {
            return element;
        }
    }
    return base::Value();
}
