#pragma once
// Why an operation failed: the domain that says so (a layer or a format), a code within that domain, and a
// message for the log (for the API's domain, the text the server gave). An operation that can fail returns
// base::Result<T>, the value or the Status; Result<void> when there is no value.
//
//     base::Result<Config> load(const Path& path);
//     auto config = load(path);
//     if (!config) { LOG_WARNING(kTag) << "no config: " << config.error(); return; }
//     use(*config);
//
//     return base::fail(kFileDomain, errno, "cannot open " + path);   // failure
//     return config;                                                   // success
//
// A domain with codes of its own names them in an enum and says the domain's name beside it, so that a caller
// asks for one code by its name:
//
//     enum class AudioError { NoDevice = 1, ... };
//     constexpr std::string_view statusDomain(AudioError) { return "audio"; }
//     return base::fail(AudioError::NoDevice, "no output device");
//     if (played.error().is(AudioError::NoDevice)) ...
//
// The API layer's KCError (through net::Error) is a Status of its domain with the server's reply beside it, so a
// request's failure and a file's failure read alike. A plain value: copy it, compare it, keep it.

#include "platform/base/Expected.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace base {

// Domains of the platform's own failures; a layer above names its own beside its code.
inline constexpr std::string_view kFileDomain = "file";      // code: errno, or 0 when there is none
inline constexpr std::string_view kFormatDomain = "format";  // code 0: a document that does not read
inline constexpr std::string_view kLibraryDomain = "library"; // code 0: a shared library or a symbol missing

template <class Enum>
concept StatusCode = std::is_enum_v<Enum> && requires(Enum code) {
    { statusDomain(code) } -> std::convertible_to<std::string_view>;
};

class Status {
public:
    Status() = default;
    Status(std::string_view domain, int64_t code, std::string message = {})
        : domain_(domain), code_(code), message_(std::move(message)) {}
    template <StatusCode Enum>
    explicit Status(Enum code, std::string message = {})
        : Status(statusDomain(code), static_cast<int64_t>(code), std::move(message)) {}

    // A status made with no domain and no code says nothing failed: a kept last error that is not there.
    bool ok() const { return domain_.empty() && code_ == 0; }
    const std::string& domain() const { return domain_; }
    int64_t code() const { return code_; }
    const std::string& message() const { return message_; }

    template <StatusCode Enum> bool is(Enum code) const {
        return domain_ == statusDomain(code) && code_ == static_cast<int64_t>(code);
    }
    // The code as the domain's enum, when the status is of that domain.
    template <StatusCode Enum> std::optional<Enum> codeIn() const {
        if (domain_ != statusDomain(Enum{})) {
            return std::nullopt;
        }
        return static_cast<Enum>(code_);
    }

    // "domain code: message", for the log.
    std::string toString() const;

    friend bool operator==(const Status& a, const Status& b) {
        return a.domain_ == b.domain_ && a.code_ == b.code_ && a.message_ == b.message_;
    }
    template <StatusCode Enum> friend bool operator==(const Status& status, Enum code) { return status.is(code); }
    friend std::ostream& operator<<(std::ostream& out, const Status& status) { return out << status.toString(); }

protected:
    void setMessage(std::string message) { message_ = std::move(message); }

private:
    std::string domain_;
    int64_t code_ = 0;
    std::string message_;
};

template <class T> using Result = Expected<T, Status>;

inline Unexpected<Status> fail(std::string_view domain, int64_t code, std::string message = {}) {
    return {Status(domain, code, std::move(message))};
}
template <StatusCode Enum> Unexpected<Status> fail(Enum code, std::string message = {}) {
    return {Status(code, std::move(message))};
}
inline Unexpected<Status> fail(Status status) {
    return {std::move(status)};
}

// The value alone, for a caller to whom any failure means "none" (a cache miss, a lookup that finds nothing).
template <class T> std::optional<T> optionalOf(Result<T>&& result) {
    return result ? std::optional<T>(std::move(*result)) : std::nullopt;
}

} // namespace base
