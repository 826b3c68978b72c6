#pragma once
// Lists of texts from servers that pad them with empty entries.

#include "platform/base/Value.h"

struct NSArrayTrimming {
    // The array without its empty texts; the same value when there is none to drop (or it is no array).
    static base::Value arrayByTrimming(const base::Value& array);
};
