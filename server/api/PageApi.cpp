#include "server/api/PageApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"
#include "server/World.h"

#include <cstdlib>
#include <string>

namespace server {

namespace {

bool isFan(const ApiCall& call, const std::string& page) {
    uint64_t becameAt = 0;
    bool became = false;
    for (const ReceivedRequest& request : call.state.log().forMethod("page/becomeFan")) {
        if (!request.fault && request.errorCode == 0 && request.uid == call.viewer() &&
            request.params.value("page_id") == page) {
            became = true;
            becameAt = request.sequence;
        }
    }
    if (!became) {
        return false;
    }
    for (const ReceivedRequest& request : call.state.log().forMethod("page/quitFans")) {
        if (!request.fault && request.errorCode == 0 && request.uid == call.viewer() &&
            request.params.value("page_id") == page && request.sequence > becameAt) {
            return false;
        }
    }
    return true;
}

base::Value pageInfo(ApiCall& call) {
    const std::string page = call.params.value("page_id");
    if (page.empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数page_id");
    }
    const uint64_t id = std::strtoull(page.c_str(), nullptr, 10);
    const base::Value* record = World::isPage(id) ? call.state.world().member(id) : nullptr;
    if (!record) {
        return errorReply(ApiError::NotFound, "公共主页不存在");
    }
    base::Value reply;
    reply.set("page_id", static_cast<int64_t>(id));
    reply.set("page_name", (*record)["user_name"]);
    reply.set("head_url", (*record)["head_url"]);
    reply.set("is_fan", int64_t{isFan(call, page) ? 1 : 0});
    reply.set("user_urls", base::Value(base::Dictionary{{"main_url", (*record)["main_url"]},
                                                        {"head_url", (*record)["head_url"]},
                                                        {"tiny_url", (*record)["tiny_url"]}}));
    // The profile's lists the call names in its fields, each a list of {key, value}.
    const std::string fields = "," + call.params.value("fields") + ",";
    for (const char* list : {"base_info", "detail_info", "contact_info"}) {
        const base::Value& rows = (*record)["page_profile"][list];
        if (rows.isArray() && fields.find("," + std::string(list) + ",") != std::string::npos) {
            reply.set(list, rows);
        }
    }
    return call.state.expandHosts(std::move(reply));
}

base::Value quitFans(ApiCall& call) {
    if (call.params.value("page_id").empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数page_id");
    }
    base::Value reply;
    reply.set("result", int64_t{1});
    return reply;
}

} // namespace

void PageApi::registerIn(ApiRouter& router) {
    router.add("page/getInfo", ApiRouter::Access::Session, pageInfo);
    router.add("page/quitFans", ApiRouter::Access::Session, quitFans);
}

} // namespace server
