/*
 * Names a map picture after the coordinates and zoom of the call, without drawing or looking up
 * anything. One process-wide switch, set through setLeavesOutUrl, makes later replies succeed
 * without the address until it is set back or reset.
 */
#include "server/api/StaticMapApi.h"

#include "server/ApiError.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <atomic>
#include <string>

namespace server {

namespace {

// The first call creates the flag and then registers its reset, so the reset finds a live flag. It
// is atomic because the setter and a handler may run on different threads.
std::atomic<bool>& staticMapLeavesOutUrl() {
    static base::NoDestructor<std::atomic<bool>> leavesOut{false};
    static const base::ResetRegistry::Registration reset("StaticMapApi leaves out url",
                                                         [] { leavesOut->store(false); });
    return *leavesOut;
}

base::Value getStaticMap(ApiCall& call) {
    const std::string latitude = call.params.value("latitude");
    const std::string longitude = call.params.value("longitude");
    if (latitude.empty() || longitude.empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 latitude 或 longitude");
    base::Value reply;
    reply.set("result", int64_t{1});
    if (!staticMapLeavesOutUrl())
        reply.set("static_MapUrl",
                  "{img}/staticmap/" + latitude + "_" + longitude + "_" + call.params.value("zoom") + ".png");
    return reply;
}

} // namespace

void StaticMapApi::registerIn(ApiRouter& router) {
    router.add("lbs/getStaticMap", ApiRouter::Access::Session, getStaticMap);
}

void StaticMapApi::setLeavesOutUrl(bool leavesOut) {
    staticMapLeavesOutUrl() = leavesOut;
}

} // namespace server
