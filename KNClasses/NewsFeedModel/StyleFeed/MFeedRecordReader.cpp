/*
 * Reads typed fields out of loosely typed records. The integer readers share one conversion and
 * leave the field as it was when the value is no number or boolean, while the string reader
 * overwrites it with empty text.
 */
#include "KNClasses/NewsFeedModel/StyleFeed/MFeedRecordReader.h"

#include <cmath>
#include <limits>

std::optional<int64_t> MFeedRecordReader::numberValue(const base::Value& value) {
    if (value.isDouble()) {
        const double number = *value.asDouble();
        if (std::isnan(number)) {
            return 0;
        }
        // As a double this literal rounds up to 2^63, one above the largest int64_t, so equality
        // must be caught too: casting it would be undefined.
        if (number >= 9223372036854775807.0) {
            return std::numeric_limits<int64_t>::max();
        }
        if (number <= -9223372036854775808.0) {
            return std::numeric_limits<int64_t>::min();
        }
        return static_cast<int64_t>(number);
    }
    if (value.isInt64() || value.isBool()) {
        return value.asInt64();
    }
    return std::nullopt;
}

void MFeedRecordReader::readString(const base::Value& dictionary, std::string_view key,
                                   std::optional<std::string>& field) {
    const auto text = dictionary.find(key).asString();
    field = text ? std::string(*text) : std::string();
}

void MFeedRecordReader::readInt(const base::Value& dictionary, std::string_view key, int32_t& field) {
    if (const auto number = numberValue(dictionary.find(key))) {
        // Keeps the low 32 bits: 4294967297 becomes 1 and 3000000000 becomes -1294967296.
        field = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*number)));
    }
}

void MFeedRecordReader::readInt64(const base::Value& dictionary, std::string_view key, int64_t& field) {
    if (const auto number = numberValue(dictionary.find(key))) {
        field = *number;
    }
}
