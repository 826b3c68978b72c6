/*
 * Answers the calls for likes, comment lists, status forwards, hiding a friend's feeds and groups
 * near a place. registerIn creates one like store and one comment store in memory, and the
 * handlers share them, each store behind its own mutex. Reads and writes of comments meet through
 * a text key built from the object's family, id and owner, so a comment shows up in a list when
 * both calls lead to the same key. Two tables give the parameter names per method, and registerIn
 * turns their rows into handlers. A forward can also leave its words in the comment list of the
 * status it names.
 */
#include "server/api/FeedOpsApi.h"

#include "server/api/FriendRelationsApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"
#include "server/api/FeedApi.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace server {

namespace {

// Who likes what, by gid, in the order the likes came.
class LikeStore {
public:
    // The number of members that like the gid after the change.
    size_t change(const std::string& gid, uint64_t uid, bool like) {
        std::lock_guard lock(mutex_);
        // Creates an empty list for a gid not seen before, even on an unlike; likers() gives the
        // same answer for such an entry as for a missing one.
        auto& likers = likes_[gid];
        const auto it = std::find(likers.begin(), likers.end(), uid);
        // Repeating a like or an unlike changes nothing, so a member counts once per gid however
        // often the call is sent.
        if (like && it == likers.end()) {
            likers.push_back(uid);
        } else if (!like && it != likers.end()) {
            // Erasing in place keeps the others in the order they came, which likeUsers relies on.
            likers.erase(it);
        }
        return likers.size();
    }
    // Hands out a copy, so the caller can walk the list after the lock is gone while other calls
    // change the original.
    std::vector<uint64_t> likers(const std::string& gid) const {
        std::lock_guard lock(mutex_);
        const auto it = likes_.find(gid);
        return it == likes_.end() ? std::vector<uint64_t>() : it->second;
    }

private:
    // Mutable so that the const readers can lock it too.
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<uint64_t>> likes_;
};

// The caller is the one who likes; owner_id has to be sent but its value is not used, as the gid
// alone names the list. The reply carries the count taken under the same lock as the change.
base::Value changeLike(LikeStore& store, ApiCall& call, bool like) {
    const std::string gid = call.params.value("gid_str");
    if (gid.empty() || !call.params.has("owner_id")) {
        return errorReply(ApiError::MissingParameter, "缺少参数 gid_str 或 owner_id");
    }
    const size_t count = store.change(gid, call.viewer(), like);
    return base::Value(base::Dictionary{{"result", base::Value(int64_t{1})},
                                        {"like_count", base::Value(static_cast<int64_t>(count))}});
}

base::Value likeUsers(const LikeStore& store, ApiCall& call) {
    const std::string gid = call.params.value("gid_str");
    if (gid.empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数 gid_str");
    }
    const std::vector<uint64_t> likers = store.likers(gid);
    base::Array users;
    // Walks the list backwards to put the latest like first: likes stored as 3, 8, 5 are answered
    // as 5, 8, 3.
    for (auto it = likers.rbegin(); it != likers.rend(); ++it) {
        base::Value user(base::Dictionary{{"uid", base::Value(static_cast<int64_t>(*it))}});
        // A liker the world has no member for still gets a row, with the uid alone, so the number
        // of rows matches like_count.
        if (const base::Value* member = call.state.world().member(*it)) {
            user.set("name", (*member)["user_name"]);
            user.set("head_url", call.state.expandHosts((*member)["head_url"]));
        }
        users.push_back(std::move(user));
    }
    return base::Value(base::Dictionary{{"like_count", base::Value(static_cast<int64_t>(likers.size()))},
                                        {"user_list", base::Value(std::move(users))}});
}

// One comment list per commented object: the family of the method, the kind and value of the object's id,
// and its owner. Reads and writes of one family name the id and the owner with different keys.
struct CommentFamily {
    // First part of the store's key. It must be spelled the same in the read and the write table,
    // or written comments would not turn up in the list.
    std::string_view family;
    // Name of the array in the reply of a read; left empty in the write table, whose replies carry
    // no list.
    std::string_view listKey;
    std::vector<std::string_view> idKeys; // the first present names the object ("aid" or "pid" for photos)
    // Parameter that holds the owner's id, the last part of the key.
    std::string_view userKey;
};

const std::map<std::string, CommentFamily, std::less<>>& commentReads() {
    // Static because the handlers keep pointers to these entries long after registerIn has
    // returned.
    static const std::map<std::string, CommentFamily, std::less<>> reads = {
        {"photos/getComments", {"photos", "comment_list", {"aid", "pid"}, "uid"}},
        {"blog/getComments", {"blog", "comment_list", {"id"}, "user_id"}},
        {"share/getComments", {"share", "comment_list", {"id"}, "user_id"}},
        {"status/getComments", {"status", "comment_list", {"id"}, "owner_id"}},
        {"place/getCheckinComments", {"checkin", "reply_list", {"id"}, "uid"}},
        {"place/getEvaluationComments", {"evaluation", "comment_list", {"id"}, "user_id"}},
        {"place/wantToGetComments", {"wantto", "comment_list", {"want_to_id"}, "owner_id"}},
        {"gossip/gets", {"gossip", "gossip_list", {}, "user_id"}},
        {"status/getVoiceCommentsList", {"voicestatus", "comment_list", {"voice_id"}, "owner_id"}},
    };
    return reads;
}

const std::map<std::string, CommentFamily, std::less<>>& commentWrites() {
    // Pairs with commentReads by family: a comment sent to status/addComment with status_id=12 and
    // owner_id=9 is read by status/getComments with id=12 and owner_id=9, both under
    // "status|12|9".
    static const std::map<std::string, CommentFamily, std::less<>> writes = {
        {"photos/addComment", {"photos", "", {"aid", "pid"}, "uid"}},
        {"blog/addComment", {"blog", "", {"id"}, "user_id"}},
        {"share/addComment", {"share", "", {"id"}, "user_id"}},
        {"status/addComment", {"status", "", {"status_id"}, "owner_id"}},
        {"place/addCheckinComment", {"checkin", "", {"cid"}, "uid"}},
        {"place/addEvaluationComment", {"evaluation", "", {"id"}, "owner_id"}},
        {"place/wantToAddComment", {"wantto", "", {"want_to_id"}, "owner_id"}},
        {"gossip/postGossip", {"gossip", "", {}, "userId"}},
        // A comment added through the send queue names the voice by "voice_id".
        {"status/createVoiceComment", {"voicestatus", "", {"status_id", "voice_id"}, "owner_id"}},
    };
    return writes;
}

// The object a call names, as the store's key: nothing when an id the family needs is missing.
std::optional<std::string> commentObject(const CommentFamily& family, const ApiCall& call) {
    // Blog id 12 of owner 9 gives "blog|12|9", and photo pid 5 of the same owner gives
    // "photos|pid5|9". Gossip has no id keys, so its key is the family and the owner: "gossip|9".
    // The texts go in as sent, without being parsed as numbers.
    std::string key(family.family);
    if (!family.idKeys.empty()) {
        // Tests for an empty value rather than presence, so an empty "aid" lets "pid" name the
        // object. With both filled, the earlier key wins and the call is about the album.
        const auto named = std::find_if(family.idKeys.begin(), family.idKeys.end(),
                                        [&](std::string_view k) { return !call.params.value(k).empty(); });
        if (named == family.idKeys.end()) {
            return std::nullopt;
        }
        // Album and photo comments share the family but not the list.
        key += "|" + std::string(family.family == "photos" ? *named : "") + call.params.value(*named);
    }
    const std::string owner = call.params.value(family.userKey);
    // Every family needs the owner, including gossip, where nothing else tells one list from
    // another.
    if (owner.empty()) {
        return std::nullopt;
    }
    return key + "|" + owner;
}

// Comments by object, oldest first, and the passwords of protected objects. Seeded from the world's
// "feed_comments.json" when it has one.
class CommentStore {
public:
    // Seeding needs no lock, since no handler can reach the store before it is constructed.
    CommentStore() { seed(World::builtInJson("feed_comments.json")); }

    void add(const std::string& object, base::Value comment) {
        std::lock_guard lock(mutex_);
        comments_[object].push_back(std::move(comment));
    }
    // Returns a copy taken under the lock, so a page and its count come from one state even while
    // comments are being added.
    std::vector<base::Value> list(const std::string& object) const {
        std::lock_guard lock(mutex_);
        const auto it = comments_.find(object);
        return it == comments_.end() ? std::vector<base::Value>() : it->second;
    }
    // The password an object needs, empty when it needs none.
    std::string password(const std::string& object) const {
        std::lock_guard lock(mutex_);
        const auto it = passwords_.find(object);
        return it == passwords_.end() ? std::string() : it->second;
    }
    // Counts up before returning, so the first id is 800000001 unless a seeded comment has a
    // higher one. The lock is released before the caller stores its comment, so ids are unique but
    // their order in a list may differ under parallel calls.
    int64_t nextCommentId() {
        std::lock_guard lock(mutex_);
        return ++lastId_;
    }

private:
    void seed(const base::Value& world);

    mutable std::mutex mutex_;
    std::map<std::string, std::vector<base::Value>> comments_;
    // Filled by seed() and not changed afterwards.
    std::map<std::string, std::string> passwords_;
    int64_t lastId_ = 800000000;
};

void CommentStore::seed(const base::Value& world) {
    for (const base::Value& entry : world["objects"].asArray()) {
        // Has to be written in the file exactly as commentObject builds it, such as "blog|12|9";
        // entries without it are skipped.
        const std::string object(entry["object"].asString().value_or(""));
        if (object.empty()) {
            continue;
        }
        if (const auto password = entry["password"].asString()) {
            passwords_[object] = std::string(*password);
        }
        // The file's order is kept, so its comments must be listed oldest first for the paging to
        // come out right.
        for (const base::Value& comment : entry["comments"].asArray()) {
            comments_[object].push_back(comment);
            // Moves the counter past the seeded ids: with 800000005 in the file the next new
            // comment gets 800000006. Lower ids, or a comment without one, leave it as it is.
            lastId_ = std::max(lastId_, comment["id"].asInt64().value_or(0));
        }
    }
}

int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

constexpr int kCommentPageSize = 20;
// The answer to a missing or wrong password of a protected object.
constexpr int kPasswordNeeded = 20701;

// Works in a fixed order: build the key, check the password, then copy the list. An object without
// comments is answered with count 0 and an empty array, not with an error.
base::Value readComments(const CommentStore& store, const CommentFamily& family, ApiCall& call) {
    const auto object = commentObject(family, call);
    if (!object) {
        return errorReply(ApiError::MissingParameter, "缺少参数");
    }
    // Comes before the list is read, so a refused caller does not learn the count either.
    if (const std::string password = store.password(*object);
        !password.empty() && call.params.value("password") != password) {
        return errorReply(kPasswordNeeded, "请输入访问密码");
    }
    const std::vector<base::Value> all = store.list(*object);
    // A missing or non-numeric page reads as 0 and is raised to 1, as is a negative one.
    const int page = std::max(1, std::atoi(call.params.value("page").c_str()));
    const int requested = std::atoi(call.params.value("page_size").c_str());
    // A page_size that is missing, zero or negative falls back to 20.
    const int size = requested > 0 ? requested : kCommentPageSize;
    base::Array rows;
    // Newest first, one page at a time.
    const int64_t first = static_cast<int64_t>(all.size()) - 1 - static_cast<int64_t>(page - 1) * size;
    // With 45 comments and size 20, page 2 starts at index 45 - 1 - 20 = 24 and runs down to 5;
    // page 3 gives 4 to 0. Page 4 starts at -16 and stays empty, as does page 1 of an empty list,
    // which starts at -1. The signed 64-bit arithmetic is what makes these negative starts work.
    for (int64_t i = first; i >= 0 && i > first - size; --i) {
        // Hosts are expanded on the way out, because newComment stores head_url as the world has
        // it.
        rows.push_back(call.state.expandHosts(all[static_cast<size_t>(i)]));
    }
    base::Value reply(base::Dictionary{{"count", base::Value(static_cast<int64_t>(all.size()))}});
    // The array's name depends on the method, for instance "reply_list" for check-ins and
    // "gossip_list" for gossip.
    reply.set(std::string(family.listKey), base::Value(std::move(rows)));
    return reply;
}

// A comment of the caller's, as the lists give it back.
base::Value newComment(CommentStore& store, ApiCall& call, const std::string& content) {
    base::Value comment(base::Dictionary{{"id", base::Value(store.nextCommentId())},
                                         {"user_id", base::Value(static_cast<int64_t>(call.viewer()))},
                                         {"time", base::Value(nowMillis())},
                                         {"content", base::Value(content)}});
    // A caller the world has no member for still gets the comment stored, without name and head.
    if (const base::Value* member = call.state.world().member(call.viewer())) {
        comment.set("user_name", (*member)["user_name"]);
        comment.set("head_url", (*member)["head_url"]);
    }
    return comment;
}

// Stores the comment under the key that the read method of the same family builds. A voice comment
// may come without content; the others are refused when it is empty.
base::Value writeComment(CommentStore& store, const CommentFamily& family, ApiCall& call, bool voice) {
    const auto object = commentObject(family, call);
    if (!object || (!voice && call.params.value("content").empty())) {
        return errorReply(ApiError::MissingParameter, "缺少参数");
    }
    base::Value comment = newComment(store, call, call.params.value("content"));
    // Read out before the comment is moved into the store, since the reply needs it afterwards.
    const int64_t id = comment["id"].asInt64().value_or(0);
    // "type" counts only when "whisper" is absent: whisper=0 with type=1 gives an open comment,
    // type=1 alone a whisper.
    const std::string whisper = call.params.has("whisper") ? call.params.value("whisper") : call.params.value("type");
    comment.set("whisper", base::Value(whisper == "1"));
    if (voice) {
        comment.set("voice", base::Value(base::Dictionary{
                                 {"voice_url", base::Value(call.params.value("voice_url"))},
                                 {"voice_length", base::Value(std::atoll(call.params.value("voice_len").c_str()))},
                                 {"voice_rate", base::Value(int64_t{16000})}}));
    }
    store.add(*object, std::move(comment));
    return base::Value(base::Dictionary{{"result", base::Value(int64_t{1})}, {"id", base::Value(id)}});
}

// A forward names the status and its owner and carries the forwarder's words; with send_owner 1 the words are
// also a comment on the status.
base::Value forwardStatus(CommentStore& store, ApiCall& call) {
    const auto status = call.id("forward_doing_id");
    const auto owner = call.id("forward_owner_id");
    if (!status || !owner) {
        return errorReply(ApiError::MissingParameter, "缺少参数 forward_doing_id 或 forward_owner_id");
    }
    const std::string words = call.params.value("status");
    // The words are required even when they will not become a comment.
    if (words.empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数 status");
    }
    if (call.params.value("send_owner") == "1") {
        base::Value comment = newComment(store, call, words);
        comment.set("whisper", base::Value(false));
        // Builds by hand the key commentObject gives for the status family: forward_doing_id 12
        // and forward_owner_id 9 give "status|12|9", which status/getComments finds with id=12 and
        // owner_id=9. A change to the key's form has to be made in both places.
        store.add("status|" + std::to_string(*status) + "|" + std::to_string(*owner), std::move(comment));
    }
    // The forward's own id comes from the posts' counter and is separate from the id of the
    // comment stored above.
    const uint64_t id = call.state.posts().nextId(PostStore::IdRange::Items);
    return base::Value(base::Dictionary{{"result", base::Value(int64_t{1})},
                                        {"id", base::Value(static_cast<int64_t>(id))}});
}

// The location-based groups of the feed's world, each at a place given in whole degrees.
struct FeedOpsGroup {
    int64_t id;
    int64_t latitude;
    int64_t longitude;
};
// Two groups share a place on purpose of the lookup's list form: 39, 116 is answered with 7001 and
// 7002, while 31, 121 gives 7003 alone.
constexpr std::array<FeedOpsGroup, 3> kFeedOpsGroups{{{7001, 39, 116}, {7002, 39, 116}, {7003, 31, 121}}};

base::Value groupIdsByLocation(ApiCall& call) {
    if (!call.params.has("latitude") || !call.params.has("longitude")) {
        return errorReply(ApiError::MissingParameter, "缺少参数 latitude 或 longitude");
    }
    const int64_t latitude = base::text::longLongValue(call.params.value("latitude"));
    const int64_t longitude = base::text::longLongValue(call.params.value("longitude"));
    base::Array ids;
    for (const FeedOpsGroup& group : kFeedOpsGroups) {
        // Compares for equality, not distance, so a neighbouring degree does not match; a place
        // without groups gets an empty list rather than an error.
        if (group.latitude == latitude && group.longitude == longitude) {
            ids.push_back(base::Value(base::Dictionary{{"group_id", base::Value(group.id)}}));
        }
    }
    return base::Value(base::Dictionary{{"group_id_list", base::Value(std::move(ids))}});
}

} // namespace

void FeedOpsApi::registerIn(ApiRouter& router) {
    // Held by shared_ptr and captured by value in the three like handlers, so the store outlives
    // this function and they work on the same likes.
    auto likes = std::make_shared<LikeStore>();
    router.add("like/addUser", ApiRouter::Access::Session,
               [likes](ApiCall& call) { return changeLike(*likes, call, true); });
    router.add("like/removeUser", ApiRouter::Access::Session,
               [likes](ApiCall& call) { return changeLike(*likes, call, false); });
    router.add("like/getUsers", ApiRouter::Access::Session, [likes](ApiCall& call) { return likeUsers(*likes, call); });

    // Hiding a friend's feeds: the member names the friend under "uids".
    router.add("friends/banfriend", ApiRouter::Access::Session, [](ApiCall& call) {
        const auto id = call.id("uids");
        if (!id) {
            return errorReply(ApiError::MissingParameter, "缺少参数 uids");
        }
        // The hidden friend is recorded by FriendRelationsApi; nothing is kept here.
        FriendRelationsApi::hideFeeds(call, *id);
        return base::Value(base::Dictionary{{"result", base::Value(int64_t{1})}});
    });

    router.add("lbsgroup/getGroupIDsByLocation", ApiRouter::Access::Session, groupIdsByLocation);

    auto comments = std::make_shared<CommentStore>();
    for (const auto& [method, family] : commentReads()) {
        if (method == "place/getCheckinComments") {
            continue; // below
        }
        // Takes the address of the table's entry, not of the loop variable's copy. It stays valid
        // because the table is static and the binding is a reference.
        router.add(method, ApiRouter::Access::Session,
                   [comments, family = &family](ApiCall& call) { return readComments(*comments, *family, call); });
    }
    // A single check-in is fetched as its comment list with the check-in itself ("with_pci").
    router.add("place/getCheckinComments", ApiRouter::Access::Session, [comments](ApiCall& call) {
        if (call.params.value("with_pci") != "1") {
            return readComments(*comments, commentReads().at("place/getCheckinComments"), call);
        }
        const base::Value* checkin =
            FeedApi::worldObject("checkins", "id", base::text::longLongValue(call.params.value("id")));
        // Checked before the comments, so an unknown id answers 20105 instead of an empty list.
        if (!checkin) {
            return errorReply(20105, "内容不存在或已被删除");
        }
        base::Value reply = readComments(*comments, commentReads().at("place/getCheckinComments"), call);
        // With id and with_pci=1 but no uid, readComments cannot build a key and returns an error;
        // the reply is then rebuilt with count 0 and an empty reply_list so that the check-in can
        // still be attached.
        if (reply.contains("error_code")) {
            // The single fetch names the check-in alone, without its owner.
            reply = base::Value(base::Dictionary{{"count", base::Value(int64_t{0})}, {"reply_list", base::Array()}});
        }
        reply.set("pci", *checkin);
        return reply;
    });
    router.addPublishing("status/forward", ApiRouter::Access::Session,
                         [comments](ApiCall& call) { return forwardStatus(*comments, call); });
    for (const auto& [method, family] : commentWrites()) {
        // Settled once at registration and captured by value, so writeComment need not know the
        // method's name.
        const bool voice = method == "status/createVoiceComment";
        router.addPublishing(method, ApiRouter::Access::Session, [comments, family = &family, voice](ApiCall& call) {
            return writeComment(*comments, *family, call, voice);
        });
    }
}

} // namespace server
