/*
 * Looks for an empty text first, and only when one is found copies the other elements, in their
 * order, into a new array.
 */
#include "KLBaseLibs/Categories/NSArrayTrimming.h"

#include <algorithm>

namespace {

// Only strings can count as empty, so nulls and nested lists are kept.
bool isEmptyText(const base::Value& element) {
    return element.isString() && element.asString()->empty();
}

} // namespace

base::Value NSArrayTrimming::arrayByTrimming(const base::Value& array) {
    const base::ArrayView elements = array.asArray();
    if (std::none_of(elements.begin(), elements.end(), isEmptyText)) {
        return array;
    }
    base::Array kept;
    kept.reserve(elements.size());
    std::copy_if(elements.begin(), elements.end(), std::back_inserter(kept),
                 [](const base::Value& element) { return !isEmptyText(element); });
    return base::Value(std::move(kept));
}
