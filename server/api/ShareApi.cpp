/*
 * Serves single statuses and shares from the world and acknowledges new ones with a fresh id. Both
 * reads go through ownedItem, which finds the item, checks its owner and returns a copy that each
 * handler then shapes for the client. A failed lookup travels back as an error reply, so the
 * handlers test for "error_code" before adding fields. The publishing calls check their parameters
 * and take an id, without adding the item to the world.
 */
#include "server/api/ShareApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"
#include "server/api/FeedApi.h"

#include <cstdint>

namespace server {

namespace {

// The item of the world whose id and owner the call names, with the owner's name and head image added.
base::Value ownedItem(ApiCall& call, const base::Value* (World::*lookup)(uint64_t) const) {
    // The lookup is a pointer to a World member function, so statuses and shares share the same
    // checks.
    auto id = call.id("id");
    auto uid = call.id("uid");
    if (!id || !uid)
        return errorReply(ApiError::MissingParameter, "缺少参数 id 或 uid");
    const World& world = call.state.world();
    const base::Value* item = (world.*lookup)(*id);
    // A wrong owner gets the same answer as an unknown id, so the reply does not tell which of the
    // two failed.
    if (!item || (*item)["uid"].asInt64() != static_cast<int64_t>(*uid))
        return errorReply(ApiError::NotFound, "内容不存在或已被删除");
    // A copy, so the fields that callers add or erase never reach the world's own item.
    base::Value reply = *item;
    // Without a member record for the owner, the item is still returned, just without the name and
    // head image added here.
    if (const base::Value* owner = world.member(*uid)) {
        reply.set("user_name", (*owner)["user_name"]);
        reply.set("head_url", (*owner)["head_url"]);
    }
    return reply;
}

// A forwarded status carries what it forwards as "origin".
base::Value getStatus(ApiCall& call) {
    base::Value reply = ownedItem(call, &World::status);
    // Returned untouched; going on would add item fields to an error.
    if (reply.contains("error_code"))
        return reply;
    reply.set("user_id", reply["uid"]);
    // The root status id marks a forward. The "root_" fields are copied into "origin" and also
    // stay at the top level.
    if (reply.contains("root_status_id")) {
        base::Value origin;
        origin.set("id", reply["root_status_id"]);
        origin.set("user_id", reply["root_owner_id"]);
        origin.set("user_name", reply["root_owner_name"]);
        origin.set("content", reply["root_content"]);
        reply.set("origin", std::move(origin));
    }
    return reply;
}

// addSource treats 8 and 136 as albums and the other two as single photos, so a new album type has
// to be added in both places.
bool isPhotoShare(int64_t type) {
    return type == 2 || type == 22 || type == 8 || type == 136;
}

// with_source: the photos of a shared album and the album of a shared photo or album.
void addSource(base::Value& reply) {
    const int64_t type = reply["type"].asInt64().value_or(0);
    if (!isPhotoShare(type))
        return;
    const bool album = type == 8 || type == 136;
    // For a shared album the source is the album itself; a shared photo names its album in
    // "album_id".
    const base::Value albumId = album ? reply["source_id"] : reply["album_id"];
    if (album) {
        base::Array photos;
        for (const base::Value& photo : FeedApi::feedWorld()["objects"]["photos"].asArray()) {
            // Scans every photo of the feed world and keeps those of this album, in the world's
            // order.
            if (photo["album_id"] == albumId) {
                base::Value entry;
                for (auto key : {"id", "img_main", "img_origin", "img_large_width", "img_large_height"})
                    entry.set(key, photo[key]);
                photos.push_back(std::move(entry));
            }
        }
        reply.set("photo_list", std::move(photos));
    }
    // A photo that belongs to no album gets no "album_info".
    if (!albumId.isNull()) {
        base::Value info;
        info.set("id", albumId);
        // The title is the share's own, not one looked up from the album.
        info.set("title", reply["title"]);
        reply.set("album_info", std::move(info));
    }
}

base::Value getShare(ApiCall& call) {
    base::Value reply = ownedItem(call, &World::share);
    if (reply.contains("error_code"))
        return reply;
    // The content is dropped unless "need_html" is exactly "1".
    if (call.params.value("need_html") != "1")
        reply.erase("content");
    reply.set("user_id", reply["uid"]);
    // The source fields are erased unless asked for. addSource must run with them still in place,
    // since it reads "source_id" to find a shared album.
    if (call.params.value("with_source") != "1")
        for (auto key : {"source_id", "source_owner_id", "source_owner_name"})
            reply.erase(key);
    else
        addSource(reply);
    return reply;
}

base::Value published(ApiCall& call) {
    // Takes the id from the store's item range; callers check their parameters first, so a refused
    // call uses none.
    const uint64_t id = call.state.posts().nextId(PostStore::IdRange::Items);
    return base::Value(
        base::Dictionary{{"result", base::Value(int64_t{1})}, {"id", base::Value(static_cast<int64_t>(id))}});
}

base::Value setStatus(ApiCall& call) {
    if (call.params.value("status").empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 status");
    return published(call);
}

// A share names what it shares (id and uid) or carries a link or a text of its own.
base::Value publishShare(ApiCall& call) {
    // Any one of the three is enough; the error names "id" when all are empty.
    if (call.params.value("id").empty() && call.params.value("url").empty() && call.params.value("content").empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 id");
    return published(call);
}

} // namespace

// The two reads are plain methods, while the two that create something are registered as
// publishing.
void ShareApi::registerIn(ApiRouter& router) {
    router.add("status/get", ApiRouter::Access::Session, getStatus);
    router.add("share/get", ApiRouter::Access::Session, getShare);
    router.addPublishing("status/set", ApiRouter::Access::Session, setStatus);
    router.addPublishing("share/publish", ApiRouter::Access::Session, publishShare);
}

} // namespace server
