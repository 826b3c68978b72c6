#include "KCCommon/KCReplyParser.h"

#include "KLBaseLibs/Categories/NSDataExtension.h"
#include "KLBaseLibs/KLMacRoman.h"
#include "KLBaseLibs/KLUtility.h"

#include "platform/base/Json.h"
#include "platform/base/Text.h"

#include <optional>
#include <string>
#include <string_view>

namespace {

using Arrays = KCReplyParser::Arrays;

// The result of one text, or nothing when it does not parse as the kind its first character announces.
std::optional<base::Value> parseText(std::string_view text, Arrays arrays) {
    auto parsed = base::Json::read(text);
    if (text.starts_with("[")) {
        if (!parsed || !parsed->isArray()) {
            return std::nullopt;
        }
        if (arrays == Arrays::Whole) {
            return std::move(*parsed);
        }
        // An empty array is a valid reply without a result.
        return parsed->size() == 0 ? base::Value(base::Dictionary{}) : (*parsed)[size_t{0}];
    }
    if (!parsed || !parsed->isDictionary()) {
        return std::nullopt;
    }
    return std::move(*parsed);
}

} // namespace

KCReplyParser::Result KCReplyParser::parse(std::span<const uint8_t> reply, Arrays arrays) {
    if (reply.empty()) {
        return base::fail(Failure::Empty);
    }
    const NSDataExtension::InflateResult inflated = NSDataExtension::gzipInflateChecked(reply);
    if (!inflated && inflated.error().is(NSDataExtension::InflateFailure::TooLarge)) {
        return base::fail(Failure::TooLarge);
    }
    const bool wasCompressed = inflated && !inflated->empty();
    std::span<const uint8_t> data = wasCompressed ? std::span<const uint8_t>(*inflated) : reply;
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    // The JSON reader refuses text that is not UTF-8, so a text it read needs no check of its own.
    if (auto value = parseText(text, arrays)) {
        return std::move(*value);
    }
    if (!base::text::isValidUtf8(text)) {
        return base::fail(Failure::NotUtf8);
    }
    // The raw reply, not the inflated one, as the older front ends sent it.
    const std::string roman = KLMacRoman::decode(reply);
    std::optional<base::Value> value = parseText(roman, arrays);
    if (!value) {
        return base::fail(Failure::NotJson);
    }
    if (value->isDictionary()) {
        return base::Value(KLUtility::convertAsacIItoUTF8(value->asDictionary()));
    }
    // The batch call keeps a whole array as it was read.
    if (value->isArray() && arrays == Arrays::FirstElement) {
        return base::Value(KLUtility::convertAsacIItoUTF8Array(value->asArray()));
    }
    return std::move(*value);
}
