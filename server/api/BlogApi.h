#pragma once
// The blog reader's methods. "blog/get" answers the world's blogs as before, and one protected blog: without
// its password (or with a wrong one) the call fails with 20701, with the password the post comes with its html.
// "blog/delete" accepts the signed-in member's own blog ({"result": 1}; the request log keeps the call); another
// member's or an unknown blog fails with 20000.

#include "server/ApiRouter.h"

#include <cstdint>
#include <string_view>

namespace server {

struct BlogApi {
    static constexpr uint64_t kProtectedBlogId = 880002;
    static constexpr uint64_t kProtectedBlogOwner = 200000002;
    static constexpr std::string_view kProtectedBlogPassword = "kelvor2012";
    static constexpr int kPasswordNeeded = 20701;

    // After the feed's methods, whose "blog/get" it wraps.
    static void registerIn(ApiRouter& router);
};

} // namespace server
