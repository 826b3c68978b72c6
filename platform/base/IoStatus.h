#pragma once
// The outcome of a file operation: success, or the reason it failed, for the log. Not an exception carrier.
// A caller that has nothing to do on failure says so with (void).

#include <string>
#include <utility>

namespace base {

struct [[nodiscard]] IoStatus {
    std::string error; // empty on success

    static IoStatus success() { return {}; }
    static IoStatus failure(std::string reason) { return {std::move(reason)}; }
    bool ok() const noexcept { return error.empty(); }
    explicit operator bool() const noexcept { return ok(); }
};

} // namespace base
