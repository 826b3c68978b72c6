/*
 * Turns server replies, transport failures and the client's own failures into one kind of error
 * value, sorts their codes into groups and picks the text to show. The factories all end in the
 * same constructor, which copies the server's text into the message. titleForError chooses its
 * text from domain, code and userInfo, and the showHUD forms meet in showHUDAt, the one place that
 * needs the main thread.
 */
#include "KCCommon/KCError.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/KLAlertPresenter.h"
#include "KLBaseLibs/KLServerKVSource.h"

#include "platform/base/MainThread.h"

#include <algorithm>
#include <array>

namespace {

// The count is part of the type and has to match the list: a larger one would fill the rest with
// zeros, and code 0 would then match. No code stands in both lists.
constexpr std::array<int64_t, 5> kLoginAgainCodes = {102, 106, 10003, 10004, 10005};
constexpr std::array<int64_t, 15> kCommonCodes = {4,     452,   10000, 10001, 10002, 10006, 20002, 20003,
                                                  20100, 20110, 20400, 20401, 25001, 26001, 26002};
constexpr std::string_view kBusyText = "系统服务繁忙，请稍后再试";

template <size_t N> bool contains(const std::array<int64_t, N>& codes, int64_t code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

} // namespace

// The parameter userInfo has been moved from by the time the body runs, hence this->userInfo()
// there. An error_msg that is absent, empty or not text leaves the base class's message alone.
KCError::KCError(std::string domain, int64_t code, base::Value userInfo)
    : net::Error(domain, code, std::move(userInfo)) {
    // The server's own words, as the log and base::Status readers see them.
    if (auto text = this->userInfo().find("error_msg").asString(); text && !text->empty()) {
        setMessage(std::string(*text));
    }
}

KCError KCError::errorWithRestInfo(const base::Value& reply) {
    KCError error(std::string(kKCErrorDomain), NSDictionaryKNAdditions::intForKey(reply, "error_code", 0), reply);
    if (auto url = reply["click_url"].asString()) {
        error.setAccountURL(std::string(*url));
    }
    return error;
}

KCError KCError::errorWithNSError(const net::Error& error) {
    // A reply past its size cap was cut off unread: to the member it is a broken reply, as one that would
    // inflate past the cap.
    if (error.isURLError(net::URLErrorCode::DataLengthExceedsMaximum)) {
        return brokenReplyError();
    }
    return KCError(error.domain(), error.code(), error.userInfo());
}

KCError KCError::errorWithCode(int64_t code, std::optional<std::string_view> message) {
    // The code is stored as text cut to 32 bits, the form titleForError also uses as its lookup
    // key, while code() keeps the full value.
    base::Dictionary userInfo{{"error_code", base::Value(std::to_string(static_cast<int32_t>(code)))}};
    if (message) {
        userInfo.set("error_msg", base::Value(*message));
    }
    return KCError(std::string(kKCErrorDomain), code, base::Value(std::move(userInfo)));
}

bool KCError::isNeedLoginAgainError(int64_t code) {
    // Compares the number alone, so callers have to make sure that the code comes from the API and
    // not from a transport error.
    return contains(kLoginAgainCodes, code);
}

bool KCError::isNeedProcessUrlError(const net::Error& error) {
    return error.isURLError(net::URLErrorCode::TimedOut) ||
           error.isURLError(net::URLErrorCode::NetworkConnectionLost) ||
           error.isURLError(net::URLErrorCode::NotConnectedToInternet);
}

bool KCError::isCommonError() const {
    // The domain is tested because numbers overlap: POSIX error 4 has the same number as the
    // common code 4.
    return domain() == kKCErrorDomain && contains(kCommonCodes, code());
}

std::string KCError::titleForError() const {
    // Platform codes are not looked up themselves: a time-out, -1001, and a refused connection
    // both ask for the entry "40002".
    if (domain() == net::kURLErrorDomain || domain() == net::kPOSIXErrorDomain) {
        return KLServerKVSource::messageForKey(std::to_string(kNetworkErrorTextCode)).value_or(localizedDescription());
    }
    // The server's table wins over the reply's own text. For a broken reply the entry "1" is shown
    // if there is one, otherwise the error_msg ending in "(-1)".
    if (auto message = KLServerKVSource::messageForKey(std::to_string(static_cast<int32_t>(code())))) {
        return *message;
    }
    if (auto message = userInfo()["error_msg"].asString(); message && !message->empty()) {
        return std::string(*message);
    }
    return std::string(kBusyText);
}

std::optional<std::string> KCError::methodForRestApi() const {
    // The arguments come as a list of pairs, such as {"key": "method", "value": "user/fillInfo"}.
    // The first pair named "method" decides: if its value is not text, the search ends with
    // nothing.
    for (const base::Value& entry : userInfo()["request_args"].asArray()) {
        if (entry["key"].asString() == std::optional<std::string_view>("method")) {
            const base::Value& value = entry["value"];
            if (auto method = value.asString()) {
                return std::string(*method);
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void KCError::showHUD() const {
    showHUDAt(0, std::nullopt);
}

void KCError::showHUD(int placement) const {
    constexpr std::array<double, 3> kOffsets = {-80, 0, 20};
    // The range is tested before the cast, since -1 as a size_t would index far outside the array.
    showHUDAt(placement >= 0 && placement < 3 ? kOffsets[static_cast<size_t>(placement)] : 0, std::nullopt);
}

void KCError::showHUDWithFrame(const gfx::Rect& frame) const {
    showHUDAt(0, frame);
}

void KCError::showHUDAt(double offsetY, std::optional<gfx::Rect> frame) const {
    base::assertMainThread();
    KLHeadsUp headsUp;
    headsUp.text = titleForError();
    headsUp.centerOffsetY = offsetY;
    headsUp.frame = frame;
    KLAlertPresenter::current()->showHeadsUp(headsUp);
}
