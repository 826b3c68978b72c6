/*
 * Turns a nonzero record id into request fields and hands them to one shared helper, which adds
 * the session key and publishes the post under the given method name.
 */
#include "KNClasses/Home/UserHome/KNNUserHomeDeletePosts.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPublishPost.h"

#include <string>

namespace {

void queueHomeDelete(base::Dictionary fields, const char* method) {
    // The key is read when the delete is queued, so the fields carry the session of that moment.
    fields.set("session_key", base::Value(KCMainUser::sharedInstance()->sessionKey()));
    std::make_shared<KCPublishPost>()->publishPostWith(nullptr, fields, method);
}

} // namespace

void KNNBlogDeletePost::requestWithId(int64_t blogId) {
    if (blogId == 0) {
        return;
    }
    queueHomeDelete(base::Dictionary{{"id", base::Value(std::to_string(blogId))}}, "blog/delete");
}

void KNNStatusDeletePost::requestWithId(int64_t statusId) {
    if (statusId == 0) {
        return;
    }
    queueHomeDelete(base::Dictionary{{"status_id", base::Value(std::to_string(statusId))}}, "status/remove");
}

void KNNShareDeletePost::requestWithId(int64_t shareId, bool isShare) {
    if (shareId == 0) {
        return;
    }
    base::Dictionary fields{{"id", base::Value(std::to_string(shareId))}};
    // The type field is set only for a favourite; a share goes out with its id alone.
    if (!isShare) {
        fields.set("type", base::Value("1"));
    }
    queueHomeDelete(std::move(fields), "share/delete");
}
