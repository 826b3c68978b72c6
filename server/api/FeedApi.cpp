/*
 * Serves the feed timeline and the things its entries lead to: blogs, photos, albums, evaluations
 * and adverts. The data is the built-in feed.json, loaded once by feedWorld, together with the
 * posts ServerState has recorded, which are turned into feeds anew on each call and not saved.
 * Handlers point into the loaded data while they choose and copy what they return, so the shared
 * world stays unchanged. Albums of a member's home are left to AlbumPhotosApi.
 */
#include "server/api/FeedApi.h"
#include "server/api/AlbumPhotosApi.h"

#include "server/ApiError.h"
#include "server/PictureMaker.h"
#include "server/ServerState.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <set>

namespace server {

namespace {

// Reads a comma-separated list and skips empty parts: "502,,701" gives 502 and 701. An empty set
// means no filter to getFeed.
std::set<int64_t> typeCodes(const std::string& text) {
    std::set<int64_t> codes;
    for (const std::string& part : base::text::split(text, ",")) {
        if (!part.empty()) {
            codes.insert(base::text::longLongValue(part));
        }
    }
    return codes;
}

// A missing, zero or negative value gives the fallback. The result is therefore at least 1 for the
// fallbacks used here, and (page - 1) * pageSize does not start below zero.
int64_t pageParam(const ApiCall& call, std::string_view key, int64_t fallback) {
    const std::string text = call.params.value(key);
    const int64_t value = text.empty() ? fallback : base::text::longLongValue(text);
    return value < 1 ? fallback : value;
}

// Serves prepared pages as they stand, without filters or a page size. With three pages, page 2 is
// index 1 and has more, page 3 is index 2 and has none, and page 4 is an empty list. The page has
// to be at least 1, which pageParam sees to.
base::Value hostilePage(const base::Value& hostile, int64_t page) {
    const base::Value& pages = hostile["pages"];
    base::Value reply;
    const auto index = static_cast<size_t>(page - 1);
    reply.set("feed_list", index < pages.size() ? pages[index] : base::Value(base::Array()));
    reply.set("has_more", index + 1 < pages.size() ? 1 : 0);
    return reply;
}

// Feed ids of what members published here, above every id of the world.
constexpr int64_t kPublishedFeedIds = 9200000000000;

// Fills the fields that all published feeds share; publishedFeeds adds the title and what belongs
// to the type.
base::Value publishedEntry(const ApiCall& call, const PublishedPost& post, int64_t id, int64_t type) {
    const base::Value* member = call.state.world().member(post.uid);
    const base::Value none;
    // An unknown author falls back to a null value, so the name comes out empty and the feed is
    // still built.
    const base::Value& who = member ? *member : none;
    base::Value feed;
    feed.set("id", id);
    feed.set("type", type);
    feed.set("user_id", static_cast<int64_t>(post.uid));
    feed.set("user_name", who["user_name"].asString().value_or(""));
    const std::string head = "{img}/head/" + std::to_string(post.uid);
    feed.set("user_urls", base::Dictionary{{"head_url", head + "_head.jpg"}, {"tiny_url", head + "_tiny.jpg"}});
    // The feed's own id stands in when the recorded reply has none. The photo branch of
    // publishedFeeds overwrites this with the album's id.
    feed.set("source_id", post.reply["id"].isNull() ? id : post.reply["id"]);
    // call_id is the client's time in seconds; feed times are milliseconds.
    feed.set("time", static_cast<int64_t>(std::strtod(post.fields.value("call_id").c_str(), nullptr) * 1000));
    feed.set("like", base::Dictionary{
                         {"gid", "feed_" + std::to_string(id)}, {"is_like", int64_t{0}}, {"like_count", int64_t{0}}});
    feed.set("comment_count", int64_t{0});
    feed.set("origin_title", "来自凯沃iPhone客户端");
    feed.set("origin_type", int64_t{1});
    feed.set("origin_url", "");
    return feed;
}

// The photos of a multi-photo publish, as the image host serves their uploaded bytes; the caption goes with the
// first as its digest, which the client shows as the feed's text. `albumId`: the album they went to.
base::Array publishedPhotos(const ApiCall& call, const std::vector<PublishedPost>& posted, const PublishedPost& closing,
                            int64_t& albumId) {
    base::Array photos;
    for (const PublishedPost& photo : posted) {
        // The uploads and the closing call are tied together by the same member and the same
        // "qid"; both are needed, as two members could use equal ones.
        if (photo.method != "photos/uploadbin" || photo.uid != closing.uid ||
            photo.fields.value("qid") != closing.fields.value("qid"))
            continue;
        // Set by each matching photo, so the last one decides. It keeps the caller's value when
        // none matches.
        albumId = base::text::longLongValue(photo.reply["aid"].asString().value_or(""));
        const std::string url = std::string(photo.reply["src"].asString().value_or(""));
        base::Value entry;
        for (const char* key : {"url", "main_url", "large_url"})
            entry.set(key, url);
        entry.set("compress_url", "");
        entry.set("is_gif", int64_t{0});
        entry.set("media_id", photo.reply["pid"]);
        entry.set("owner_id", static_cast<int64_t>(closing.uid));
        // The upload store is asked by path without the host mark, whose five characters are cut
        // off: "{img}/a/b.jpg" becomes "/a/b.jpg".
        const std::string path = url.starts_with("{img}") ? url.substr(5) : url;
        const auto bytes = call.state.uploads().find(path);
        // Bytes that are not found, or whose size cannot be read, give 0 for width and height; the
        // photo is still listed.
        const auto size = bytes ? PictureMaker::jpegSize(*bytes) : std::nullopt;
        entry.set("big_width", int64_t{size ? size->first : 0});
        entry.set("big_height", int64_t{size ? size->second : 0});
        // Every photo but the first carries one blank as its caption.
        entry.set("digest", photo.fields.value("photo_id") == "0" ? base::text::trim(photo.fields.value("caption"))
                                                                  : std::string());
        entry.set("type", "photo");
        photos.push_back(std::move(entry));
    }
    return photos;
}

// What the viewer and the viewer's friends published here, newest first: statuses (502), voice statuses (504)
// and multi-photo publishes once their closing call came (701).
std::vector<base::Value> publishedFeeds(const ApiCall& call) {
    const World& world = call.state.world();
    const std::vector<uint64_t> friends = world.friendsOf(call.viewer());
    // The whole history is kept at hand: index gives each feed its id, and publishedPhotos
    // searches the full list for a closing call's uploads.
    const auto posted = call.state.posts().posts();
    std::vector<base::Value> feeds;
    // The test comes before the decrement, so the body sees size - 1 down to 0 and the unsigned
    // index does not wrap inside it.
    for (size_t index = posted.size(); index-- > 0;) {
        const PublishedPost& post = posted[index];
        if (post.uid != call.viewer() && std::find(friends.begin(), friends.end(), post.uid) == friends.end())
            continue;
        // The id follows from the post's place in the history: index 3 gives 9200000000003. It
        // stays the same between calls only while recorded posts keep their places, so skipped
        // posts have to count too.
        const int64_t id = kPublishedFeedIds + static_cast<int64_t>(index);
        // Posts of other methods make no feed. A "photos/uploadbin" is one of them, which keeps
        // photos out of the timeline until "photos/sendFeed" closes the set.
        if (post.method == "status/set") {
            base::Value feed = publishedEntry(call, post, id, 502);
            feed.set("title", post.fields.value("status"));
            feeds.push_back(std::move(feed));
        } else if (post.method == "status/createVoice") {
            base::Value feed = publishedEntry(call, post, id, 504);
            feed.set("title", post.fields.value("content"));
            base::Value voice;
            voice.set("voice_id", post.reply["voice_id"]);
            voice.set("voice_url", post.reply["voice_url"]);
            for (const char* key : {"voice_length", "voice_size", "voice_rate"})
                voice.set(key, base::text::longLongValue(post.fields.value(key)));
            voice.set("voice_count", int64_t{0});
            feed.set("voice", std::move(voice));
            feeds.push_back(std::move(feed));
        } else if (post.method == "photos/sendFeed") {
            base::Value feed = publishedEntry(call, post, id, 701);
            int64_t albumId = 0;
            base::Array photos = publishedPhotos(call, posted, post, albumId);
            // The feed names the album the photos went to; the caption is the first photo's digest.
            feed.set("title", AlbumPhotosApi::albumName(call, post.uid, albumId));
            feed.set("source_id", albumId);
            // Counted before the next line moves the photos away.
            feed.set("photo_count", static_cast<int64_t>(photos.size()));
            feed.set("attachement_list", std::move(photos));
            feeds.push_back(std::move(feed));
        }
    }
    return feeds;
}

// Collects the published feeds and the world's, filters them, sorts them if asked and cuts out one
// page. The filters run before the paging, so pages are full and "count" is the total of what
// matched.
base::Value getFeed(ApiCall& call) {
    const base::Value& world = FeedApi::feedWorld();
    const int64_t page = pageParam(call, "page", 1);
    const int64_t pageSize = pageParam(call, "page_size", 15);
    const base::Value& hostile = world["hostile"];
    // This one viewer gets the prepared pages before any filter, sort or page size is read.
    if (hostile["uid"].asInt64() == static_cast<int64_t>(call.viewer())) {
        return hostilePage(hostile, page);
    }
    const std::set<int64_t> codes = typeCodes(call.params.value("type"));
    std::set<int64_t> focus;
    if (call.params.value("focus") == "1") {
        // A viewer without an entry leaves the set empty, and with focus=1 no feed then passes.
        for (const base::Value& uid : world["special_focus"][std::to_string(call.viewer())].asArray()) {
            focus.insert(uid.asInt64().value_or(0));
        }
    }
    // A member's home timeline names its owner.
    const int64_t owner = base::text::longLongValue(call.params.value("uid"));
    // A feed has to pass all three filters. An empty type list and an owner of 0 let everything
    // through, whereas focus=1 accepts only the listed authors.
    const auto wanted = [&](const base::Value& feed) {
        const int64_t author = feed["user_id"].asInt64().value_or(0);
        return (codes.empty() || codes.count(feed["type"].asInt64().value_or(0))) && (owner == 0 || author == owner) &&
               (call.params.value("focus") != "1" || focus.count(author));
    };
    // What members published here is newer than the world's feeds.
    const std::vector<base::Value> published = publishedFeeds(call);
    // These point into published and into the feed world. Both have to stay alive and unchanged
    // until the page has been copied out below.
    std::vector<const base::Value*> feeds;
    for (const base::ArrayView source : {base::ArrayView(published), world["feeds"].asArray()}) {
        for (const base::Value& feed : source) {
            if (wanted(feed)) {
                feeds.push_back(&feed);
            }
        }
    }
    if (call.params.value("order") == "1") {
        // The sort is stable, so feeds of equal time keep their order, published ones first. A
        // feed without a time counts as 0 and goes towards the end. Without order=1 the collected
        // order stands.
        std::stable_sort(feeds.begin(), feeds.end(), [](const base::Value* a, const base::Value* b) {
            return (*a)["time"].asInt64().value_or(0) > (*b)["time"].asInt64().value_or(0);
        });
    }
    base::Array list;
    // Page 2 of 15 starts at index 15 and ends before 30; there is more if over 30 feeds matched.
    const auto first = static_cast<size_t>((page - 1) * pageSize);
    for (size_t i = first; i < feeds.size() && list.size() < static_cast<size_t>(pageSize); ++i) {
        list.push_back(*feeds[i]);
    }
    base::Value reply;
    reply.set("feed_list", std::move(list));
    reply.set("has_more", first + static_cast<size_t>(pageSize) < feeds.size() ? 1 : 0);
    reply.set("count", feeds.size());
    return reply;
}

// The entry of a list of the feed world's objects whose key holds the id; nothing when none does.
const base::Value* objectById(std::string_view list, std::string_view key, int64_t id) {
    // The pointer returned leads into the feed world, which is never destroyed, so callers may
    // hold it without owning it. An entry that lacks the key matches no id.
    for (const base::Value& entry : FeedApi::feedWorld()["objects"][list].asArray()) {
        if (entry[key].asInt64() == id) {
            return &entry;
        }
    }
    return nullptr;
}

int64_t idParam(const ApiCall& call, std::string_view key) {
    return base::text::longLongValue(call.params.value(key));
}

base::Value feedNotFound() {
    return errorReply(20105, "内容不存在或已被删除");
}

// Feeds by id, the list's and the ones reachable only by id: a protected feed wants its password
// (20701 without one, 20003 for a wrong one), another member's private feed is refused (10002).
base::Value getFeedsByIds(ApiCall& call) {
    // All or nothing: the first id that is unknown, locked or refused ends the call with its
    // error, and the feeds gathered before it are dropped.
    const base::Value& world = FeedApi::feedWorld();
    base::Array list;
    for (const std::string& part : base::text::split(call.params.value("fids"), ",")) {
        const int64_t id = base::text::longLongValue(part);
        const base::Value* found = nullptr;
        // The search does not stop at a match, so an id found in both lists resolves to the
        // "feeds_by_id" entry.
        for (const char* source : {"feeds", "feeds_by_id"}) {
            for (const base::Value& feed : world[source].asArray()) {
                if (feed["id"].asInt64() == id) {
                    found = &feed;
                }
            }
        }
        if (!found) {
            return feedNotFound();
        }
        // The call has one "password" for all its ids, so two protected feeds can come together
        // only if they share it. This test precedes the one for private feeds, so a feed that is
        // both asks for the password first.
        if (const auto password = (*found)["password"].asString()) {
            if (!call.params.has("password")) {
                return errorReply(20701, "请输入密码");
            }
            if (call.params.value("password") != *password) {
                return errorReply(20003, "密码错误");
            }
        }
        if ((*found)["private"].asBool().value_or(false) &&
            (*found)["user_id"].asInt64() != static_cast<int64_t>(call.viewer())) {
            return errorReply(10002, "没有权限查看");
        }
        // A copy, because the marks erased next belong to the server: the world needs them for
        // later calls, and the reply must not show them.
        base::Value feed = *found;
        feed.erase("password");
        feed.erase("private");
        list.push_back(std::move(feed));
    }
    base::Value reply;
    reply.set("feed_list", std::move(list));
    return reply;
}

// A blog of the feed world, else one of its author's home (the notices name those too), with its author.
base::Value getBlog(ApiCall& call) {
    // Found by id alone; "user_id" matters only for the home blogs below, which are filed under
    // their author.
    if (const base::Value* blog = objectById("blogs", "id", idParam(call, "id"))) {
        return *blog;
    }
    const int64_t author = idParam(call, "user_id");
    for (const base::Value& entry : World::builtInJson("home.json")["blogs"][std::to_string(author)].asArray()) {
        if (entry["id"].asInt64() != idParam(call, "id")) {
            continue;
        }
        // Copied before the author is added, so the entry in the home data stays as loaded.
        base::Value blog = entry;
        blog.set("user_id", author);
        if (const base::Value* member = call.state.world().member(static_cast<uint64_t>(author))) {
            blog.set("user_name", (*member)["user_name"]);
            blog.set("head_url", call.state.expandHosts((*member)["head_url"]));
        }
        // The id can be dereferenced here because it has just compared equal to the one asked for.
        blog.set("like",
                 base::Value(base::Dictionary{{"gid", base::Value("blog_" + std::to_string(*entry["id"].asInt64()))},
                                              {"is_like", base::Value(int64_t{0})},
                                              {"like_count", base::Value(int64_t{0})}}));
        return blog;
    }
    return feedNotFound();
}

base::Value getPhoto(ApiCall& call) {
    // One method with three uses: a page of an album, a single photo by "pid", or a member's cover
    // photo when no "pid" is sent.
    if (AlbumPhotosApi::isAlbumPage(call)) {
        return AlbumPhotosApi::albumPage(call, FeedApi::feedWorld()["objects"]["photos"]);
    }
    const base::Value* photo = objectById("photos", "id", idParam(call, "pid"));
    // An id the feed world does not know may still belong to a home album, whose photos
    // AlbumPhotosApi supplies.
    if (!photo && call.params.has("pid")) {
        if (auto drawn =
                AlbumPhotosApi::photoOfAlbum(call, FeedApi::feedWorld()["objects"]["photos"], idParam(call, "pid"))) {
            return std::move(*drawn);
        }
    }
    if (!photo) {
        // Without a photo id the member's first photo stands for the album's cover.
        const auto& photos = FeedApi::feedWorld()["objects"]["photos"].asArray();
        const auto owner = idParam(call, "uid");
        // With a "pid" the test inside never holds, so an unknown photo ends as not found and not
        // as somebody's cover.
        for (const base::Value& entry : photos) {
            if (!call.params.has("pid") && entry["user_id"].asInt64() == owner) {
                return entry;
            }
        }
        return feedNotFound();
    }
    return *photo;
}

base::Value getPhotosWithChildId(ApiCall& call) {
    const int64_t albumId = idParam(call, "aid");
    // Child albums of the feed world are paged below from its own photos; any other id is tried as
    // an album of a member's home.
    const base::Value* album = objectById("child_albums", "id", albumId);
    if (!album) {
        // An album of a member's home: its page of photos, and the album as the child album.
        base::Value reply = AlbumPhotosApi::albumPage(call, FeedApi::feedWorld()["objects"]["photos"]);
        if (reply.contains("error_code")) {
            // Only the wrong-password code is passed on as it is, so the client can ask again;
            // other errors become the not-found reply of this API.
            return reply["error_code"].asInt64() == int64_t{20003} ? reply : feedNotFound();
        }
        const base::Value home = AlbumPhotosApi::homeAlbum(albumId);
        // Its photos name their owner, as the feed world's do.
        base::Array photos;
        // Taken by value, since the owner's name and head are added to the copy. Photos that
        // already have a "user_name" keep what they carry.
        for (base::Value photo : reply["photo_list"].asArray()) {
            const auto owner = static_cast<uint64_t>(photo["user_id"].asInt64().value_or(0));
            if (const base::Value* member = call.state.world().member(owner); member && !photo.contains("user_name")) {
                photo.set("user_name", (*member)["user_name"]);
                photo.set("head_url", call.state.expandHosts((*member)["head_url"]));
            }
            photos.push_back(std::move(photo));
        }
        reply.set("photo_list", base::Value(std::move(photos)));
        base::Value child(base::Dictionary{{"id", base::Value(albumId)},
                                           {"title", home["name"]},
                                           {"description", base::Value("")},
                                           {"upload_time", base::Value(int64_t{1355100000000})}});
        // The album's likes are those of the page reply, repeated where the client reads the child
        // album.
        child.set("like", reply["like"]);
        reply.set("child_album", std::move(child));
        return reply;
    }
    const int64_t page = pageParam(call, "page", 1);
    const int64_t pageSize = pageParam(call, "page_size", 9);
    base::Array photos;
    size_t index = 0;
    for (const base::Value& photo : FeedApi::feedWorld()["objects"]["photos"].asArray()) {
        // The order of the tests matters: index counts up only for photos of this album. With page
        // 2 of 9 the album's first nine, index 0 to 8, are passed over and the tenth is the first
        // taken.
        if (photo["album_id"].asInt64() == albumId && index++ >= static_cast<size_t>((page - 1) * pageSize) &&
            photos.size() < static_cast<size_t>(pageSize)) {
            photos.push_back(photo);
        }
    }
    base::Value reply;
    reply.set("photo_list", std::move(photos));
    reply.set("child_album", *album);
    return reply;
}

// An evaluation of the world with the comments written to it (kept by the comment store's reader).
ApiRouter::Handler getEvaluationWith(ApiRouter::Handler storedComments) {
    // Held by value, so the wrapper goes on working after the route it came from has been
    // replaced.
    return [storedComments](ApiCall& call) -> base::Value {
        // Checked first, so an unknown evaluation is refused before the stored comments are asked.
        const base::Value* evaluation = objectById("evaluations", "id", idParam(call, "id"));
        if (!evaluation) {
            return feedNotFound();
        }
        base::Value reply = storedComments ? storedComments(call) : base::Value();
        // Any reply without a comment array, an error included, is replaced by an empty list, so a
        // known evaluation does not fail for want of comments.
        if (!reply["comment_list"].isArray()) {
            // The single fetch may name the evaluation alone, without its owner.
            reply = base::Value(base::Dictionary{{"comment_list", base::Value(base::Array())}});
        }
        if (call.params.value("with_evaluation") == "1") {
            reply.set("evaluation", *evaluation);
        }
        return reply;
    };
}

base::Value getWantToGo(ApiCall& call) {
    const base::Value* entry = objectById("want_to_go", "id", idParam(call, "wantTo_id"));
    return entry ? *entry : feedNotFound();
}

base::Value getBar(ApiCall& call) {
    // A member's own bar (a new student's freshman link) stands in for the slot's advert.
    const std::string slot = call.params.value("slot_id");
    // A viewer or slot without an entry of its own gives no dictionary here, and the slot's
    // general advert is used.
    const base::Value& own = FeedApi::feedWorld()["member_adverts"][std::to_string(call.viewer())][slot];
    const base::Value& advert = own.isDictionary() ? own : FeedApi::feedWorld()["adverts"][slot];
    // An empty slot is a normal answer with result 0, not an error.
    if (!advert.isDictionary()) {
        return base::Value(base::Dictionary{{"result", base::Value(int64_t{0})}, {"data", base::Value("")}});
    }
    base::Value reply = advert;
    // A padded advert has to hold a string in "data", as it is dereferenced untested.
    // "{img}/a.jpg" goes out with its host filled in, one space before it and a line break after
    // it.
    if (advert["padded"].asBool().value_or(false)) {
        // Some adverts come with blanks around their picture URL.
        reply.set("data", " " + call.state.expandHosts(*advert["data"].asString()) + "\n");
        // The mark only steers this function and is kept out of the reply.
        reply.erase("padded");
    }
    return reply;
}

// The logs are kept by the request log; the answer only says they arrived.
base::Value logged(ApiCall&) {
    return base::Value(base::Dictionary{{"result", base::Value(int64_t{1})}});
}

} // namespace

// Gives other API classes the same lookup; the pointer stays valid for the life of the process.
const base::Value* FeedApi::worldObject(std::string_view list, std::string_view key, int64_t id) {
    return objectById(list, key, id);
}

const base::Value& FeedApi::feedWorld() {
    // Loaded on the first call, and C++ guards that initialisation against concurrent callers.
    // NoDestructor keeps the value alive through exit, so references and pointers into it do not
    // dangle.
    static base::NoDestructor<base::Value> world(World::builtInJson("feed.json"));
    return *world;
}

void FeedApi::registerIn(ApiRouter& router) {
    router.add("feed/get", ApiRouter::Access::Session, getFeed);
    router.add("feed/getByIds", ApiRouter::Access::Session, getFeedsByIds);
    router.add("blog/get", ApiRouter::Access::Session, getBlog);
    router.add("photos/get", ApiRouter::Access::Session, getPhoto);
    router.add("photos/getAround", ApiRouter::Access::Session, [](ApiCall& call) {
        return AlbumPhotosApi::aroundPage(call, FeedApi::feedWorld()["objects"]["photos"]);
    });
    router.add("photos/getPhotosWithChildId", ApiRouter::Access::Session, getPhotosWithChildId);
    // Looked up before the replace, since the wrapper needs the handler that is registered until
    // then. If there is none, getEvaluationWith gets an empty handler and answers with an empty
    // comment list.
    const ApiRouter::Route* evaluationComments = router.find("place/getEvaluationComments");
    router.replace("place/getEvaluationComments", ApiRouter::Access::Session,
                   getEvaluationWith(evaluationComments ? evaluationComments->handler : nullptr));
    router.add("place/getPoiCollectionFlow", ApiRouter::Access::Session, getWantToGo);
    router.add("user/getBar", ApiRouter::Access::Session, getBar);
    router.add("ads/record", ApiRouter::Access::Session, logged);
    router.add("feed/read", ApiRouter::Access::Session, logged);
}

} // namespace server
