#pragma once
// The single-sign-on request of another application, as both authorise screens receive it.
//
// Plain record; any thread.

#include "platform/base/Value.h"

#include <memory>
#include <optional>
#include <string>

// The sign-on request of another application, read from the query of the URL it opened; the authorise
// screens add what they obtain. A plain record: nothing is checked.
struct KNSSOInfo {
    std::optional<std::string> apiKey;
    std::optional<std::string> appId;
    std::optional<std::string> appSecretKey;
    std::optional<std::string> userSecretKey;
    std::optional<std::string> sessionKey;
    std::optional<std::string> sdkVersion;
    std::optional<std::string> apiVersion;
    std::optional<std::string> tokenType;
    std::optional<std::string> clientId;
    // Blanks written as "%20".
    std::optional<std::string> scope;
    std::optional<std::string> pageId;
    std::optional<std::string> accessToken;
    std::optional<std::string> expire;
    std::optional<std::string> urlScheme;

    // query: each key to the array of its values (the first counts); a key without text leaves its field empty.
    static std::shared_ptr<KNSSOInfo> initWithQuery(const base::Value& query);
};
