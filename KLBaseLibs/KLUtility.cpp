#include "KLBaseLibs/KLUtility.h"

#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/Categories/NSStringEx.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <vector>

namespace text = base::text;

std::string KLUtility::signingCut(std::string_view value, size_t limit) {
    if (text::utf16Length(value) <= limit) {
        return std::string(value);
    }
    const std::string units = text::substringUtf16(value, 0, limit);
    if (text::utf16Length(units) == limit) {
        return units; // the limit does not fall inside a surrogate pair
    }
    // Whole characters only, and then no more than `limit` bytes; at least the first character.
    std::string cut = text::prefixUtf8(value, limit);
    if (cut.empty()) {
        const text::Range first = text::composedCharacterRange(value, 0);
        cut = text::substringUtf16(value, first.location, first.length);
    }
    return cut;
}

std::optional<std::string> KLUtility::signature(const base::Dictionary& params, std::optional<std::string_view> secret,
                                                int limit) {
    if (!secret) {
        return std::nullopt;
    }
    // All parts live in one buffer and are sorted as views into it.
    std::string buffer;
    std::vector<std::pair<size_t, size_t>> spans;
    spans.reserve(params.size());
    for (const auto& [key, value] : params) {
        const size_t start = buffer.size();
        buffer.append(key).append("=");
        if (const auto textValue = value.asString()) {
            const bool cut = limit > 0 && textValue->size() > static_cast<size_t>(limit) &&
                             text::utf16Length(*textValue) > static_cast<size_t>(limit);
            if (cut) {
                // The cut would mend bad bytes; the whole value must have a UTF-8 form (the rest is checked
                // once, on the signing text).
                if (!text::isValidUtf8(*textValue)) {
                    return std::nullopt;
                }
                buffer.append(signingCut(*textValue, static_cast<size_t>(limit)));
            } else {
                buffer.append(*textValue);
            }
        } else {
            buffer.append(NSObjectKNAdditions::description(value));
        }
        spans.emplace_back(start, buffer.size() - start);
    }
    const std::string_view all = buffer;
    const auto part = [all](const std::pair<size_t, size_t>& span) { return all.substr(span.first, span.second); };
    std::sort(spans.begin(), spans.end(),
              [&part](const auto& a, const auto& b) { return text::compareLiteral(part(a), part(b)) < 0; });
    std::string signing;
    signing.reserve(buffer.size() + secret->size());
    for (const auto& span : spans) {
        signing += part(span);
    }
    signing += *secret;
    return NSStringEx::md5(signing);
}

std::optional<std::string> KLUtility::queryStringWithSignature(const base::Dictionary& params,
                                                               std::optional<std::string_view> secret, int limit) {
    if (!secret) {
        return NSStringEx::queryStringFromQueryDictionary(params, true);
    }
    const auto sig = signature(params, secret, limit);
    if (!sig) {
        return std::nullopt;
    }
    std::string body;
    for (const auto& [key, value] : params) {
        const auto encoded = NSStringEx::urlEncode2(NSObjectKNAdditions::description(value));
        if (!encoded) {
            return std::nullopt;
        }
        body.append("&").append(key).append("=").append(*encoded);
    }
    body.append("&sig=").append(*sig);
    return body.substr(1);
}
