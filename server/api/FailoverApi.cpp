/*
 * Answers the failover call with the API bases that ServerState holds, asked for on each call and
 * wrapped one to an object, in their order.
 */
#include "server/api/FailoverApi.h"

#include "server/ServerState.h"

namespace server {

void FailoverApi::registerIn(ApiRouter& router) {
    router.add("mcsurl/get", ApiRouter::Access::Open, [](ApiCall& call) {
        base::Array list;
        for (const auto& url : call.state.mcsUrls())
            list.push_back(base::Dictionary{{"mcs_url", url}});
        base::Value reply;
        reply.set("mcs_url_list", std::move(list));
        return reply;
    });
}

} // namespace server
