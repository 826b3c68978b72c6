#include "server/AccountsPages.h"

#include "server/WebPages.h"

namespace server {

namespace {

// The member finishes by texting the service: the page's button is the "sms:" link with the number as its host.
std::string page(std::string_view title, std::string_view lead, std::string_view steps, std::string_view button) {
    const std::string number(AccountsPages::kServiceNumber);
    return WebPages::styledPage(
        title, "<h3 class=\"kv-head\">" + std::string(title) + "</h3><div class=\"kv-form\"><p>" + std::string(lead) +
                   "</p><ol class=\"kv-steps\">" + std::string(steps) +
                   "</ol><a class=\"kv-button\" href=\"sms:" + number + "\">" + std::string(button) +
                   "</a><p class=\"kv-desc\">服务号码 " + number + "，短信费用按当地标准收取</p></div>");
}

} // namespace

std::optional<std::string> AccountsPages::pageFor(std::string_view path) {
    if (path == "/register") {
        return page("短信注册", "用手机发一条短信就能注册凯沃网，不用填写表格。",
                    "<li>点下面的按钮，给凯沃网发一条短信</li><li>帐号和密码会以短信发回你的手机</li>"
                    "<li>回到登录页，用手机号和短信里的密码登录</li>",
                    "发送短信注册");
    }
    if (path == "/reset_password") {
        return page("找回密码", "用绑定了凯沃网帐号的手机发一条短信，就能找回密码。",
                    "<li>点下面的按钮，用绑定的手机给凯沃网发一条短信</li><li>新的密码会以短信发回你的手机</li>"
                    "<li>回到登录页，用新密码登录，登录后可在设置里修改密码</li>",
                    "发送短信找回密码");
    }
    return std::nullopt;
}

} // namespace server
