/*
 * Copies single fields out of a JSON object into a record: a string field is overwritten on each
 * call, while a number is written only when numberValue finds one, so defaults survive.
 */
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MFeedRecordReader.h"
#include "platform/base/NumberCast.h"

#include <cmath>
#include <limits>

std::optional<int64_t> MFeedRecordReader::numberValue(const base::Value& value) {
    return base::integerOf(value);
}

void MFeedRecordReader::readString(const base::Value& dictionary, std::string_view key,
                                   std::optional<std::string>& field) {
    const auto text = dictionary.find(key).asString();
    field = text ? std::string(*text) : std::string();
}

void MFeedRecordReader::readInt(const base::Value& dictionary, std::string_view key, int32_t& field) {
    if (const auto number = numberValue(dictionary.find(key))) {
        // The casts through unsigned types keep the low 32 bits without a signed overflow:
        // 4294967297 becomes 1, and -1 stays -1.
        field = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(*number)));
    }
}

void MFeedRecordReader::readInt64(const base::Value& dictionary, std::string_view key, int64_t& field) {
    if (const auto number = numberValue(dictionary.find(key))) {
        field = *number;
    }
}
