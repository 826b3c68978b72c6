#include "server/api/ClientLogApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"

#include "platform/base/Json.h"

namespace server {

namespace {

base::Value loggedAccepted() {
    base::Value reply;
    reply.set("result", 1);
    return reply;
}

// data: [{"type":1,"num":1}]
base::Value activeClient(ApiCall& call) {
    const auto data = base::Json::read(call.params.value("data"));
    if (!data || !data->isArray() || data->size() == 0)
        return errorReply(ApiError::MissingParameter, "data 无效");
    return loggedAccepted();
}

// data: an object of action code to count.
base::Value actionLog(ApiCall& call) {
    const auto data = base::Json::read(call.params.value("data"));
    if (!data || !data->isDictionary())
        return errorReply(ApiError::MissingParameter, "data 无效");
    return loggedAccepted();
}

// An event such as a crash: its type and a stack text are required.
base::Value eventLog(ApiCall& call) {
    if (call.params.value("event_type").empty() || call.params.value("stack_info").empty())
        return errorReply(ApiError::MissingParameter, "event_type 或 stack_info 无效");
    return loggedAccepted();
}

// data: an array of at most 50 usage records, each an object with its identifier.
base::Value statisticLog(ApiCall& call) {
    const auto data = base::Json::read(call.params.value("data"));
    if (!data || !data->isArray() || data->size() == 0 || data->size() > 50)
        return errorReply(ApiError::MissingParameter, "data 无效");
    for (const base::Value& record : data->asArray()) {
        if (!record.isDictionary() || !record["identifier"].asString())
            return errorReply(ApiError::MissingParameter, "data 无效");
    }
    return loggedAccepted();
}

// The member's statistics sampling value: the world's "statistic_sample", 0 (no records) when it has none.
base::Value getstatisticPara(ApiCall& call) {
    base::Value reply;
    const base::Value* member = call.state.world().member(call.viewer());
    reply.set("sample", member ? (*member)["statistic_sample"].asInt64().value_or(0) : 0);
    return reply;
}

} // namespace

void ClientLogApi::registerIn(ApiRouter& router) {
    router.add("phoneclient/activeClient", ApiRouter::Access::Open, activeClient);
    router.add("phoneclient/actionLog", ApiRouter::Access::Session, actionLog);
    router.add("phoneclient/eventLog", ApiRouter::Access::Session, eventLog);
    router.add("phoneclient/statisticLog", ApiRouter::Access::Session, statisticLog);
    router.add("phoneclient/getstatisticPara", ApiRouter::Access::Session, getstatisticPara);
}

} // namespace server
