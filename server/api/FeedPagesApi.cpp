/*
 * Answers a session call by scanning a table of links that is loaded on first use and then shared
 * by later calls; the first match wins.
 */
#include "server/api/FeedPagesApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"
#include "server/World.h"

#include "platform/base/NoDestructor.h"

namespace server {

namespace {

const base::Value& feedPagesWorld() {
    static base::NoDestructor<base::Value> world(World::builtInJson("feed_pages.json"));
    return *world;
}

base::Value getEventPageInfo(ApiCall& call) {
    const std::string link = call.params.value("min_url");
    if (link.empty()) {
        return errorReply(ApiError::MissingParameter, "参数错误");
    }
    std::string page;
    for (const base::Value& entry : feedPagesWorld()["event_pages"].asArray()) {
        // The comparison is with an optional, so an entry whose "min_url" is no string simply does
        // not match.
        if (entry["min_url"].asString() == std::optional<std::string_view>(link)) {
            page = std::string(entry["page_url"].asString().value_or(""));
            break;
        }
    }
    // An unmatched link leaves the page empty and is still a normal reply.
    base::Value reply;
    reply.set("pageUrl", call.state.expandHosts(base::Value(page)));
    return reply;
}

} // namespace

void FeedPagesApi::registerIn(ApiRouter& router) {
    router.add("place/getEventPageInfo", ApiRouter::Access::Session, getEventPageInfo);
}

} // namespace server
