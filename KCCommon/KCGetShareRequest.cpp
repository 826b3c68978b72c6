/*
 * Fetches one shared item or forwarded status and passes the outcome to the delegate.
 * sendGetShareResuest picks the method and the item's id fields by its source type, and the
 * callbacks installed by the constructor look the delegate up when the call ends, so one that is
 * gone by then hears nothing.
 */
#include "KCCommon/KCGetShareRequest.h"

#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

namespace {

constexpr int32_t kForwardedStatus = 12;

} // namespace

KCGetShareRequest::KCGetShareRequest() {
    // The callbacks live in this request and reach it only while it exists.
    setOnCompletion([this](const base::Value& reply) {
        if (auto target = delegate()) {
            target->onGetShareSuccess(reply);
        }
    });
    setOnError([this](const KCError& error) {
        if (auto target = delegate()) {
            target->onGetShareFailed(error);
        }
    });
}

void KCGetShareRequest::sendGetShareResuest(const base::Value& item) {
    // An item without a source_type reads as 0 and so counts as a share.
    const bool forwarded = NSDictionaryKNAdditions::intForKey(item, "source_type", 0) == kForwardedStatus;
    const base::Value& id = item[forwarded ? "forward_doing_id" : "share_id"];
    const base::Value& uid = item[forwarded ? "forward_owner_id" : "owner_id"];
    const std::string_view method = forwarded ? "status/get" : "share/get";

    base::Dictionary params;
    // The session key is left out too when the id or the owner is missing.
    if (!id.isNull() && !uid.isNull()) {
        params.set("session_key", base::Value(KCMainUser::sharedInstance()->sessionKey()));
        params.set("id", id);
        params.set("uid", uid);
        if (!forwarded) {
            params.set("with_source", base::Value(1));
            params.set("need_html", base::Value(1));
            if (item.contains("type")) {
                params.set("type", item["type"]);
            }
        }
    }
    sendQuery(params, method);
}
