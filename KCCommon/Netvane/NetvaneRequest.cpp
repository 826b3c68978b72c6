/*
 * Edits and looks up header fields in an ordered list, and turns requests and response heads into
 * archive values and back. Lookup, replacement and appending match names through
 * equalsIgnoringCase, so a field is found whatever its case. Both toValue methods store headers
 * through headersToValue, and both fromValue methods read them back through headersFromValue. A
 * missing or mistyped scalar falls back to a default on reading, so the keys and defaults of each
 * pair have to change together.
 */
#include "KCCommon/Netvane/NetvaneRequest.h"

#include <algorithm>
#include <cctype>

namespace {

std::optional<std::string> findHeader(const NetvaneHeaders& headers, std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (NetvaneRequest::equalsIgnoringCase(key, name)) {
            return value;
        }
    }
    return std::nullopt;
}

// An array of [name, value] pairs rather than a dictionary, because it keeps the order of the
// fields and any repeated names.
base::Value headersToValue(const NetvaneHeaders& headers) {
    base::Array list;
    for (const auto& [key, value] : headers) {
        list.push_back(base::Value(base::Array{base::Value(key), base::Value(value)}));
    }
    return base::Value(std::move(list));
}

NetvaneHeaders headersFromValue(const base::Value& value) {
    NetvaneHeaders headers;
    for (const auto& pair : value.asArray()) {
        auto key = pair[0].asString();
        auto text = pair[1].asString();
        // A pair whose name or value is not text is dropped, and the rest are still restored.
        if (key && text) {
            headers.emplace_back(std::string(*key), std::string(*text));
        }
    }
    return headers;
}

std::string archivedText(const base::Value& value, std::string_view fallback) {
    return std::string(value.asString().value_or(fallback));
}

} // namespace

bool NetvaneRequest::equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal takes no end for b and would read past a
    // shorter one. The casts matter as well: std::tolower is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::optional<std::string> NetvaneRequest::header(std::string_view name) const {
    return findHeader(headers, name);
}

void NetvaneRequest::setHeader(std::string_view name, std::string_view value) {
    // Every match goes before the new field is appended, so a replaced field moves to the end of
    // the list. The views must not point into headers, as they are copied only after the erase.
    std::erase_if(headers, [&](const auto& entry) { return equalsIgnoringCase(entry.first, name); });
    if (!value.empty()) {
        headers.emplace_back(std::string(name), std::string(value));
    }
}

void NetvaneRequest::addHeader(std::string_view name, std::string_view value) {
    for (auto& [key, present] : headers) {
        if (equalsIgnoringCase(key, name)) {
            // Only the first match grows: "gzip" followed by "br" becomes "gzip, br".
            present += ", ";
            present += value;
            return;
        }
    }
    headers.emplace_back(std::string(name), std::string(value));
}

base::Value NetvaneRequest::toValue() const {
    base::Value value;
    value.set("url", base::Value(url));
    value.set("httpMethod", base::Value(httpMethod));
    value.set("headers", headersToValue(headers));
    // An absent body gets no key, which lets fromValue tell it from an empty one.
    if (body) {
        value.set("body", base::Value(*body));
    }
    value.set("timeoutInterval", base::Value(timeoutInterval));
    value.set("cachePolicy", base::Value(cachePolicy));
    return value;
}

NetvaneRequest NetvaneRequest::fromValue(const base::Value& value) {
    NetvaneRequest request;
    request.url = archivedText(value["url"], "");
    request.httpMethod = archivedText(value["httpMethod"], "GET");
    request.headers = headersFromValue(value["headers"]);
    if (value["body"].isBytes()) {
        request.body = value["body"].asBytes();
    }
    request.timeoutInterval = value["timeoutInterval"].asDouble().value_or(kDefaultTimeout);
    request.cachePolicy = static_cast<int>(value["cachePolicy"].asInt64().value_or(1));
    return request;
}

base::Value NetvaneResponse::allHeaderFields() const {
    base::Value fields{base::Dictionary()};
    for (const auto& [key, value] : headers) {
        std::string joined = value;
        // A name that is already there is extended: values "a" and "b" under one name give "a, b".
        if (auto present = fields[key].asString()) {
            joined = std::string(*present) + ", " + value;
        }
        fields.set(key, base::Value(joined));
    }
    return fields;
}

base::Value NetvaneResponse::toValue() const {
    base::Value value;
    value.set("url", base::Value(url));
    value.set("statusCode", base::Value(status));
    value.set("headers", headersToValue(headers));
    value.set("expectedContentLength", base::Value(expectedContentLength));
    return value;
}

NetvaneResponse NetvaneResponse::fromValue(const base::Value& value) {
    NetvaneResponse response;
    response.url = archivedText(value["url"], "");
    response.status = static_cast<long>(value["statusCode"].asInt64().value_or(0));
    response.headers = headersFromValue(value["headers"]);
    // Without a stored length the result is -1, which keeps it apart from a real length of 0.
    response.expectedContentLength = value["expectedContentLength"].asInt64().value_or(-1);
    return response;
}
