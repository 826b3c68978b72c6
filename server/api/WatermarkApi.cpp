/*
 * Lists a fixed set of advert watermarks, with end dates worked out from the current time so that
 * the set does not age. A call must name its advert zone, but the zone does not change the list.
 */
#include "server/api/WatermarkApi.h"

#include "server/ApiError.h"

#include "platform/base/Date.h"

namespace server {

namespace {

base::Value watermarks(ApiCall& call) {
    if (call.params.value("adzone_id").empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数 adzone_id");
    }
    const double now = base::Date::now().timeIntervalSince1970();
    // The days are counted from now, and the negative one gives an advert that has already ended:
    // on 2030-05-29 the end dates are 20300628 twice and 20300526.
    const struct {
        int64_t place;
        int64_t type;
        const char* picture;
        int days;
    } adverts[] = {{2, 1, "{img}/ads/watermark_seal_tea.png", 30},
                   {5, 2, "{img}/ads/watermark_layout_food.png", 30},
                   {3, 1, "{img}/ads/watermark_seal_old.png", -3}};
    base::Array list;
    for (const auto& advert : adverts) {
        base::Value entry;
        entry.set("location_key", advert.place);
        entry.set("watermark_type", advert.type);
        entry.set("pic_url", call.state.expandHosts(std::string_view(advert.picture)));
        entry.set("endtime", base::Date(now + 86400.0 * advert.days).format("yyyyMMdd"));
        entry.set("page_id", int64_t{600000008});
        entry.set("page_name", "凯沃美食");
        list.push_back(std::move(entry));
    }
    base::Value reply;
    // The size must be read before the list is moved into the reply on the next line.
    reply.set("count", static_cast<int64_t>(list.size()));
    reply.set("watermark_list", base::Value(std::move(list)));
    return reply;
}

} // namespace

void WatermarkApi::registerIn(ApiRouter& router) {
    router.add("ads/getWatermark", ApiRouter::Access::Session, watermarks);
}

} // namespace server
