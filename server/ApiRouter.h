#pragma once
// The API methods one listener answers, by name, with what each needs of the caller. Method names are kept in
// the slash spelling ("user/getInfo"); the dotted one of batch calls ("user.getInfo") finds the same method.
//
// Adding a method: write its handler (a function of ApiCall to the reply value, in server/api/), and add it
// in that file's registerIn() with the access it needs; a method that publishes something (a status, a
// share, a photo) is added with addPublishing(), which makes a copy of the same request publish only once
// (PostStore); one whose fields name what it makes gives that name too, so that a copy sent under another
// call_id is still the same call.

#include "server/FormParams.h"
#include "server/RequestLog.h"
#include "server/SessionStore.h"

#include "platform/base/Value.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

class ServerState;
class ApiRouter;

// One call as a handler sees it: checked, with its member when it carries a live session.
struct ApiCall {
    ServerState& state;
    const ApiRouter& router;
    std::string method; // slash spelling
    const FormParams& params;
    std::optional<Session> session;
    std::vector<InnerCall> innerCalls; // filled by "batch/run" for the log

    uint64_t viewer() const { return session ? session->uid : 0; }
    // A parameter read as a member or item id; nothing when missing or not a number.
    std::optional<uint64_t> id(std::string_view key) const;
    // The bytes of the call's uploaded part of the name; nothing when it has none or an empty one.
    std::optional<base::Bytes> part(std::string_view name) const;
};

class ApiRouter {
public:
    enum class Access {
        Open,      // signed with the application secret or a live user secret; session_key optional
        AppSecret, // signed with the application secret only (sign-in)
        Session,   // needs a live session_key and is signed with its user secret
        // Signed with the application secret, or with the user secret of the live session_key it carries
        // (sign-in, and another application's sign-in for a signed-in member)
        AppSecretOrSession,
    };
    using Handler = std::function<base::Value(ApiCall&)>;
    // The name of what a publishing call makes, from its fields; empty when they name nothing.
    using Identity = std::function<std::string(const FormParams&)>;
    struct Route {
        Access access;
        Handler handler;
        bool publishes = false;
        Identity identity;
    };

    // A method belongs to one API: a second registration throws, so two areas answering the same call
    // fail at start instead of the later one silently winning.
    void add(std::string_view method, Access access, Handler handler);
    void addPublishing(std::string_view method, Access access, Handler handler, Identity identity = {});
    // For an API that deliberately wraps a registered method (found with `find` first).
    void replace(std::string_view method, Access access, Handler handler);
    const Route* find(std::string_view method) const;

private:
    void insertNew(std::string_view method, Route route);

    std::map<std::string, Route, std::less<>> routes_;
};

} // namespace server
