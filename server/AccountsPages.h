#pragma once
// The web host's pages of the accounts: SMS registration ("/register"), password reset ("/reset_password") and
// the mobile sign-in form. The first two are forms; once a form is sent well, the answer's "sms:" link to the
// service number finishes the job.

#include <optional>
#include <string>
#include <string_view>

namespace server {

struct AccountsPages {
    static constexpr std::string_view kServiceNumber = "1069009988";
    static constexpr std::string_view kRegisterPath = "/register";
    static constexpr std::string_view kResetPasswordPath = "/reset_password";

    // The form of a path (without its query), with what was wrong when it was last sent; nothing for any other
    // path. The notice is text, not markup.
    static std::optional<std::string> formFor(std::string_view path, std::string_view notice = {});
    // The last step of a sent form: the member texts the service from the phone (registration: the number
    // given; reset: the phone bound to the account).
    static std::string textTheService(std::string_view path, std::string_view mobile);
    // The sign-in form, posting to `action` and going on to `from` once signed in; the notice is text.
    static std::string signInForm(std::string_view action, std::string_view from, std::string_view notice);

    // Eleven digits starting with 1.
    static bool isMobileNumber(std::string_view text);
};

} // namespace server
