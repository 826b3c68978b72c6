#pragma once
// The platform's error: a base::Status (domain, code, message) with a dictionary of details beside it, as the
// HTTP layer hands it to error callbacks; the message is the details' description, when they have one. URL loading reports in kURLErrorDomain (transport failures with the negative codes below, HTTP
// error statuses with the status as code); the client's own error type derives from this one and adds its
// domain.
//
// A plain value: copy it, compare it, keep it. Not an exception.

#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace net {

inline constexpr std::string_view kURLErrorDomain = "NSURLErrorDomain";
inline constexpr std::string_view kPOSIXErrorDomain = "NSPOSIXErrorDomain";

// Keys of userInfo.
inline constexpr std::string_view kLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr std::string_view kErrorFailingURLStringKey = "NSErrorFailingURLStringKey";

// Codes of kURLErrorDomain, with the platform's numbers.
enum class URLErrorCode : int64_t {
    Unknown = -1,
    Cancelled = -999,
    BadURL = -1000,
    TimedOut = -1001,
    UnsupportedURL = -1002,
    CannotFindHost = -1003,
    CannotConnectToHost = -1004,
    NetworkConnectionLost = -1005,
    HTTPTooManyRedirects = -1007,
    NotConnectedToInternet = -1009,
    BadServerResponse = -1011,
    CannotDecodeContentData = -1016,
    FileDoesNotExist = -1100,
    DataLengthExceedsMaximum = -1103,
    SecureConnectionFailed = -1200,
    ServerCertificateUntrusted = -1202,
};

class Error : public base::Status {
public:
    Error() = default;
    Error(std::string_view domain, int64_t code, base::Value userInfo = base::Value());
    virtual ~Error() = default;

    // A URL-loading error for the URL, with the description under kLocalizedDescriptionKey.
    static Error urlError(URLErrorCode code, std::string_view url, std::string_view description);

    const base::Value& userInfo() const { return userInfo_; }
    // The text under kLocalizedDescriptionKey, else a generic one naming domain and code.
    std::string localizedDescription() const;

    bool isURLError(URLErrorCode code) const {
        return domain() == kURLErrorDomain && this->code() == static_cast<int64_t>(code);
    }

    friend bool operator==(const Error& a, const Error& b) {
        return a.domain() == b.domain() && a.code() == b.code() && a.userInfo_ == b.userInfo_;
    }

private:
    base::Value userInfo_;
};

} // namespace net
