/*
 * Turns the parsed query of an authorise URL into a KNSSOInfo record, where a key without text
 * leaves its field empty. The fields the query does not supply, such as accessToken and
 * sessionKey, are left for later steps to set.
 */
#include "KNClasses/Accounts/KNSSOInfo.h"

#include "platform/base/Text.h"

namespace {

std::optional<std::string> firstValue(const base::Value& query, std::string_view key) {
    const base::Value& values = query[key];
    // Accepts a bare value as well as an array; an empty array counts as null and so gives no
    // text.
    const base::Value& first =
        values.isArray() ? (values.size() > 0 ? values[size_t(0)] : base::Value::null()) : values;
    if (const auto text = first.asString()) {
        return std::string(*text);
    }
    return std::nullopt;
}

} // namespace

std::shared_ptr<KNSSOInfo> KNSSOInfo::initWithQuery(const base::Value& query) {
    auto info = std::make_shared<KNSSOInfo>();
    // The lookup key includes the URL text in front of the name, so a plain "api_key" entry is not
    // found here.
    info->apiKey = firstValue(query, "kelvoriphone://authorize?api_key");
    info->appId = firstValue(query, "app_id");
    info->appSecretKey = firstValue(query, "app_secretkey");
    info->sdkVersion = firstValue(query, "sdk_version");
    info->apiVersion = firstValue(query, "api_version");
    info->tokenType = firstValue(query, "token_type");
    info->clientId = firstValue(query, "client_id");
    if (auto scope = firstValue(query, "kelvorios://authorize?scope")) {
        // "read write" is stored as "read%20write"; only blanks are replaced, other characters
        // stay as they came.
        info->scope = base::text::replaceAll(*scope, " ", "%20");
    }
    info->urlScheme = firstValue(query, "url_scheme");
    return info;
}
