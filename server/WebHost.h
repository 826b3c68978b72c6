#pragma once
// The web host of the stand-in: the hybrid pages of the client's web screens (WebPages), and the network's
// mobile sign-in and authorise pages through which another application on the phone obtains an access token
// for a member.
//
//   /mlogin/auth/login?email&password(MD5)&...   right account: the "mt" cookie is set and the answer moves on to
//                                                /mlogin/auth/done; anything else: the sign-in form
//   POST /mlogin/auth/login (email, password, from)
//                                                the sign-in form's sending, the password as typed; signed in,
//                                                on to `from` (a path of this host)
//   /mlogin/auth/login?from=...                  with a live "mt" cookie: on to `from` (or /mlogin/auth/done)
//   /oauth/v2/authorize?client_id&scope&sid&token_type&redirect_uri&cancel_url
//                                                the member of `sid` (else of the "mt" cookie) decides: a form
//                                                whose 授权 posts the request to /oauth/v2/grant, and a link
//                                                to cancel_url; signed in nowhere: the sign-in form, back here
//   /mlogin/auth/auth?client_id&scope&redirect_uri&cancel_url
//                                                the same for the older form (grant: /mlogin/auth/grant)
//   POST /oauth/v2/grant, /mlogin/auth/grant     a token is issued and the page's script sends the browser to
//                                                redirect_uri with the token in the fragment
//   /register, /reset_password                   forms; POST (mobile: 11 digits from 1, of no account yet /
//                                                account: a known login) answers the page whose "sms:" link
//                                                texts the service
//   /oauth/login_success.html, /                 plain pages
//   /redirect/3g/bindmobile?id=<uid>             the account-security form; POST (id, mobile: 11 digits from
//                                                1) binds the member's phone
//   POST /help/guestbook.do (content)            the feedback form's sending: kept, thanked for
//
// A redirect_uri must lie on this host (the Host the request was sent to); any other is refused with 400.
// Tickets of the "mt" cookie are the host's own; a test that starts signed in on the web asks signIn(uid).
//
// Switches: the next requests of a path (or of any path) can lose their connection without an answer.
//
// Thread-safe: routes run on the listener's threads.

#include "server/WebPages.h"
#include "server/World.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The stand-in's users see only these names; the hosts' sources include the library itself.
namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace server {

class WebHost {
public:
    static constexpr std::string_view kLoginPath = "/mlogin/auth/login";
    static constexpr std::string_view kLoginDonePath = "/mlogin/auth/done";
    static constexpr std::string_view kOldAuthorizePath = "/mlogin/auth/auth";
    static constexpr std::string_view kOldGrantPath = "/mlogin/auth/grant";
    static constexpr std::string_view kAuthorizePath = "/oauth/v2/authorize";
    static constexpr std::string_view kGrantPath = "/oauth/v2/grant";
    static constexpr std::string_view kLoginSuccessPath = "/oauth/login_success.html";
    static constexpr std::string_view kTicketCookie = "mt";
    static constexpr int64_t kExpiresIn = 2592000;
    static constexpr int kForever = -1;
    static constexpr std::string_view kBindMobilePath = WebPages::kBindMobilePath;

    // A token the host gave out.
    struct Grant {
        uint64_t uid = 0;
        std::string clientId;
        std::string scope;
        std::string tokenType;
        std::string accessToken;
    };

    explicit WebHost(const World& world);

    void install(httplib::Server& server);

    // A web ticket of the member, as a successful web sign-in sets it in the "mt" cookie.
    std::string signIn(uint64_t uid);

    // path: as requested, without the query; empty for any request.
    void dropNext(std::string_view path, int times = 1);
    void clearFaults();

    uint64_t requestCount(std::string_view path) const;
    // The queries of the requests of a path, oldest first, as sent (still percent-encoded).
    std::vector<std::string> queries(std::string_view path) const;
    std::vector<Grant> grants() const;
    // The numbers the registration form was sent with, and the members whose password reset was asked;
    // oldest first.
    std::vector<std::string> registrations() const;
    std::vector<uint64_t> passwordResets() const;
    // The texts sent through the feedback form (/help/guestbook.do), oldest first.
    std::vector<std::string> feedback() const;
    // What the binding page does for the member of its "id" (set before the host listens).
    void setMobileBinding(std::function<void(uint64_t uid)> bind) { bindMobile_ = std::move(bind); }
    // Whether the member (anyone, unknown) follows the page ("page") or mini-site ("site") of the id: the
    // pages of both answer it to their script as TES.isFriend() (set before the host listens).
    using FollowCheck = std::function<bool(std::optional<uint64_t> uid, std::string_view kind, const std::string& id)>;
    void setFollowCheck(FollowCheck check) { followCheck_ = std::move(check); }
    // Fills the image and web hosts' placeholders of the pages that link to them (set before the host listens).
    void setExpandHosts(std::function<std::string(std::string_view)> expand) { expandHosts_ = std::move(expand); }

private:
    struct Session {
        uint64_t uid = 0;
        std::string ticket;
    };

    bool arrive(const httplib::Request& request);
    void login(const httplib::Request& request, httplib::Response& response);
    void authorize(const httplib::Request& request, httplib::Response& response, bool oauth2);
    void grant(const httplib::Request& request, httplib::Response& response, bool oauth2);
    void accountForm(const httplib::Request& request, httplib::Response& response);
    // The member of the request's web ticket: its "sid" parameter, else its "mt" cookie.
    std::optional<Session> sessionOf(const httplib::Request& request) const;
    std::optional<uint64_t> memberOf(const httplib::Request& request) const;

    const World& world_;
    mutable std::mutex mutex_;
    std::map<std::string, uint64_t, std::less<>> tickets_;
    std::map<std::string, int, std::less<>> drops_;
    std::map<std::string, std::vector<std::string>, std::less<>> requests_;
    std::vector<Grant> grants_;
    std::vector<std::string> feedback_;
    std::vector<std::string> registrations_;
    std::vector<uint64_t> passwordResets_;
    std::function<void(uint64_t)> bindMobile_;
    FollowCheck followCheck_;
    std::function<std::string(std::string_view)> expandHosts_;
};

} // namespace server
