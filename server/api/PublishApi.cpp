#include "server/api/PublishApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace server {

namespace {

// The reply of a call that names all of `required`, else the missing-parameter error.
base::Value publishedWith(ApiCall& call, std::initializer_list<std::string_view> required) {
    for (std::string_view key : required) {
        if (call.params.value(key).empty()) {
            return errorReply(ApiError::MissingParameter, "缺少参数 " + std::string(key));
        }
    }
    const uint64_t id = call.state.posts().nextId(PostStore::IdRange::Items);
    return base::Value(
        base::Dictionary{{"result", base::Value(int64_t{1})}, {"id", base::Value(static_cast<int64_t>(id))}});
}

base::Value publishLink(ApiCall& call) {
    return publishedWith(call, {"url"});
}

base::Value checkIn(ApiCall& call) {
    return publishedWith(call, {"pid"});
}

base::Value checkInByLatLon(ApiCall& call) {
    return publishedWith(call, {"lat_gps", "lon_gps"});
}

} // namespace

void PublishApi::registerIn(ApiRouter& router) {
    router.addPublishing("share/publishLink", ApiRouter::Access::Session, publishLink);
    router.addPublishing("place/checkin", ApiRouter::Access::Session, checkIn);
    router.addPublishing("place/checkinByLatLon", ApiRouter::Access::Session, checkInByLatLon);
}

} // namespace server
