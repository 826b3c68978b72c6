#pragma once
// The web host's pages of the accounts: SMS registration ("/register") and password reset
// ("/reset_password"). Each ends with an "sms:" link to the service number that finishes the job.

#include <optional>
#include <string>
#include <string_view>

namespace server {

struct AccountsPages {
    static constexpr std::string_view kServiceNumber = "1069009988";

    // The page of a path (without its query); nothing for any other path.
    static std::optional<std::string> pageFor(std::string_view path);
};

} // namespace server
