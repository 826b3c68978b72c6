/*
 * Decides from the request log whether a private photo can still be opened, keeping no state of
 * its own. The content comes from the logged "secretstatus/store" call whose reply gave out the
 * id, and a logged "secretstatus/read" for that id marks it opened. A receiver therefore gets the
 * content first and then reports the opening, after which the content is withheld.
 */
#include "server/api/SecretStatusApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"

#include "platform/base/Json.h"

#include <optional>
#include <string>

namespace server {

namespace {

// The content the sender stored under the id, from the store's own answers.
std::optional<std::string> secretStatusContent(const ApiCall& call, const std::string& id) {
    // The id appears in the reply, not among the sender's parameters, so each logged reply is
    // parsed to find it. A reply that does not parse is passed over.
    for (const auto& entry : call.state.log().forMethod("secretstatus/store")) {
        const auto reply = base::Json::read(entry.reply);
        if (reply && (*reply)["resource_id"].asString().value_or("") == id) {
            return entry.params.value("content");
        }
    }
    return std::nullopt;
}

base::Value getSecret(ApiCall& call) {
    const std::string id = call.params.value("resource_id");
    if (id.empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 resource_id");
    const auto content = secretStatusContent(call, id);
    bool opened = false;
    for (const auto& entry : call.state.log().forMethod("secretstatus/read")) {
        // One logged read of the id is enough, whichever member sent it.
        opened = opened || entry.params.value("resource_id") == id;
    }
    base::Value reply;
    // An unknown id and an opened one get the same answer, without "content".
    if (!content || opened) {
        reply.set("status", int64_t{2});
        return reply;
    }
    reply.set("status", int64_t{1});
    reply.set("content", *content);
    return reply;
}

base::Value readSecret(ApiCall& call) {
    // The id is not checked against the stored ones, so an unknown id is also answered with
    // success.
    const std::string id = call.params.value("resource_id");
    if (id.empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 resource_id");
    // The log keeps the opening: later questions about the id find it there.
    base::Value reply;
    reply.set("result", int64_t{1});
    return reply;
}

} // namespace

void SecretStatusApi::registerIn(ApiRouter& router) {
    router.add("secretstatus/get", ApiRouter::Access::Session, getSecret);
    router.add("secretstatus/read", ApiRouter::Access::Session, readSecret);
}

} // namespace server
