/*
 * Puts one password-protected blog in front of the "blog/get" handler already in the router and
 * adds "blog/delete" on top of both. Each lambda holds its own copy of the earlier handler, taken
 * when registerIn runs; if there was none by then, every other blog id is answered as not found.
 * The delete uses the same two sources, but only to learn who owns the blog.
 */
#include "server/api/BlogApi.h"

#include "server/ApiError.h"
#include "server/FormParams.h"
#include "server/ServerState.h"

namespace server {

namespace {

// The post carries a photo of the image host.
base::Value blogApiProtectedBlog(const ApiCall& call) {
    const std::string photo = call.state.expandHosts(std::string_view("{img}/blog/hotpot.jpg?w=480&h=320"));
    return base::Value(base::Dictionary{
        {"id", base::Value(static_cast<int64_t>(BlogApi::kProtectedBlogId))},
        {"user_id", base::Value(static_cast<int64_t>(BlogApi::kProtectedBlogOwner))},
        {"user_name", base::Value("李娜")},
        {"head_url", base::Value("{img}/head/200000002_head.jpg")},
        {"title", base::Value("只给朋友看的日记")},
        {"content", base::Value("<p>今天终于交了论文。</p><p>晚上和室友去吃了火锅。</p><p><img src=\"" + photo +
                                "\" width=\"480\" height=\"320\"></p>")},
        {"time", base::Value(int64_t{1355279200000})},
        {"share_count", base::Value(int64_t{2})},
        {"view_count", base::Value(int64_t{41})},
    });
}

} // namespace

void BlogApi::registerIn(ApiRouter& router) {
    const ApiRouter::Route* world = router.find("blog/get");
    // Copied by value before the replace below, because the route that world points to is the one
    // being replaced.
    ApiRouter::Handler worldBlogs = world ? world->handler : ApiRouter::Handler();
    router.replace("blog/get", ApiRouter::Access::Session, [worldBlogs](ApiCall& call) -> base::Value {
        if (call.id("id") != kProtectedBlogId) {
            return worldBlogs ? worldBlogs(call) : errorReply(ApiError::NotFound, "日志不存在");
        }
        if (call.params.value("password") != kProtectedBlogPassword) {
            return errorReply(kPasswordNeeded, "该日志需要密码才能访问");
        }
        base::Value blog = blogApiProtectedBlog(call);
        // The body goes out only for exactly "1"; otherwise the post still carries its title, time
        // and counts.
        if (call.params.value("need_html") != "1") {
            blog.erase("content");
        }
        return blog;
    });
    router.add("blog/delete", ApiRouter::Access::Session, [worldBlogs](ApiCall& call) -> base::Value {
        const auto id = call.id("id");
        if (!id) {
            return errorReply(ApiError::MissingParameter, "缺少参数 id");
        }
        base::Value blog = *id == kProtectedBlogId ? blogApiProtectedBlog(call) : base::Value();
        // The earlier "blog/get" serves as a lookup and reads this call's own parameters, so a
        // blog it finds only through "user_id" needs that parameter here as well.
        if (blog.isNull() && worldBlogs) {
            blog = worldBlogs(call);
        }
        // A blog without "user_id" never equals the viewer, so it is refused like another
        // member's.
        if (blog.isNull() || blog.contains("error_code") ||
            blog["user_id"].asInt64() != static_cast<int64_t>(call.viewer())) {
            return errorReply(ApiError::NotFound, "日志不存在");
        }
        // No store changes here: a later "blog/get" still answers the blog.
        return base::Value(base::Dictionary{{"result", base::Value(int64_t{1})}});
    });
}

} // namespace server
