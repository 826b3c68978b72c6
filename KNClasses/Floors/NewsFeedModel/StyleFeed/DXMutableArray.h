#pragma once
// Lists of the style-driven feed's records made from JSON arrays. The feed keeps its parts (comments, photos,
// voices ...) as std::vector of record values; an empty list stands for "no list", so readonlyArray gives
// nothing for one.
//
// Not for: the main feed's items, which lay their texts out as they are read.

#include "platform/base/Value.h"

#include <optional>
#include <vector>

struct DXMutableArray {
    // Appends one record of class R per element of a JSON array, in order: JSON nulls are skipped, a
    // dictionary fills its record through R::toAttr, any other element still gives a record, left as made.
    // Nothing happens when the value is not an array.
    template <class R> static void toAttr(std::vector<R>& array, const base::Value& value) {
        if (!value.isArray()) {
            return;
        }
        for (const base::Value& element : value.asArray()) {
            if (element.isNull()) {
                continue;
            }
            R& record = array.emplace_back();
            record.toAttr(element);
        }
    }

    // A copy of a list that has elements; nothing for an empty one.
    template <class T> static std::optional<std::vector<T>> readonlyArray(const std::vector<T>& array) {
        if (array.empty()) {
            return std::nullopt;
        }
        return array;
    }
};
