#include "server/AccountsPages.h"

namespace server {

namespace {

std::string page(std::string_view title, std::string_view lead, std::string_view message) {
    std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>";
    html += title;
    html += "</title></head><body><h3>";
    html += title;
    html += "</h3><p>";
    html += lead;
    html += "</p><p><a href=\"sms:";
    html += AccountsPages::kServiceNumber;
    html += "\">";
    html += message;
    html += "</a></p></body></html>";
    return html;
}

} // namespace

std::optional<std::string> AccountsPages::pageFor(std::string_view path) {
    if (path == "/register") {
        return page("短信注册", "用手机发送短信即可注册凯沃网帐号，帐号和密码将以短信发回。", "发送短信注册");
    }
    if (path == "/reset_password") {
        return page("找回密码", "用绑定的手机发送短信，新密码将以短信发回。", "发送短信找回密码");
    }
    return std::nullopt;
}

} // namespace server
