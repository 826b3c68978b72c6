// A push payload comes from the push server. Whatever it holds, every screen address the router builds from it
// is a push address that reads back, and the payload's values reach the address only percent-encoded: reading
// the address's query gives back exactly the payload's text and number values, under their own keys.
#include "KNClasses/Notifications/KNMessageNotifyController.h"
#include "KNClasses/Notifications/KNNotificationManager.h"

#include "KNClasses/Floors/Main/KNNavURLUtil.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/PercentEscape.h"

#include "platform/base/Json.h"

#include <cctype>
#include <cstdlib>
#include <span>

namespace {

using Router = KNNotificationManager;

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// The query of a push address the router built.
base::Dictionary queryOf(const std::string& url) {
    const auto parts = KNNavURLUtil::parse(url);
    check(parts && parts->scheme == KNNavURLUtil::kScheme && parts->host == KNNavURLUtil::kPushHost);
    return KNNavURLUtil::queryDictionaryFromQueryString(parts->query).value_or(base::Dictionary{});
}

// What an address may carry of a payload value: its text, or a whole number's decimal text.
std::optional<std::string> plainValue(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return std::nullopt;
}

bool escapedOnly(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            continue;
        }
        if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

// Each entry of the address's query is one of the payload's, with the payload's value.
void checkCarried(const std::string& url, const base::Value& payload) {
    for (const auto& [key, value] : queryOf(url)) {
        const auto sent = plainValue(payload.find(key));
        check(sent.has_value());
        const std::string read(value.asString().value_or(""));
        // A value that is not UTF-8 cannot be escaped and travels empty.
        check(read == *sent || (read.empty() && !PercentEscape::encode(*sent, "").has_value()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const base::Value payload = base::Json::read(std::span<const uint8_t>(data, size)).value_or(base::Value());

    const base::Value params = Router::urlParams(payload);
    check(params.isDictionary());
    for (const auto& [key, value] : params.asDictionary()) {
        check(plainValue(payload.find(key)).has_value() && escapedOnly(value.asString().value_or("?")));
    }

    const base::Value centre = Router::convertMessagePushInfo(payload);
    const int64_t list = centre[std::string(KNMessageNotifyController::kTypeKey)].asInt64().value_or(0);
    check(list == KNMessageNotifyController::kFriends || list == KNMessageNotifyController::kNotices);

    for (const std::string& url : {Router::parseNewsfeedPushInfo(payload), Router::parseUserHomePushInfo(payload),
                                   Router::parseFindPeopleInfo(payload), Router::parseBirthdayLocalInfo()}) {
        (void)queryOf(url);
    }
    checkCarried(Router::parsePubPageInfo(payload), payload);

    const auto terminal = Router::parseNewsfeedTerminal(payload);
    check(terminal.size() == 1 || terminal.size() == 2);
    const auto web = Router::parseWebViewInfo(payload);
    check(web.size() == 2);
    for (const auto* urls : {&terminal, &web}) {
        check(urls->front() == KNNavURLUtil::defaultPushURL());
        for (const std::string& url : *urls) {
            checkCarried(url, payload);
        }
    }

    const auto page = Router::parseUnLogin(payload);
    // The page type is read as text: "1" to "4", or a number that reads so.
    const std::string pageType = NSDictionaryKNAdditions::stringForKey(payload, "pagetype", "");
    const bool named = pageType.size() == 1 && pageType[0] >= '1' && pageType[0] <= '4';
    check(page.has_value() == named);
    if (page) {
        checkCarried(*page, payload);
    }
    return 0;
}
