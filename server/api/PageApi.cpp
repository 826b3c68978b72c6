#include "server/api/PageApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"
#include "server/World.h"

#include <cstdlib>
#include <string>

namespace server {

namespace {

bool isFan(ApiCall& call, const std::string& page) {
    return PageApi::follows(call.state, call.viewer(), "page", page);
}

constexpr std::string_view kSiteId = "1";

base::Value siteInfo(ApiCall& call) {
    if (call.params.value("site_id") != kSiteId) {
        return errorReply(ApiError::NotFound, "小站不存在");
    }
    return call.state.expandHosts(
        base::Value(base::Dictionary{{"site_id", base::Value(int64_t{1})},
                                     {"name", base::Value("<b>凯沃小站</b>")},
                                     {"head", base::Value("{img}/head/600100001_head.jpg")},
                                     {"lagerHead", base::Value("{img}/head/600100001_main.jpg")},
                                     {"owners", base::Value(base::Array{base::Value(int64_t{200000003})})},
                                     {"superOwners", base::Value(base::Array{base::Value("200000004")})}}));
}

base::Value siteCover(ApiCall& call) {
    if (call.params.value("site_id").empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数site_id");
    }
    return call.state.expandHosts(
        base::Value(base::Dictionary{{"url", base::Value("{img}/photo/l_990001.jpg?w=640&h=480")}}));
}

base::Value siteFollow(ApiCall& call) {
    if (call.params.value("site_id").empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数site_id");
    }
    return base::Value(base::Dictionary{{"result", base::Value(int64_t{1})}});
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

bool PageApi::follows(ServerState& state, std::optional<uint64_t> viewer, std::string_view kind,
                      const std::string& id) {
    const bool site = kind == "site";
    const std::string idKey = site ? "site_id" : "page_id";
    const auto accepted = [&](const ReceivedRequest& request) {
        return !request.fault && request.errorCode == 0 && (!viewer || request.uid == *viewer) &&
               request.params.value(idKey) == id;
    };
    uint64_t becameAt = 0;
    bool became = false;
    for (const ReceivedRequest& request : state.log().forMethod(site ? "site/follow" : "page/becomeFan")) {
        if (accepted(request)) {
            became = true;
            becameAt = request.sequence;
        }
    }
    if (!became) {
        return false;
    }
    for (const ReceivedRequest& request : state.log().forMethod(site ? "site/unfollow" : "page/quitFans")) {
        if (accepted(request) && request.sequence > becameAt) {
            return false;
        }
    }
    return true;
}

void PageApi::registerIn(ApiRouter& router) {
    router.add("page/getInfo", ApiRouter::Access::Session, pageInfo);
    router.add("page/quitFans", ApiRouter::Access::Session, quitFans);
    router.add("site/getSite", ApiRouter::Access::Session, siteInfo);
    router.add("site/getCover", ApiRouter::Access::Session, siteCover);
    router.add("site/follow", ApiRouter::Access::Session, siteFollow);
    router.add("site/unfollow", ApiRouter::Access::Session, siteFollow);
}

} // namespace server
