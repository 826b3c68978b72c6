#pragma once
// The API's domain of base::Status: server errors (a reply with "error_code") and transport errors both
// reach the error callbacks of the request layers as a KCError; screens ask it for the text to show
// (titleForError) and show it as a short heads-up message. It also decides which server codes mean that the
// sign-in is no longer valid, which codes are common (shown by the request frame on its own), and which
// transport errors count as network trouble.
//
// Domains: kKCErrorDomain for the API. A server error keeps the whole reply as userInfo ("error_code",
// "error_msg", "request_args" ...); an error the client makes itself has {"error_code": "<code>",
// "error_msg": text}. Any other domain is a copy of a platform error (URL loading, POSIX).
//
// A plain value, like net::Error and base::Status, which it is: a function that fails for a reason of its own
// returns base::Result<T>, a request hands its KCError to onError. Main thread for the heads-up messages.

#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/net/Error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kKCErrorDomain = "Kelvor";

// Posted instead of calling back when a reply says the member must sign in again; userInfo
// {"error_code": the code}. The main screen asks the member to sign in again.
inline constexpr std::string_view kNotificationShowAlertLogin = "notificationShowAlertLogin";

class KCError : public net::Error {
public:
    // Codes the client makes itself.
    static constexpr int64_t kBrokenReplyCode = 1;
    static constexpr std::string_view kBrokenReplyMessage = "系统服务出错，请稍候重试(-1)";
    // Server key-value entries of texts: network errors, location services switched off.
    static constexpr int64_t kNetworkErrorTextCode = 40002;
    static constexpr int64_t kLocationOffTextCode = 40010;

    KCError() = default;
    // initWithDomain:code:userInfo:
    KCError(std::string domain, int64_t code, base::Value userInfo = base::Value());

    // A server reply with error_code: domain "Kelvor", the code's integer value, the reply as userInfo,
    // accountURL from "click_url".
    static KCError errorWithRestInfo(const base::Value& reply);
    // The platform error with its domain, code and userInfo; a reply past its size cap is a broken reply.
    static KCError errorWithNSError(const net::Error& error);
    // A client-made error of domain "Kelvor"; without a message userInfo holds error_code alone.
    static KCError errorWithCode(int64_t code, std::optional<std::string_view> message);
    // Code 1, "系统服务出错，请稍候重试(-1)": a reply that is empty, not UTF-8 or no JSON.
    static KCError brokenReplyError() { return errorWithCode(kBrokenReplyCode, kBrokenReplyMessage); }

    // 102, 106, 10003, 10004, 10005.
    static bool isNeedLoginAgainError(int64_t code);
    // Time-out, lost connection, no connection (URL-loading domain only).
    static bool isNeedProcessUrlError(const net::Error& error);

    // Domain "Kelvor" and a code of the common set.
    bool isCommonError() const;
    // The text to show: the server key-value entry of the code (40002 for URL-loading and POSIX errors), else
    // the server's error_msg (the platform's description for those domains), else the generic busy text.
    std::string titleForError() const;
    // The API method named in the reply's request_args; nothing when there is none.
    std::optional<std::string> methodForRestApi() const;

    // titleForError as a heads-up message on the main window: centred, moved by placement 0, 1 or 2 (-80, 0
    // or 20 points; any other value leaves it centred), or in the given frame.
    void showHUD() const;
    void showHUD(int placement) const;
    void showHUDWithFrame(const gfx::Rect& frame) const;

    // The page that explains an account problem ("click_url").
    const std::optional<std::string>& accountURL() const { return accountURL_; }
    void setAccountURL(std::optional<std::string> url) { accountURL_ = std::move(url); }

private:
    void showHUDAt(double offsetY, std::optional<gfx::Rect> frame) const;

    std::optional<std::string> accountURL_;
};
