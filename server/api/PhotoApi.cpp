#include "server/api/PhotoApi.h"

#include "server/api/AlbumPhotosApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"

#include "platform/base/Json.h"
#include "platform/base/Text.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace server {

namespace {

// The image host's path of an uploaded picture.
std::string picturePath(const ApiCall& call, std::string_view kind, uint64_t id) {
    return "/" + std::string(kind) + "/" + std::to_string(call.viewer()) + "/" + std::to_string(id) + ".jpg";
}

std::string picture(const ApiCall& call, std::string_view kind, uint64_t id) {
    return "{img}" + picturePath(call, kind, id);
}

// A photo upload needs its photo; the reply names the stored picture under `urlKey`.
base::Value photoUpload(ApiCall& call, std::string_view kind, std::string_view urlKey) {
    auto photo = call.part("data");
    if (!photo)
        return errorReply(ApiError::MissingParameter, "缺少参数 data");
    const uint64_t id = call.state.posts().nextId(PostStore::IdRange::Uploads);
    // Served back as it came, so that what a member sent is what everybody sees.
    call.state.uploads().keep(picturePath(call, kind, id), std::move(*photo));
    base::Value reply;
    reply.set("result", int64_t{1});
    reply.set("pid", static_cast<int64_t>(id));
    reply.set(std::string(urlKey), picture(call, kind, id));
    return reply;
}

base::Value uploadBin(ApiCall& call) {
    base::Value reply = photoUpload(call, "photo", "src");
    if (!reply.contains("error_code")) {
        // No album named: the member's phone album.
        const std::string aid = call.params.value("aid");
        const bool named = base::text::longLongValue(aid) > 0;
        reply.set("aid", named ? aid : std::to_string(AlbumPhotosApi::mobileAlbumId(call.viewer())));
    }
    return reply;
}

base::Value uploadHead(ApiCall& call) {
    return photoUpload(call, "head", "head_url");
}

base::Value uploadCover(ApiCall& call) {
    base::Value reply = photoUpload(call, "cover", "cover_url");
    if (!reply.contains("error_code"))
        reply.set("photo_id", reply["pid"]);
    return reply;
}

// A voice status: the recording, and its announced size must be what arrived.
base::Value createVoice(ApiCall& call) {
    const auto voice = call.part("voicedata");
    if (!voice)
        return errorReply(ApiError::MissingParameter, "缺少参数 voicedata");
    if (call.params.value("voice_size") != std::to_string(voice->size()))
        return errorReply(ApiError::MissingParameter, "参数 voice_size 与语音不符");
    const uint64_t id = call.state.posts().nextId(PostStore::IdRange::Uploads);
    base::Value reply;
    reply.set("result", int64_t{1});
    reply.set("id", static_cast<int64_t>(id));
    reply.set("voice_id", static_cast<int64_t>(id));
    reply.set("voice_url", "{img}/voice/" + std::to_string(call.viewer()) + "/" + std::to_string(id) + ".mp3");
    if (call.part("data"))
        reply.set("src", picture(call, "photo", id));
    return reply;
}

// People tags on a photo: "tag_list" is the JSON array the tag editor makes, each tag with a positive
// target_id and its place in thousandths of the photo.
base::Value addTags(ApiCall& call) {
    for (const char* key : {"photo_id", "owner_id", "album_id", "tag_list"}) {
        if (call.params.value(key).empty())
            return errorReply(ApiError::MissingParameter, std::string("缺少参数 ") + key);
    }
    const auto tags = base::Json::read(call.params.value("tag_list"));
    if (!tags || !tags->isArray() || tags->size() == 0)
        return errorReply(ApiError::MissingParameter, "参数 tag_list 有误");
    for (const base::Value& tag : tags->asArray()) {
        const auto within = [&tag](const char* key) {
            const auto place = tag.find(key).asInt64();
            return place && *place >= 0 && *place <= 1000;
        };
        if (tag.find("target_id").asInt64().value_or(0) <= 0 || !within("center_left_to_photo") ||
            !within("center_top_to_photo"))
            return errorReply(ApiError::MissingParameter, "参数 tag_list 有误");
    }
    base::Value reply;
    reply.set("result", int64_t{1});
    return reply;
}

// A new album of the caller: a name, and a visibility (99, 1 or -1) or a password. "photos/getAlbums" lists it
// from then on.
base::Value createAlbum(ApiCall& call) {
    if (call.params.value("name").empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 name");
    const std::string visible = call.params.value("visible");
    if (!call.params.has("password") && visible != "99" && visible != "1" && visible != "-1")
        return errorReply(ApiError::MissingParameter, "参数 visible 有误");
    base::Value reply;
    reply.set("album_id", static_cast<int64_t>(call.state.posts().nextId(PostStore::IdRange::Items)));
    return reply;
}

base::Value photoResultOne() {
    base::Value reply;
    reply.set("result", int64_t{1});
    return reply;
}

// Ids of the request that must be positive numbers.
std::optional<base::Value> missingIds(const ApiCall& call, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (base::text::longLongValue(call.params.value(key)) <= 0)
            return errorReply(ApiError::MissingParameter, std::string("缺少参数 ") + key);
    }
    return std::nullopt;
}

// A photo of the caller; album pages leave it out from then on.
base::Value deletePhoto(ApiCall& call) {
    if (auto missing = missingIds(call, {"pid"}))
        return *missing;
    return photoResultOne();
}

// The photos seen in one visit of the viewer, from the first to the last.
base::Value incViewCount(ApiCall& call) {
    if (auto missing = missingIds(call, {"uid", "aid", "start_pid", "end_pid"}))
        return *missing;
    return photoResultOne();
}

// The friends' photos count of the main menu goes back to none.
base::Value resetUnreadFriendsPhotoCount(ApiCall& call) {
    if (auto missing = missingIds(call, {"uid"}))
        return *missing;
    return photoResultOne();
}

base::Value sendFeed(ApiCall&) {
    base::Value reply;
    reply.set("result", int64_t{1});
    return reply;
}

// A multi-photo publish names its queue on every call, so a photo sent again after a lost reply or a restart
// is the photo that arrived, and a queue is published once. Without a queue id a call is only itself.
std::string photoOfQueue(const FormParams& params) {
    const std::string queue = params.value("qid");
    const std::string photo = params.value("photo_id");
    if (base::text::longLongValue(queue) == 0 || photo.empty())
        return {};
    return queue + "/" + photo;
}

std::string closingOfQueue(const FormParams& params) {
    const std::string queue = params.value("qid");
    return base::text::longLongValue(queue) == 0 ? std::string() : queue;
}

} // namespace

void PhotoApi::registerIn(ApiRouter& router) {
    router.addPublishing("photos/uploadbin", ApiRouter::Access::Session, uploadBin, photoOfQueue);
    router.addPublishing("photos/uploadHead", ApiRouter::Access::Session, uploadHead);
    router.addPublishing("photos/uploadCover", ApiRouter::Access::Session, uploadCover);
    router.addPublishing("status/createVoice", ApiRouter::Access::Session, createVoice);
    router.addPublishing("photos/sendFeed", ApiRouter::Access::Session, sendFeed, closingOfQueue);
    router.addPublishing("photos/addTags", ApiRouter::Access::Session, addTags);
    router.addPublishing("photos/createAlbum", ApiRouter::Access::Session, createAlbum);
    router.addPublishing("photos/delete", ApiRouter::Access::Session, deletePhoto);
    router.add("photos/incViewCountByStartEndId", ApiRouter::Access::Session, incViewCount);
    router.add("photos/resetUnreadFriendsPhotoCount", ApiRouter::Access::Session, resetUnreadFriendsPhotoCount);
}

} // namespace server
