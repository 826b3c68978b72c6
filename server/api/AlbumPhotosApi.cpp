/*
 * Answers album pages, single photos and newest-photo lists from three sources: world photos
 * passed in by the caller, uploads recorded among the server's posts, and pictures computed from a
 * home album's id and size. Page and single-photo requests assemble the whole album afresh in
 * albumPhotosAll, which also applies the password and the deletions, and then cut a page or pick
 * one photo. A null value from that helper means success, so its result is tested before the
 * photos are used. newestPhotos bypasses it and reads uploads and open home albums directly.
 * Picture addresses carry the {img} placeholder until expandHosts runs on the finished reply.
 */
#include "server/api/AlbumPhotosApi.h"

#include "server/ApiError.h"
#include "server/PictureMaker.h"
#include "server/PostStore.h"
#include "server/ServerState.h"
#include "server/World.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <functional>
#include <string>

namespace server {

namespace {

// Reads a number of at least 1 from the parameters, given a fallback of at least 1. An empty
// value, zero or a negative number yields the fallback, so page=0 means page 1 and page_size=-5
// means the default. The paging code divides by this result and subtracts 1 from it, and relies on
// that lower bound.
int64_t albumPhotosNumber(const ApiCall& call, std::string_view key, int64_t fallback) {
    const std::string text = call.params.value(key);
    const int64_t value = text.empty() ? fallback : base::text::longLongValue(text);
    return value < 1 ? fallback : value;
}

// Loaded on the first call and kept until the process ends, so references into it stay valid for
// the callers that hold them.
const base::Value& albumPhotosHomeWorld() {
    static base::NoDestructor<base::Value> world(World::builtInJson("home.json"));
    return *world;
}

// The home world's album of that id and its owner; a null value for none.
base::Value albumPhotosHomeAlbum(int64_t albumId, int64_t& owner) {
    const base::Value& albums = albumPhotosHomeWorld()["albums"];
    if (!albums.isDictionary()) {
        return {};
    }
    // The dictionary is keyed by member id as text while the caller knows just the album id, so
    // the members' lists are searched one after another. owner is written on a match and otherwise
    // left as the caller set it.
    for (const auto& [uid, list] : albums.asDictionary()) {
        for (const base::Value& album : list.asArray()) {
            if (album["id"].asInt64() == albumId) {
                owner = base::text::longLongValue(uid);
                return album;
            }
        }
    }
    return {};
}

// Computes a photo record from its arguments alone, so repeated requests see the same photo. For
// albumId 12 and index 2 the id is 1202, the caption ends in 3, the view count is 18 and the time
// is two hours after that of index 0.
base::Value albumPhotosDrawn(int64_t albumId, int64_t owner, const std::string& albumName, int64_t index) {
    const std::string id = std::to_string(AlbumPhotosApi::drawnPhotoId(albumId, index));
    base::Value photo;
    photo.set("id", AlbumPhotosApi::drawnPhotoId(albumId, index));
    photo.set("user_id", owner);
    photo.set("album_id", albumId);
    photo.set("album_name", albumName);
    photo.set("img_head", "{img}/photo/h_" + id + ".jpg?w=120&h=90");
    photo.set("img_main", "{img}/photo/m_" + id + ".jpg?w=320&h=240");
    // The width and height in this address are repeated in the two fields below; change them
    // together.
    photo.set("img_large", "{img}/photo/l_" + id + ".jpg?w=640&h=480");
    photo.set("img_large_width", int64_t{640});
    photo.set("img_large_height", int64_t{480});
    photo.set("caption", albumName + " " + std::to_string(index + 1));
    // Uploaded an hour apart, the first on the day the world's albums were made.
    photo.set("time", int64_t{1355100000000} + index * 3600000);
    photo.set("comment_count", int64_t{0});
    // Friends have looked at the album's photos a while.
    photo.set("view_count", 12 + index * 3);
    photo.set("like", base::Value(base::Dictionary{{"gid", base::Value("photo_" + id)},
                                                   {"is_like", base::Value(int64_t{0})},
                                                   {"like_count", base::Value(int64_t{0})}}));
    // Every fifth photo from the third on has 王小明 tagged on it, unless it is his own.
    constexpr int64_t kXiaoming = 200000001;
    // index counts from 0, so the tagged photos are those at 2, 7, 12 and so on.
    if (index % 5 == 2 && owner != kXiaoming) {
        base::Array tags{base::Value(base::Dictionary{{"target_id", base::Value(kXiaoming)},
                                                      {"target_name", base::Value("王小明")},
                                                      {"center_left_to_photo", base::Value(int64_t{500})},
                                                      {"center_top_to_photo", base::Value(int64_t{400})}})};
        photo.set("photo_tag_list", base::Value(base::Dictionary{{"count", base::Value(int64_t{1})},
                                                                 {"tag_list", base::Value(std::move(tags))}}));
    }
    return photo;
}

} // namespace

// A pid takes precedence: a call that carries both parameters counts as a request for one photo.
bool AlbumPhotosApi::isAlbumPage(const ApiCall& call) {
    return call.params.has("aid") && !call.params.has("pid");
}

namespace {

// Every photo of the album in its order, or the error reply that stands instead.
base::Value albumPhotosAll(ApiCall& call, const base::Value& worldPhotos, int64_t albumId, std::string& albumName,
                           base::Array& photos) {
    for (const base::Value& photo : worldPhotos.asArray()) {
        if (photo["album_id"].asInt64() == albumId) {
            albumName = std::string(photo["album_name"].asString().value_or(""));
            photos.push_back(photo);
        }
    }
    // Uploads join before the home album is looked at, because the drawing loop below starts from
    // the number of photos gathered so far.
    for (base::Value& published : AlbumPhotosApi::publishedAlbumPhotos(call, albumId)) {
        albumName = std::string(published["album_name"].asString().value_or(""));
        photos.push_back(std::move(published));
    }
    int64_t owner = 0;
    const base::Value album = albumPhotosHomeAlbum(albumId, owner);
    if (album.isDictionary()) {
        albumName = std::string(album["name"].asString().value_or(""));
        // Fills the album up to its declared size: with size 20 and 3 photos gathered, indexes 3
        // to 19 are drawn. When the gathered photos already reach the size, nothing is drawn and
        // nothing is dropped.
        for (int64_t i = static_cast<int64_t>(photos.size()); i < album["size"].asInt64().value_or(0); ++i) {
            photos.push_back(albumPhotosDrawn(albumId, owner, albumName, i));
        }
    }
    // A home album of size 0 is still a known album and goes on to an empty page. This error is
    // for an id that has neither photos nor a home album.
    if (photos.empty() && !album.isDictionary()) {
        return errorReply(ApiError::NotFound, "相册不存在");
    }
    // A missing and a wrong password share one error code and differ in the message. The caller's
    // array is already filled at this point, so the returned error must be checked before the
    // photos are used.
    if (const auto password = album["password"].asString(); password && call.params.value("password") != *password) {
        return errorReply(20003, call.params.has("password") ? "密码错误" : "该相册已加密，请输入密码");
    }
    // Photos their owners deleted are gone from the album.
    for (const PublishedPost& deleted : call.state.posts().posts("photos/delete")) {
        // Deletion has to follow the drawing loop: done earlier, the shorter list would make that
        // loop draw a replacement. An album of 20 with one photo deleted therefore counts 19.
        const std::string pid = deleted.fields.value("pid");
        std::erase_if(photos, [&pid](const base::Value& photo) {
            return std::to_string(photo["id"].asInt64().value_or(0)) == pid;
        });
    }
    return {};
}

// Cuts one page out of the assembled album. page counts from 1 and must be at least that; the
// {img} placeholders are left for the caller to expand.
base::Value albumPhotosPage(ApiCall& call, const base::Array& photos, const std::string& albumName, int64_t page,
                            int64_t albumId) {
    const int64_t pageSize = albumPhotosNumber(call, "page_size", 15);
    base::Array list;
    // Page 2 with 15 photos a page covers indexes 15 to 29. A page past the end gives an empty
    // list, while the count below still tells the size of the whole album.
    for (auto i = static_cast<size_t>((page - 1) * pageSize);
         i < photos.size() && list.size() < static_cast<size_t>(pageSize); ++i) {
        list.push_back(photos[i]);
    }
    base::Value reply;
    reply.set("count", static_cast<int64_t>(photos.size()));
    reply.set("album_name", albumName);
    reply.set("photo_list", std::move(list));
    // The album's own like, which its comment bar shows.
    reply.set("like", base::Value(base::Dictionary{{"gid", base::Value("album_" + std::to_string(albumId))},
                                                   {"is_like", base::Value(int64_t{0})},
                                                   {"like_count", base::Value(int64_t{2})}}));
    return reply;
}

// The album a photo id names: a world photo's own, an uploaded photo's album, else the home album it was drawn
// from (id * 100 + index).
int64_t albumPhotosAlbumOf(const ApiCall& call, const base::Value& worldPhotos, int64_t pid) {
    // Stored photos are tried before the arithmetic at the end, so an id found in a record is
    // never taken apart as a drawn one. The result 0 means that no album was found.
    for (const base::Value& photo : worldPhotos.asArray()) {
        if (photo["id"].asInt64() == pid) {
            return photo["album_id"].asInt64().value_or(0);
        }
    }
    for (const PublishedPost& photo : call.state.posts().posts("photos/uploadbin")) {
        if (photo.reply["pid"].asInt64() == pid) {
            return base::text::longLongValue(photo.reply["aid"].asString().value_or(""));
        }
    }
    int64_t owner = 0;
    // Integer division undoes drawnPhotoId, 1202 / 100 being 12, which holds for indexes 0 to 99.
    // The index is not compared with the album's size here; callers then look for the photo in the
    // assembled album.
    return albumPhotosHomeAlbum(pid / 100, owner).isDictionary() ? pid / 100 : 0;
}

} // namespace

std::string AlbumPhotosApi::albumName(const ApiCall& call, uint64_t uid, int64_t albumId) {
    if (albumId == mobileAlbumId(uid)) {
        return "手机相册";
    }
    // An album created here must belong to uid to give its name, while the home world lookup below
    // goes by the album id alone.
    for (const PublishedPost& created : call.state.posts().posts("photos/createAlbum")) {
        if (created.uid == uid && created.reply["album_id"].asInt64() == albumId) {
            return created.fields.value("name");
        }
    }
    int64_t owner = 0;
    return std::string(albumPhotosHomeAlbum(albumId, owner)["name"].asString().value_or(""));
}

namespace {

// Whether the album keeps its photos behind a password (a home album of the world, or one created here).
bool albumPhotosLocked(const ApiCall& call, int64_t albumId) {
    for (const PublishedPost& created : call.state.posts().posts("photos/createAlbum")) {
        if (created.reply["album_id"].asInt64() == albumId) {
            // The presence of the parameter decides, whatever its value, and the first record with
            // this album id settles the answer.
            return created.fields.has("password");
        }
    }
    int64_t owner = 0;
    return albumPhotosHomeAlbum(albumId, owner)["password"].isString();
}

// The uploaded photos whose queue was published, in upload order, that the filter keeps, as album entries.
base::Array albumPhotosUploaded(const ApiCall& call, const std::function<bool(const PublishedPost&)>& keep) {
    const auto posted = call.state.posts().posts();
    base::Array photos;
    for (const PublishedPost& photo : posted) {
        if (photo.method != "photos/uploadbin" || !keep(photo)) {
            continue;
        }
        // An upload stays hidden until the same member has made a closing call with the same qid,
        // wherever that call stands in the list. Comparing the uid too keeps one member's closing
        // call from publishing another's photos under an equal qid.
        const bool published = std::any_of(posted.begin(), posted.end(), [&photo](const PublishedPost& closing) {
            return closing.method == "photos/sendFeed" && closing.uid == photo.uid &&
                   closing.fields.value("qid") == photo.fields.value("qid");
        });
        if (!published) {
            continue;
        }
        const int64_t albumId = base::text::longLongValue(photo.reply["aid"].asString().value_or(""));
        const std::string url(photo.reply["src"].asString().value_or(""));
        // Uploads are looked up by path alone, so the five characters of the placeholder are cut
        // off: {img}/a.jpg becomes /a.jpg.
        const std::string path = url.starts_with("{img}") ? url.substr(5) : url;
        const auto bytes = call.state.uploads().find(path);
        // Without stored bytes or a readable JPEG size, the width and height below become 0 and
        // the photo is still listed.
        const auto size = bytes ? PictureMaker::jpegSize(*bytes) : std::nullopt;
        base::Value entry;
        entry.set("id", photo.reply["pid"]);
        entry.set("user_id", static_cast<int64_t>(photo.uid));
        entry.set("album_id", albumId);
        entry.set("album_name", AlbumPhotosApi::albumName(call, photo.uid, albumId));
        // The one uploaded picture serves as all three sizes.
        for (const char* key : {"img_head", "img_main", "img_large"}) {
            entry.set(key, url);
        }
        entry.set("img_large_width", int64_t{size ? size->first : 0});
        entry.set("img_large_height", int64_t{size ? size->second : 0});
        // The client sends one blank for a photo without a caption.
        entry.set("caption", base::text::trim(photo.fields.value("caption")));
        entry.set("comment_count", int64_t{0});
        // Liked and commented like any photo of the world.
        entry.set("like", base::Value(base::Dictionary{
                              {"gid", base::Value("photo_" + std::to_string(photo.reply["pid"].asInt64().value_or(0)))},
                              {"is_like", base::Value(int64_t{0})},
                              {"like_count", base::Value(int64_t{0})}}));
        photos.push_back(std::move(entry));
    }
    return photos;
}

} // namespace

base::Array AlbumPhotosApi::publishedAlbumPhotos(const ApiCall& call, int64_t albumId) {
    return albumPhotosUploaded(call, [albumId](const PublishedPost& photo) {
        // The upload's reply holds the album id as text, so the number is converted for the
        // comparison.
        return photo.reply["aid"].asString() == std::to_string(albumId);
    });
}

base::Value AlbumPhotosApi::albumPage(ApiCall& call, const base::Value& worldPhotos) {
    const int64_t albumId = base::text::longLongValue(call.params.value("aid"));
    std::string albumName;
    base::Array photos;
    if (base::Value error = albumPhotosAll(call, worldPhotos, albumId, albumName, photos); !error.isNull()) {
        return error;
    }
    return call.state.expandHosts(
        albumPhotosPage(call, photos, albumName, albumPhotosNumber(call, "page", 1), albumId));
}

// There are three outcomes: the photo, an error value such as the one for a missing password, or
// nothing. A caller that gets a value must therefore still expect an error in it.
std::optional<base::Value> AlbumPhotosApi::photoOfAlbum(ApiCall& call, const base::Value& worldPhotos, int64_t pid) {
    const int64_t albumId = albumPhotosAlbumOf(call, worldPhotos, pid);
    if (albumId == 0) {
        return std::nullopt;
    }
    std::string albumName;
    base::Array photos;
    // Assembling the whole album for one photo makes the password and the deletions apply here as
    // they do to a page.
    if (base::Value error = albumPhotosAll(call, worldPhotos, albumId, albumName, photos); !error.isNull()) {
        return error;
    }
    for (const base::Value& photo : photos) {
        if (photo["id"].asInt64() == pid) {
            // A photo alone names its owner, as the feed world's photos do.
            base::Value named = photo;
            const auto owner = static_cast<uint64_t>(photo["user_id"].asInt64().value_or(0));
            // The name and picture are added when the member is known and the record has no
            // user_name, so a name that came with the photo is kept.
            if (const base::Value* member = call.state.world().member(owner); member && !named.contains("user_name")) {
                named.set("user_name", (*member)["user_name"]);
                named.set("head_url", (*member)["head_url"]);
            }
            return call.state.expandHosts(named);
        }
    }
    // Reached when the album is known but does not hold the photo, for instance a deleted one or a
    // drawn id whose index lies beyond the album's size.
    return std::nullopt;
}

base::Value AlbumPhotosApi::aroundPage(ApiCall& call, const base::Value& worldPhotos) {
    const int64_t pid = base::text::longLongValue(call.params.value("pid"));
    const int64_t albumId = albumPhotosAlbumOf(call, worldPhotos, pid);
    if (albumId == 0) {
        return errorReply(ApiError::NotFound, "照片不存在");
    }
    std::string albumName;
    base::Array photos;
    if (base::Value error = albumPhotosAll(call, worldPhotos, albumId, albumName, photos); !error.isNull()) {
        return error;
    }
    const auto found = std::find_if(photos.begin(), photos.end(),
                                    [pid](const base::Value& photo) { return photo["id"].asInt64() == pid; });
    if (found == photos.end()) {
        return errorReply(ApiError::NotFound, "照片不存在");
    }
    // Turns the iterator into a place counted from 1, which both the page formula and the reply
    // use.
    const int64_t index = found - photos.begin() + 1;
    const int64_t pageSize = albumPhotosNumber(call, "page_size", 15);
    // Rounds up to find the page: with 15 a page, place 15 gives 29 / 15 = 1 and place 16 gives 30
    // / 15 = 2. albumPhotosPage reads page_size again, so the default must be the same in both
    // places.
    base::Value reply = albumPhotosPage(call, photos, albumName, (index + pageSize - 1) / pageSize, albumId);
    reply.set("index", index);
    return call.state.expandHosts(std::move(reply));
}

base::Value AlbumPhotosApi::homeAlbum(int64_t albumId) {
    int64_t owner = 0;
    return albumPhotosHomeAlbum(albumId, owner);
}

base::Value AlbumPhotosApi::firstOpenAlbum(uint64_t uid) {
    // Albums are tried in the order of the world's list; a member without albums falls through to
    // the null value.
    for (const base::Value& album : albumPhotosHomeWorld()["albums"][std::to_string(uid)].asArray()) {
        if (!album["password"].isString() && album["size"].asInt64().value_or(0) > 0) {
            return album;
        }
    }
    return {};
}

base::Value AlbumPhotosApi::newestPhotos(ApiCall& call) {
    const auto uid = call.id("uid");
    if (!uid) {
        return errorReply(ApiError::MissingParameter, "缺少参数 uid");
    }
    const int64_t pageSize = std::max<int64_t>(1, albumPhotosNumber(call, "page_size", 3));
    const auto owner = static_cast<int64_t>(*uid);
    base::Array list;
    // What the member uploaded here is newer than every photo of the world, the newest first.
    const base::Array uploaded = albumPhotosUploaded(call, [&call, owner](const PublishedPost& photo) {
        // The filter drops uploads to locked albums before they take up any of the page_size
        // places.
        return static_cast<int64_t>(photo.uid) == owner &&
               !albumPhotosLocked(call, base::text::longLongValue(photo.reply["aid"].asString().value_or("")));
    });
    // Walks backwards because the uploads come oldest first. The index is unsigned, so it is
    // tested before it is decremented; with no uploads the loop ends at once.
    for (size_t i = uploaded.size(); i-- > 0 && static_cast<int64_t>(list.size()) < pageSize;) {
        list.push_back(uploaded[i]);
    }
    const base::Value& albums = albumPhotosHomeWorld()["albums"][std::to_string(owner)];
    for (const base::Value& album : albums.asArray()) {
        if (album["password"].isString()) {
            continue;
        }
        const int64_t albumId = album["id"].asInt64().value_or(0);
        const std::string name(album["name"].asString().value_or(""));
        // Drawn photos take the places the uploads left: with page_size 3 and one upload, two are
        // drawn. Once the list is full, this condition also makes the remaining albums add
        // nothing.
        for (int64_t i = 0; i < album["size"].asInt64().value_or(0) && static_cast<int64_t>(list.size()) < pageSize;
             ++i) {
            list.push_back(albumPhotosDrawn(albumId, owner, name, i));
        }
    }
    base::Value reply;
    // Here count is the number of photos returned, unlike the whole-album count of a page.
    reply.set("count", static_cast<int64_t>(list.size()));
    reply.set("photo_list", std::move(list));
    return call.state.expandHosts(std::move(reply));
}

} // namespace server
