#pragma once
// The request an HTTP operation sends and the head of the response it gets, both archivable. Header fields
// keep the order in which they were set; their names compare without regard to ASCII case.

#include "platform/base/Value.h"
#include "platform/net/UrlRequest.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Header fields in the order they were set.
using NetvaneHeaders = std::vector<std::pair<std::string, std::string>>;

// The platform's request with the engine's 50 s time-out.
struct NetvaneRequest : net::UrlRequest {
    static constexpr double kDefaultTimeout = 50.0;

    int cachePolicy = 1; // reload, ignoring locally cached data

    NetvaneRequest() {
        timeoutInterval = kDefaultTimeout;
        maxBodyBytes = net::ReplyCaps::kApi;
    }

    std::optional<std::string> header(std::string_view name) const;
    // Replaces every field of the name (an empty value removes it).
    void setHeader(std::string_view name, std::string_view value);
    // A second value for a present field is appended to it after ", ".
    void addHeader(std::string_view name, std::string_view value);

    base::Value toValue() const;
    static NetvaneRequest fromValue(const base::Value& value);

    // Header names and the like: equal but for ASCII case.
    static bool equalsIgnoringCase(std::string_view a, std::string_view b);
};

// The head of the response.
struct NetvaneResponse : net::UrlResponse {
    NetvaneResponse() = default;
    explicit NetvaneResponse(net::UrlResponse head) : net::UrlResponse(std::move(head)) {}

    // The header fields as a dictionary of texts (repeated fields joined with ", ").
    base::Value allHeaderFields() const;

    base::Value toValue() const;
    static NetvaneResponse fromValue(const base::Value& value);
};
