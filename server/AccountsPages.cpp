/*
 * Builds the account pages as HTML strings: the two forms that start registration and password
 * reset, the page that follows them, and the sign-in form. formFor() picks a form by its path, and
 * textTheService() takes the same path to word the next step. All pages are wrapped by
 * accountsDocument(), and a form's notice goes through warning(), which escapes it. Nothing is
 * kept between calls.
 */
#include "server/AccountsPages.h"

#include "server/MarkupText.h"
#include "server/WebPages.h"

namespace server {

namespace {

// Title and body go in as markup, unescaped, so callers must escape any text they did not write
// themselves.
std::string accountsDocument(std::string_view title, std::string_view body) {
    return WebPages::styledPage(title, "<h3 class=\"kv-head\">" + std::string(title) + "</h3>" + std::string(body));
}

// An empty notice gives an empty string, so a form shown for the first time has no empty warning
// paragraph.
std::string warning(std::string_view notice) {
    return notice.empty() ? std::string() : "<p class=\"kv-warn\">" + escapedForHtml(notice) + "</p>";
}

} // namespace

// The size is tested first, which keeps front() off an empty text. "12345678901" passes;
// "1234567890a" has the right size but fails the digit search.
bool AccountsPages::isMobileNumber(std::string_view text) {
    return text.size() == 11 && text.front() == '1' && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The path must match exactly: "/register?x=1" fits neither form and gives nothing.
std::optional<std::string> AccountsPages::formFor(std::string_view path, std::string_view notice) {
    if (path == kRegisterPath) {
        return accountsDocument("短信注册",
                                "<form class=\"kv-form\" method=\"post\" action=\"" + std::string(kRegisterPath) +
                                    "\"><p class=\"kv-desc\">用手机发一条短信就能注册凯沃网，帐号和密码会以短信"
                                    "发回你的手机。</p>" +
                                    warning(notice) +
                                    "<label for=\"mobile\">你的手机号</label>"
                                    "<input type=\"tel\" id=\"mobile\" name=\"mobile\" maxlength=\"11\" "
                                    "placeholder=\"11位手机号\"><button type=\"submit\">下一步</button></form>");
    }
    if (path == kResetPasswordPath) {
        return accountsDocument("找回密码",
                                "<form class=\"kv-form\" method=\"post\" action=\"" + std::string(kResetPasswordPath) +
                                    "\"><p class=\"kv-desc\">用绑定了凯沃网帐号的手机发一条短信，就能找回密码。</p>" +
                                    warning(notice) +
                                    "<label for=\"account\">你的帐号</label>"
                                    "<input type=\"text\" id=\"account\" name=\"account\" maxlength=\"100\" "
                                    "placeholder=\"注册邮箱/绑定手机号\"><button type=\"submit\">下一步</button>"
                                    "</form>");
    }
    return std::nullopt;
}

// Any path other than kRegisterPath gets the reset wording, so the caller has to pass one of the
// two.
std::string AccountsPages::textTheService(std::string_view path, std::string_view mobile) {
    const std::string number(kServiceNumber);
    const bool registering = path == kRegisterPath;
    // The number lands in markup, hence the escaping. With an empty one the step speaks of the
    // bound phone instead.
    const std::string phone = mobile.empty() ? std::string("绑定的手机") : "手机 " + escapedForHtml(mobile) + " ";
    const std::string steps = registering ? "<li>点下面的按钮，用" + phone +
                                                "给凯沃网发一条短信</li><li>帐号和密码会以短信发回你的手机</li>"
                                                "<li>回到登录页，用手机号和短信里的密码登录</li>"
                                          : "<li>点下面的按钮，用" + phone +
                                                "给凯沃网发一条短信</li><li>新的密码会以短信发回你的手机</li>"
                                                "<li>回到登录页，用新密码登录，登录后可在设置里修改密码</li>";
    return accountsDocument(registering ? "短信注册" : "找回密码",
                            "<div class=\"kv-form\"><ol class=\"kv-steps\">" + steps +
                                "</ol><a id=\"sms\" class=\"kv-button\" "
                                "href=\"sms:" +
                                number + "\">" + (registering ? "发送短信注册" : "发送短信找回密码") +
                                "</a><p class=\"kv-desc\">服务号码 " + number + "，短信费用按当地标准收取</p></div>");
}

// Action, from and notice are escaped here, so callers pass them raw; escaping them beforehand
// would do it twice. The hidden field carries from through the post, so whoever handles the form
// gets it back with the account and password.
std::string AccountsPages::signInForm(std::string_view action, std::string_view from, std::string_view notice) {
    return accountsDocument(
        "登录", "<form class=\"kv-form\" method=\"post\" action=\"" + escapedForHtml(action) + "\">" + warning(notice) +
                    "<label for=\"email\">帐号</label><input type=\"text\" id=\"email\" name=\"email\" "
                    "maxlength=\"100\" placeholder=\"注册邮箱/绑定手机号\"><label for=\"password\">密码"
                    "</label><input type=\"password\" id=\"password\" name=\"password\" maxlength=\"64\" "
                    "placeholder=\"请输入密码\"><input type=\"hidden\" name=\"from\" value=\"" +
                    escapedForHtml(from) + "\"><button id=\"login\" type=\"submit\">登录</button></form>");
}

} // namespace server
