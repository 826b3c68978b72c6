/*
 * Answers the site's web pages: sign-in, the older and newer authorise and grant forms, account
 * forms, feedback, phone binding and pages to read. Each handler first passes its request to
 * arrive(), which records the query and may drop the connection. login() checks the account and
 * signIn() maps a fresh ticket to the member; the ticket returns as a cookie or a "sid" field, and
 * sessionOf() turns it back into the member for authorize() and grant(). Tickets, drops and the
 * recorded lists share one mutex, which is not held while a page is built.
 */
#include "server/WebHost.h"

#include "platform/base/Json.h"

#include "server/AccountsPages.h"
#include "server/ApiSignature.h"
#include "server/HttpListener.h"
#include "server/MarkupText.h"
#include "server/NearbyPages.h"
#include "server/PlacePages.h"
#include "server/SessionStore.h"
#include "server/WebPages.h"

#include <algorithm>

namespace server {

namespace {

// A text inside a script's single-quoted string, safe also inside the page's markup.
std::string scriptEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        // A quote becomes \x27 and "<" becomes \x3c, so the text can neither end the string nor
        // close the script element with "</script>". Bytes from 0x80 up pass unchanged, which
        // keeps UTF-8 text whole.
        if (c == '\\' || c == '\'' || c == '"' || c == '<' || c == '>' || c == '&' ||
            static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned char>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

// The most text one feedback may carry.
constexpr size_t kFeedbackLimit = 10000;

// Title and body go into the markup as they are, so a caller must escape whatever came from a
// request.
void answerPage(httplib::Response& response, std::string_view title, std::string_view body, int status = 200) {
    response.status = status;
    response.set_content(
        WebPages::styledPage(title, "<h3 class=\"kv-head\">" + std::string(title) + "</h3>" + std::string(body)),
        "text/html; charset=utf-8");
}

// A missing parameter gives an empty string, which callers rely on when they test for emptiness.
// Fields of a posted form are found the same way as those of the query.
std::string param(const httplib::Request& request, const char* key) {
    return request.get_param_value(key);
}

// Walks the header one "name=value" part at a time. For the name "t", the header "ab=1; t=9" first
// yields "ab=1", which does not match, then "t=9" without its leading blank, and the result is
// "9". The first match wins; no match gives an empty string.
std::string cookieValue(const httplib::Request& request, std::string_view name) {
    const std::string header = request.get_header_value("Cookie");
    std::string_view rest = header;
    while (!rest.empty()) {
        const size_t semicolon = rest.find(';');
        std::string_view part = rest.substr(0, semicolon);
        // The test for npos matters: npos + 1 wraps to 0, which would keep the last part in place
        // and loop forever.
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        while (!part.empty() && part.front() == ' ') {
            part.remove_prefix(1);
        }
        // Requiring "=" right after the name keeps a longer name such as "sid2" from answering for
        // "sid".
        if (part.size() > name.size() && part.starts_with(name) && part[name.size()] == '=') {
            return std::string(part.substr(name.size() + 1));
        }
    }
    return {};
}

} // namespace

WebHost::WebHost(const World& world) : world_(world) {}

// httplib tries the handlers of a method in the order they were added, so the ".*" route must come
// last among the GET routes. A GET route added to the server afterwards would not be reached. The
// handlers capture this, so the host must outlive their use.
void WebHost::install(httplib::Server& server) {
    // The client's web sign-in asks by GET; the sign-in form of the host's own pages posts.
    const auto signIn = [this](const httplib::Request& request, httplib::Response& response) {
        // False from arrive() means the connection is already dropped, so the handler must return
        // without answering.
        if (arrive(request))
            login(request, response);
    };
    server.Get(std::string(kLoginPath), signIn);
    server.Post(std::string(kLoginPath), signIn);
    server.Get(std::string(kAuthorizePath), [this](const httplib::Request& request, httplib::Response& response) {
        if (arrive(request))
            authorize(request, response, true);
    });
    server.Get(std::string(kOldAuthorizePath), [this](const httplib::Request& request, httplib::Response& response) {
        if (arrive(request))
            authorize(request, response, false);
    });
    // A grant is the authorise form's post only: a link followed from elsewhere gives nothing away.
    server.Post(std::string(kGrantPath), [this](const httplib::Request& request, httplib::Response& response) {
        if (arrive(request))
            grant(request, response, true);
    });
    server.Post(std::string(kOldGrantPath), [this](const httplib::Request& request, httplib::Response& response) {
        if (arrive(request))
            grant(request, response, false);
    });
    // Both forms share one handler, which tells them apart by the request path.
    for (const std::string_view path : {AccountsPages::kRegisterPath, AccountsPages::kResetPasswordPath}) {
        server.Post(std::string(path), [this](const httplib::Request& request, httplib::Response& response) {
            if (arrive(request))
                accountForm(request, response);
        });
    }
    // The diagnosis host: the client's address with a session cookie, then the verdict of its resolver check.
    server.Get("/ip_json.php", [this](const httplib::Request& request, httplib::Response& response) {
        if (!arrive(request))
            return;
        // The id is new for each request and is not recorded, so it does not sign anyone in.
        response.set_header("Set-Cookie", "PHPSESSID=" + SessionStore::randomHex(8) + "; path=/");
        response.set_content(request.remote_addr, "text/plain");
    });
    server.Get("/client_check_dns_json.php", [this](const httplib::Request& request, httplib::Response& response) {
        if (!arrive(request))
            return;
        base::Value verdict;
        verdict.set("ip", request.remote_addr);
        verdict.set("dns", "127.0.0.1");
        response.set_content(base::Json::write(verdict), "application/json");
    });
    server.Post("/help/guestbook.do", [this](const httplib::Request& request, httplib::Response& response) {
        if (!arrive(request))
            return;
        const std::string content = request.get_param_value("content");
        // The limit counts bytes, not characters: 10000 bytes pass and 10001 do not. At three
        // bytes for a common Chinese character in UTF-8, that is about 3333 characters.
        if (content.empty() || content.size() > kFeedbackLimit) {
            response.set_content(WebPages::feedbackAnswer(false), "text/html; charset=utf-8");
            return;
        }
        {
            std::lock_guard lock(mutex_);
            feedback_.push_back(content);
        }
        response.set_content(WebPages::feedbackAnswer(true), "text/html; charset=utf-8");
    });
    // The security form binds the phone it is sent to the member it names.
    server.Post(std::string(kBindMobilePath), [this](const httplib::Request& request, httplib::Response& response) {
        if (!arrive(request))
            return;
        const std::string id = request.get_param_value("id");
        const std::string mobile = request.get_param_value("mobile");
        // Text that does not begin with a number converts to 0, which the check below refuses
        // together with unknown members.
        const uint64_t uid = std::strtoull(id.c_str(), nullptr, 10);
        const bool wellFormed = AccountsPages::isMobileNumber(mobile);
        // The form comes back with one message: a malformed number is reported first, an unknown
        // member only when the number is well formed.
        if (!wellFormed || uid == 0 || !world_.member(uid)) {
            response.set_content(
                WebPages::bindMobilePage(escapedForHtml(id), wellFormed ? "帐号有误，请重新登录" : "请输入11位手机号"),
                "text/html; charset=utf-8");
            return;
        }
        // The callback is optional; without one the member still sees the confirmation. It is
        // called without the mutex.
        if (bindMobile_) {
            bindMobile_(uid);
        }
        response.set_content(WebPages::bindMobileDone(mobile), "text/html; charset=utf-8");
    });
    // The first branch that matches answers, so their order matters. Branches that test a query
    // parameter as well as the path stand before the more general ones that look at the path
    // alone.
    server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        if (!arrive(request))
            return;
        if (request.path == kBindMobilePath) {
            response.set_content(WebPages::bindMobilePage(escapedForHtml(param(request, "id"))),
                                 "text/html; charset=utf-8");
        } else if (auto sheet = WebPages::styleSheet(request.path)) {
            // 86400 seconds let a client keep the style sheet for a day; the icons below get the
            // same.
            response.set_header("Cache-Control", "max-age=86400");
            response.set_content(std::move(*sheet), "text/css; charset=utf-8");
        } else if (auto icon = WebPages::appIcon(request.path)) {
            response.set_header("Cache-Control", "max-age=86400");
            response.set_content(std::move(*icon), "image/svg+xml");
        } else if (auto nearby = expandHosts_ ? NearbyPages::pageFor(request.path, expandHosts_) : std::nullopt) {
            response.set_header("Cache-Control", std::string(WebPages::kCacheControl));
            response.set_content(std::move(*nearby), "text/html; charset=utf-8");
        } else if (auto place = expandHosts_ ? PlacePages::pageFor(request.path, expandHosts_) : std::nullopt) {
            response.set_header("Cache-Control", std::string(WebPages::kCacheControl));
            response.set_content(std::move(*place), "text/html; charset=utf-8");
        } else if (request.path == "/share/hot" && param(request, "type") == "1") {
            // pageFor() sees only the path, so the "type" parameter has to be tested before it is
            // asked.
            response.set_header("Cache-Control", std::string(WebPages::kCacheControl));
            response.set_content(WebPages::hotBlogs().html, "text/html; charset=utf-8");
        } else if (const auto hybrid = WebPages::pageFor(request.path)) {
            response.set_header("Cache-Control", std::string(WebPages::kCacheControl));
            std::string html = hybrid->html;
            // Pages of a followable owner get a script that tells them whether the visitor follows
            // that owner. The answer differs by visitor, so it is added to a copy of the page
            // here. A visitor who is not signed in is passed on as an empty optional.
            if (const auto owner = WebPages::followedOwner(request.path); owner && followCheck_) {
                const bool follows = followCheck_(memberOf(request), owner->first, owner->second);
                html += R"(<script>window.TES = window.TES || {}; TES.isFriend = function () { return ")" +
                        std::string(follows ? "1" : "0") + R"("; };</script>)";
            }
            response.set_content(html, "text/html; charset=utf-8");
        } else if (const auto accounts = AccountsPages::formFor(request.path)) {
            response.set_content(*accounts, "text/html; charset=utf-8");
        } else if (request.path == kLoginDonePath) {
            answerPage(response, "登录成功", "<p>登录成功</p>");
        } else if (request.path == "/" && request.has_param("access_version")) {
            // The app-centre host and this one are the same server.
            response.set_content(WebPages::appCentre().html, "text/html; charset=utf-8");
        } else if (request.path == kLoginSuccessPath || request.path == "/") {
            answerPage(response, "凯沃网", "<p>凯沃网</p>");
        } else {
            answerPage(response, "404 Not Found", "<h1>404 Not Found</h1>", 404);
        }
    });
}

std::vector<std::string> WebHost::feedback() const {
    std::lock_guard lock(mutex_);
    return feedback_;
}

// Adds a ticket without removing earlier ones, so a member can be signed in from several clients
// at once. The caller has to hand the ticket to the client; login() does so in a cookie.
std::string WebHost::signIn(uint64_t uid) {
    std::string ticket = SessionStore::randomHex(16);
    std::lock_guard lock(mutex_);
    tickets_[ticket] = uid;
    return ticket;
}

void WebHost::dropNext(std::string_view path, int times) {
    std::lock_guard lock(mutex_);
    // Sets the count rather than adding to it. A positive count drops that many requests, 0 drops
    // none, and a negative one drops until clearFaults() or another call. An empty path stands for
    // any path.
    drops_[std::string(path)] = times;
}

void WebHost::clearFaults() {
    std::lock_guard lock(mutex_);
    drops_.clear();
}

uint64_t WebHost::requestCount(std::string_view path) const {
    std::lock_guard lock(mutex_);
    const auto found = requests_.find(path);
    // arrive() adds one entry per request even when the query is empty, so the length of the list
    // is the request count.
    return found == requests_.end() ? 0 : found->second.size();
}

std::vector<std::string> WebHost::queries(std::string_view path) const {
    std::lock_guard lock(mutex_);
    const auto found = requests_.find(path);
    // Queries are returned in order of arrival, as a copy that later requests do not change.
    return found == requests_.end() ? std::vector<std::string>() : found->second;
}

std::vector<WebHost::Grant> WebHost::grants() const {
    std::lock_guard lock(mutex_);
    return grants_;
}

// Records the request first, so dropped requests appear in requestCount() and queries() too.
bool WebHost::arrive(const httplib::Request& request) {
    std::lock_guard lock(mutex_);
    // The target still has its undecoded query: "/a?x=%20" is recorded as "x=%20", and "/a" as an
    // empty string.
    const size_t question = request.target.find('?');
    requests_[request.path].push_back(question == std::string::npos ? std::string()
                                                                    : request.target.substr(question + 1));
    // The exact path is tried before the empty key for any path. An entry that has run down to 0
    // stays in the map but is passed over, so the any-path entry can still apply.
    for (const std::string& key : {request.path, std::string()}) {
        auto found = drops_.find(key);
        if (found == drops_.end() || found->second == 0) {
            continue;
        }
        // Negative counts are left alone, which is what makes them last.
        if (found->second > 0) {
            --found->second;
        }
        HttpListener::dropConnection(request);
        return false;
    }
    return true;
}

std::optional<WebHost::Session> WebHost::sessionOf(const httplib::Request& request) const {
    std::lock_guard lock(mutex_);
    // The ticket the page carries, else the cookie: a page kept from before a new sign-in still finds the member.
    for (const std::string& ticket : {param(request, "sid"), cookieValue(request, kTicketCookie)}) {
        // An unknown "sid" does not end the search; the cookie is tried next. The ticket that
        // matched is returned with the member, so that authorize() can carry it on in its form.
        if (const auto found = tickets_.find(ticket); !ticket.empty() && found != tickets_.end()) {
            return Session{found->second, ticket};
        }
    }
    return std::nullopt;
}

std::optional<uint64_t> WebHost::memberOf(const httplib::Request& request) const {
    const auto session = sessionOf(request);
    return session ? std::optional<uint64_t>(session->uid) : std::nullopt;
}

void WebHost::login(const httplib::Request& request, httplib::Response& response) {
    // Only a path of this host: the form must not send a member signing in elsewhere.
    std::string from = param(request, "from");
    // A browser reads "//other/" as an address on another host, so a leading slash alone is not
    // enough. Anything refused, an empty value included, leads to the done page.
    if (!from.starts_with('/') || from.starts_with("//")) {
        from = std::string(kLoginDonePath);
    }
    // Already signed in on the web: on to where the visitor came from.
    if (!request.has_param("email") && memberOf(request)) {
        response.set_redirect(from);
        return;
    }
    const WorldAccount* account = world_.accountByLogin(param(request, "email"));
    // The client's web sign-in sends the MD5 it keeps; a person types the password into the form.
    const std::string password = param(request, "password");
    // A frozen account fails just like a wrong password. For "md5" the stored password is hashed
    // and compared with what was sent. In the other case an empty password is refused first, so an
    // account stored without one cannot be entered by leaving the field blank.
    const bool right = account && !account->frozen &&
                       (param(request, "password_type") == "md5" ? ApiSignature::md5Hex(account->password) == password
                                                                 : !password.empty() && account->password == password);
    if (!right) {
        // The form gets "from" as it was sent, so the check above runs again on the next attempt.
        // The error text appears only after an attempt, not when the form is first opened.
        response.set_content(AccountsPages::signInForm(kLoginPath, param(request, "from"),
                                                       request.has_param("email") ? "帐号或密码错误" : ""),
                             "text/html; charset=utf-8");
        return;
    }
    // "Path=/" makes the browser send the ticket to every path of this host, not just those beside
    // the login page.
    response.set_header("Set-Cookie", std::string(kTicketCookie) + "=" + signIn(account->uid) + "; Path=/");
    response.set_redirect(from);
}

// Neither form changes an account: a valid request is noted for registrations() or
// passwordResets(), and the visitor gets the page that textTheService() makes. A refused entry
// brings the same form back with its reason.
void WebHost::accountForm(const httplib::Request& request, httplib::Response& response) {
    const auto answer = [&response](const std::string& page) {
        response.set_content(page, "text/html; charset=utf-8");
    };
    if (request.path == AccountsPages::kRegisterPath) {
        const std::string mobile = param(request, "mobile");
        if (!AccountsPages::isMobileNumber(mobile)) {
            // The format is checked before the lookup, so a malformed number gets the format
            // message whether or not it matches a login.
            answer(*AccountsPages::formFor(request.path, "请输入11位手机号"));
        } else if (world_.accountByLogin(mobile)) {
            answer(*AccountsPages::formFor(request.path, "这个手机号已注册，请直接登录"));
        } else {
            {
                std::lock_guard lock(mutex_);
                registrations_.push_back(mobile);
            }
            answer(AccountsPages::textTheService(request.path, mobile));
        }
        return;
    }
    const WorldAccount* account = world_.accountByLogin(param(request, "account"));
    if (!account) {
        answer(*AccountsPages::formFor(request.path, "没有这个帐号，请检查后再试"));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        // The member's id is noted rather than the login typed, so the entry points to the account
        // itself.
        passwordResets_.push_back(account->uid);
    }
    answer(AccountsPages::textTheService(request.path, {}));
}

std::vector<std::string> WebHost::registrations() const {
    std::lock_guard lock(mutex_);
    return registrations_;
}

std::vector<uint64_t> WebHost::passwordResets() const {
    std::lock_guard lock(mutex_);
    return passwordResets_;
}

// Shows the decision page of either flow; nothing is granted until its form is posted to grant().
// The flag chooses the form's target and whether "token_type" is carried along.
void WebHost::authorize(const httplib::Request& request, httplib::Response& response, bool oauth2) {
    const std::string clientId = param(request, "client_id");
    const std::string redirect = param(request, "redirect_uri");
    const std::string base = "http://" + request.get_header_value("Host") + "/";
    if (clientId.empty() || !redirect.starts_with(base)) {
        answerPage(response, "错误", "<p>参数错误</p>", 400);
        return;
    }
    const std::optional<Session> session = sessionOf(request);
    if (!session) {
        // Signed in nowhere: the sign-in form, which comes back here.
        response.set_content(AccountsPages::signInForm(kLoginPath, request.target, "请先登录"),
                             "text/html; charset=utf-8");
        return;
    }
    // The decision is posted with the request, the ticket in place of the cookie.
    httplib::Params carried{{"client_id", clientId},
                            {"scope", param(request, "scope")},
                            {"redirect_uri", redirect},
                            {"sid", session->ticket}};
    if (oauth2) {
        carried.emplace("token_type", param(request, "token_type"));
    }
    std::string hidden;
    for (const auto& [key, value] : carried) {
        // The names are the fixed ones above; the values come from the request and must be escaped
        // to stay inside their attributes.
        hidden += "<input type=\"hidden\" name=\"" + key + "\" value=\"" + escapedForHtml(value) + "\">";
    }
    // What the application asks for, one line a scope; a scope the site has no words for shows as named.
    static const std::map<std::string, std::string, std::less<>> kScopeTexts{
        {"read_user", "获取你的个人信息"},      {"status", "读取和发表你的状态"},
        {"publish_feed", "分享内容至凯沃网"},   {"read_photo", "查看你的相册和照片"},
        {"send_message", "以你的名义发送消息"}, {"follow_app", "成为该应用的关注者"}};
    std::string scopes;
    std::string scope = param(request, "scope");
    // A scope encoded twice still has "%20" in it after the usual decoding. "read_user%20status"
    // becomes "read_user status" and then splits into two scopes.
    for (size_t blank; (blank = scope.find("%20")) != std::string::npos;) {
        scope.replace(blank, 3, " ");
    }
    for (size_t at = 0; at < scope.size();) {
        // Blanks and commas both separate, and empty pieces are skipped. In "read_user, status"
        // the first name ends at 9, the blank at 10 gives an empty piece, and "status" starts at
        // 11. When no separator is left, min() turns npos into the end of the text.
        const size_t end = std::min(scope.find_first_of(" ,", at), scope.size());
        if (end > at) {
            const std::string name = scope.substr(at, end - at);
            const auto known = kScopeTexts.find(name);
            scopes += "<li>" + escapedForHtml(known == kScopeTexts.end() ? name : known->second) + "</li>";
        }
        at = end + 1;
    }
    const base::Value* member = world_.member(session->uid);
    // A member who is missing from the world or has no name gives an empty string, and the page
    // then leaves out the line that names the member.
    const std::string name = member ? std::string((*member)["user_name"].asString().value_or("")) : std::string();
    answerPage(response, "授权",
               "<div class=\"kv-app\"><span class=\"kv-icon\">应</span><div><b>" + escapedForHtml(clientId) +
                   "</b><br><span class=\"kv-desc\">请求使用你的凯沃网帐号</span></div></div>"
                   "<div class=\"kv-form\"><p class=\"kv-desc\">" +
                   (name.empty() ? std::string() : "将以 " + escapedForHtml(name) + " 的身份授权，") +
                   "授权后该应用可以：</p><ul class=\"kv-steps\">" +
                   (scopes.empty() ? std::string("<li>获取你的公开信息</li>") : scopes) +
                   "</ul><form id=\"decide\" method=\"post\" action=\"" +
                   std::string(oauth2 ? kGrantPath : kOldGrantPath) + "\">" + hidden +
                   "<button id=\"grant\" type=\"submit\">授权</button></form><a id=\"cancel\" "
                   "class=\"kv-button kv-plain\" href=\"" +
                   escapedForHtml(param(request, "cancel_url")) + "\">取消</a></div>");
}

// Makes the access token and sends the browser to the redirect address with the token after the
// "#". The token type is kept and passed on in the newer flow only.
void WebHost::grant(const httplib::Request& request, httplib::Response& response, bool oauth2) {
    const std::string redirect = param(request, "redirect_uri");
    const std::string base = "http://" + request.get_header_value("Host") + "/";
    const std::optional<uint64_t> uid = memberOf(request);
    // The redirect is checked again because the posted fields come from the browser and need not
    // be those authorize() wrote.
    if (!redirect.starts_with(base) || !uid) {
        answerPage(response, "错误", "<p>参数错误</p>", 400);
        return;
    }
    Grant given{.uid = *uid,
                .clientId = param(request, "client_id"),
                .scope = param(request, "scope"),
                .tokenType = oauth2 ? param(request, "token_type") : std::string(),
                .accessToken = SessionStore::randomHex(16)};
    // The older form's answer is read as three pairs in this order; the newer one passes on whatever it gets.
    std::string fragment = "access_token=" + given.accessToken;
    if (oauth2) {
        fragment += "&token_type=" + httplib::detail::encode_query_param(given.tokenType);
    }
    fragment +=
        "&expires_in=" + std::to_string(kExpiresIn) + "&scope=" + httplib::detail::encode_query_param(given.scope);
    {
        std::lock_guard lock(mutex_);
        // Recorded before the answer is built, so the grant is in grants() by the time the client
        // sees the page.
        grants_.push_back(given);
    }
    // The redirect comes from the request and lands inside a quoted script string, so it needs
    // script escaping rather than HTML escaping.
    answerPage(response, "授权成功",
               "<p>授权成功</p><script>location.href = '" + scriptEscaped(redirect + "#" + fragment) + "';</script>");
}

} // namespace server
