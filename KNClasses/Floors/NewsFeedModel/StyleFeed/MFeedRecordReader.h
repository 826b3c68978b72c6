#pragma once
// How the style-driven feed's records read their fields from a feed JSON object. The rules are those of the
// records and differ from the main feed's lenient getters: a number held as text is no number here.
//
//   field kind   key holds            result                      otherwise (missing, null, other kind)
//   string       a string             a copy                      "" (never stays unset)
//   int, int64   a number or bool     its integer value, an int   the field keeps its value
//                                     cut to its low 32 bits
//   list of R    a non-empty array    a new list of R records     the field keeps its value
//
// Not for: reading feed replies for the main feed (NSDictionaryKNAdditions).

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/DXMutableArray.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct MFeedRecordReader {
    static void readString(const base::Value& dictionary, std::string_view key, std::optional<std::string>& field);
    static void readInt(const base::Value& dictionary, std::string_view key, int32_t& field);
    static void readInt64(const base::Value& dictionary, std::string_view key, int64_t& field);

    template <class R>
    static void readList(const base::Value& dictionary, std::string_view key, std::vector<R>& field) {
        const base::Value& value = dictionary.find(key);
        if (!value.isArray() || value.size() == 0) {
            return;
        }
        std::vector<R> list;
        list.reserve(value.size());
        DXMutableArray::toAttr(list, value);
        field = std::move(list);
    }

    // The integer value of a JSON number (bools count as 0 and 1; doubles truncate toward zero and saturate);
    // nothing for any other kind.
    static std::optional<int64_t> numberValue(const base::Value& value);
};
