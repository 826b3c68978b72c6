#include "server/api/NoticeApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"
#include "server/api/AlbumPhotosApi.h"
#include "server/api/FeedApi.h"

#include "platform/base/Date.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>

namespace server {

namespace {

// The notices tests added, by member.
struct AddedNotices {
    std::mutex mutex;
    std::map<uint64_t, base::Array> byMember;
};

AddedNotices& added() {
    static base::NoDestructor<AddedNotices> notices;
    static const base::ResetRegistry::Registration reset("NoticeApi", [] {
        std::lock_guard lock(notices->mutex);
        notices->byMember.clear();
    });
    return *notices;
}

// Notices are dated from here on, a minute apart (milliseconds).
constexpr int64_t kFirstNoticeTime = 1765000000000;

int64_t noticeIdOf(const base::Value& entry) {
    const base::Value& id = entry["id"];
    if (id.isArray()) {
        int64_t newest = 0;
        for (const base::Value& one : id.asArray()) {
            newest = std::max(newest, one.asInt64().value_or(0));
        }
        return newest;
    }
    if (const auto text = id.asString()) {
        return base::text::longLongValue(*text);
    }
    return id.asInt64().value_or(0);
}

int64_t timeOf(const base::Value& entry) {
    if (const auto text = entry["time"].asString()) {
        return base::text::longLongValue(*text);
    }
    return entry["time"].asInt64().value_or(0);
}

std::string nameOf(const ServerState& state, uint64_t uid) {
    const base::Value* member = state.world().member(uid);
    return member ? std::string((*member)["user_name"].asString().value_or("")) : std::string();
}

base::Value headOf(const ServerState& state, uint64_t uid) {
    const base::Value* member = state.world().member(uid);
    return member ? state.expandHosts((*member)["head_url"]) : base::Value("");
}

// The ids of notices the member removed, and the sources of the removed ones.
struct Removed {
    std::set<int64_t> ids;
    std::set<std::string> sources;
};

Removed removedBy(const ServerState& state, uint64_t member) {
    Removed removed;
    for (const ReceivedRequest& request : const_cast<ServerState&>(state).log().forMethod("news/removeNewsById")) {
        if (request.uid != member || request.errorCode != 0 || request.fault) {
            continue;
        }
        for (const std::string& id : base::text::split(request.params.value("news_id"), ",")) {
            removed.ids.insert(base::text::longLongValue(id));
        }
    }
    for (const ReceivedRequest& request :
         const_cast<ServerState&>(state).log().forMethod("news/removeNewsBySourceId")) {
        if (request.uid == member && request.errorCode == 0 && !request.fault) {
            removed.sources.insert(request.params.value("source_id"));
        }
    }
    return removed;
}

std::string sourceText(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    return value.isNumber() ? std::to_string(value.asInt64().value_or(0)) : std::string();
}

base::Value newsList(ApiCall& call) {
    std::set<int64_t> subTypes;
    for (const std::string& code : base::text::split(call.params.value("sub_types"), ",")) {
        subTypes.insert(base::text::longLongValue(code));
    }
    const int64_t startId = base::text::longLongValue(call.params.value("start_nid"));
    const int64_t startTime = base::text::longLongValue(call.params.value("start_time"));
    int64_t pageSize = base::text::longLongValue(call.params.value("page_size"));
    if (pageSize <= 0) {
        pageSize = 100;
    }
    base::Array all = NoticeApi::worldNotices(call.state, call.viewer());
    {
        auto& notices = added();
        std::lock_guard lock(notices.mutex);
        const base::Array& mine = notices.byMember[call.viewer()];
        all.insert(all.end(), mine.begin(), mine.end());
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const base::Value& a, const base::Value& b) { return timeOf(a) > timeOf(b); });
    const Removed removed = removedBy(call.state, call.viewer());
    base::Array list;
    for (const base::Value& entry : all) {
        const int64_t type = entry["type"].asInt64().value_or(base::text::longLongValue(sourceText(entry["type"])));
        // Like codes are asked for as their parent 635.
        const bool like = type >= 300000 && type <= 499999;
        if (!subTypes.empty() && !subTypes.contains(like ? 635 : type)) {
            continue;
        }
        if (noticeIdOf(entry) <= startId || timeOf(entry) <= startTime) {
            continue;
        }
        if (removed.ids.contains(noticeIdOf(entry)) || removed.sources.contains(sourceText(entry["source_id"]))) {
            continue;
        }
        list.push_back(call.state.expandHosts(entry));
        if (static_cast<int64_t>(list.size()) == pageSize) {
            break;
        }
    }
    base::Value reply;
    reply.set("count", static_cast<int64_t>(list.size()));
    reply.set("news_list", base::Value(std::move(list)));
    return reply;
}

base::Value birthdays(ApiCall& call) {
    const auto friends = call.state.world().friendsOf(call.viewer());
    base::Array list;
    const base::Date today = base::Date::now();
    for (size_t i = 0; i < friends.size() && i < 2; ++i) {
        const auto day = today.addingTimeInterval(i == 0 ? 0 : 3 * 86400.0).components();
        list.push_back(base::Value(base::Dictionary{
            {"user_id", base::Value(static_cast<int64_t>(friends[i]))},
            {"user_name", base::Value(nameOf(call.state, friends[i]))},
            {"head_url", headOf(call.state, friends[i])},
            {"birthday", base::Value(std::to_string(day.month) + "月" + std::to_string(day.day) + "日")},
        }));
    }
    base::Value reply;
    reply.set("birthday_list", base::Value(std::move(list)));
    return reply;
}

base::Value accepted(ApiCall&) {
    base::Value reply;
    reply.set("result", int64_t{1});
    return reply;
}

base::Value removeById(ApiCall& call) {
    if (call.params.value("news_id").empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数 news_id");
    }
    return accepted(call);
}

base::Value removeBySource(ApiCall& call) {
    if (call.params.value("source_id").empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数 source_id");
    }
    return accepted(call);
}

// People the member may know: more than a page of them, so that the list pages.
constexpr int kMayKnowCount = 30;

base::Value mayKnows(ApiCall& call) {
    int64_t page = base::text::longLongValue(call.params.value("page"));
    int64_t pageSize = base::text::longLongValue(call.params.value("page_size"));
    page = std::max<int64_t>(page, 1);
    pageSize = pageSize > 0 ? std::min<int64_t>(pageSize, 100) : 25;
    static constexpr const char* kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
    static constexpr const char* kGivenNames[] = {"晓东", "雨桐", "子涵", "浩然", "欣怡", "俊杰"};
    base::Array list;
    for (int64_t i = (page - 1) * pageSize; i < page * pageSize && i < kMayKnowCount; ++i) {
        const int64_t uid = 200000100 + i;
        list.push_back(base::Value(base::Dictionary{
            {"user_id", base::Value(uid)},
            {"user_name", base::Value(std::string(kSurnames[i % 10]) + kGivenNames[i % 6])},
            {"main_url", call.state.expandHosts(base::Value("{img}/head/default_main.jpg"))},
            {"explanation", base::Value(std::to_string(i % 7 + 1) + "个共同好友")},
            {"type", base::Value(i % 3 + 1)},
        }));
    }
    base::Value reply;
    reply.set("has_more", base::Value(page * pageSize < kMayKnowCount));
    reply.set("rec_list", base::Value(std::move(list)));
    return reply;
}

} // namespace

void NoticeApi::addNotice(uint64_t member, base::Value entry) {
    auto& notices = added();
    std::lock_guard lock(notices.mutex);
    notices.byMember[member].push_back(std::move(entry));
}

namespace {

// A comment of the world's seeded comment lists.
struct SeededComment {
    std::string object; // "status|<id>|<owner>", "photos|pid<id>|<owner>" ...
    uint64_t from = 0;
    std::string content;
};

std::vector<SeededComment> seededComments() {
    std::vector<SeededComment> comments;
    for (const base::Value& entry : World::builtInJson("feed_comments.json")["objects"].asArray()) {
        const std::string object(entry["object"].asString().value_or(""));
        for (const base::Value& comment : entry["comments"].asArray()) {
            comments.push_back({object, static_cast<uint64_t>(comment["user_id"].asInt64().value_or(0)),
                                std::string(comment["content"].asString().value_or(""))});
        }
    }
    return comments;
}

// The newest comment a friend of the member left on the object; nothing when none did.
std::optional<SeededComment> friendsComment(const std::vector<SeededComment>& comments, const std::string& object,
                                            const std::vector<uint64_t>& friends) {
    std::optional<SeededComment> newest;
    for (const SeededComment& comment : comments) {
        if (comment.object == object && std::ranges::find(friends, comment.from) != friends.end()) {
            newest = comment;
        }
    }
    return newest;
}

// The member's first photo: one of the feed world, else the first of an open album of the home.
std::optional<int64_t> firstPhotoOf(uint64_t member) {
    for (const base::Value& photo : FeedApi::feedWorld()["objects"]["photos"].asArray()) {
        if (photo["user_id"].asInt64() == static_cast<int64_t>(member)) {
            return photo["id"].asInt64();
        }
    }
    const base::Value album = AlbumPhotosApi::firstOpenAlbum(member);
    if (!album.isDictionary()) {
        return std::nullopt;
    }
    return AlbumPhotosApi::drawnPhotoId(album["id"].asInt64().value_or(0), 0);
}

// The member's first album: a child album of the feed world, else an open album of the home; id and name.
std::optional<std::pair<int64_t, std::string>> firstAlbumOf(uint64_t member) {
    for (const base::Value& album : FeedApi::feedWorld()["objects"]["child_albums"].asArray()) {
        if (album["uid"].asInt64() == static_cast<int64_t>(member)) {
            return std::pair{album["id"].asInt64().value_or(0), std::string(album["title"].asString().value_or(""))};
        }
    }
    const base::Value album = AlbumPhotosApi::firstOpenAlbum(member);
    if (!album.isDictionary()) {
        return std::nullopt;
    }
    return std::pair{album["id"].asInt64().value_or(0), std::string(album["name"].asString().value_or(""))};
}

// The member's first blog, of the feed world or the home: id and title.
std::optional<std::pair<int64_t, std::string>> firstBlogOf(uint64_t member) {
    for (const base::Value& blog : FeedApi::feedWorld()["objects"]["blogs"].asArray()) {
        if (blog["user_id"].asInt64() == static_cast<int64_t>(member)) {
            return std::pair{blog["id"].asInt64().value_or(0), std::string(blog["title"].asString().value_or(""))};
        }
    }
    for (const base::Value& blog : World::builtInJson("home.json")["blogs"][std::to_string(member)].asArray()) {
        return std::pair{blog["id"].asInt64().value_or(0), std::string(blog["title"].asString().value_or(""))};
    }
    return std::nullopt;
}

// The member's first share of a blog: id and title.
std::optional<std::pair<int64_t, std::string>> firstSharedBlogOf(const World& world, uint64_t member) {
    for (const auto& [id, share] : world.shares()) {
        const int64_t type = share["type"].asInt64().value_or(0);
        if (share["uid"].asInt64() == static_cast<int64_t>(member) && (type == 1 || type == 20)) {
            return std::pair{static_cast<int64_t>(id), std::string(share["title"].asString().value_or(""))};
        }
    }
    return std::nullopt;
}

} // namespace

base::Array NoticeApi::worldNotices(const ServerState& state, uint64_t member) {
    const World& world = state.world();
    std::vector<uint64_t> friends = world.friendsOf(member);
    if (friends.empty()) {
        return {};
    }
    base::Array notices;
    int64_t next = 1;
    // One notice of a sender; ids and times grow in the order written, so the last is the newest.
    auto add = [&](int64_t type, uint64_t from, base::Dictionary fields) {
        const int64_t id = 100000 + next;
        fields.set("id", base::Value(id));
        fields.set("type", base::Value(type));
        fields.set("time", base::Value(kFirstNoticeTime + next * 60000));
        fields.set("user_id", base::Value(static_cast<int64_t>(from)));
        if (!fields.contains("user_name")) {
            fields.set("user_name", base::Value(nameOf(state, from)));
            fields.set("head_url", headOf(state, from));
        }
        if (!fields.contains("source_id")) {
            fields.set("source_id", base::Value(900000 + next));
        }
        if (!fields.contains("owner_id")) {
            fields.set("owner_id", base::Value(static_cast<int64_t>(member)));
        }
        ++next;
        notices.push_back(base::Value(std::move(fields)));
    };
    const uint64_t first = friends[0];
    const uint64_t second = friends.size() > 1 ? friends[1] : first;
    // Every notice names what exists here: the member's own status, photo, blog, album and shared blog, and the
    // friend's comment on it that the notice reports, so that opening one shows the comment.
    const std::vector<SeededComment> comments = seededComments();
    const auto commented = [&](int64_t type, std::string_view family, std::string_view idPrefix, int64_t id,
                               std::string prefix, base::Dictionary fields = {}) {
        const std::string object =
            std::string(family) + "|" + std::string(idPrefix) + std::to_string(id) + "|" + std::to_string(member);
        const auto comment = friendsComment(comments, object, friends);
        if (!comment) {
            return;
        }
        fields.set("prefix", base::Value(std::move(prefix)));
        fields.set("title", base::Value(comment->content));
        fields.set("source_id", base::Value(id));
        add(type, comment->from, std::move(fields));
    };
    for (const auto& [id, status] : world.statuses()) {
        if (status["uid"].asInt64() == static_cast<int64_t>(member)) {
            commented(16, "status", "", static_cast<int64_t>(id), "回复了你的状态",
                      {{"owner_name", base::Value(nameOf(state, member))}});
            break;
        }
    }
    const auto photo = firstPhotoOf(member);
    if (photo) {
        commented(18, "photos", "pid", *photo, "评论了你的照片");
    }
    if (const auto blog = firstBlogOf(member)) {
        commented(17, "blog", "", blog->first, "评论了你的日志", {{"sufix", base::Value("《" + blog->second + "》")}});
    }
    if (const auto album = firstAlbumOf(member)) {
        add(300001, second,
            {{"prefix", base::Value("赞了你的相册")},
             {"title", base::Value(album->second)},
             {"source_id", base::Value(album->first)}});
    }
    const auto sharedBlog = firstSharedBlogOf(world, member);
    if (sharedBlog) {
        add(400001, first,
            {{"prefix", base::Value("赞了你分享的日志")},
             {"title", base::Value(sharedBlog->second)},
             {"source_id", base::Value(sharedBlog->first)}});
    }
    // A friend mentioned the member in a comment on a photo of someone else's.
    const std::string mention = "@" + nameOf(state, member) + "(" + std::to_string(member) + ")";
    for (const SeededComment& comment : comments) {
        const auto parts = base::text::split(comment.object, "|");
        if (parts.size() != 3 || parts[0] != "photos" || !parts[1].starts_with("pid") ||
            comment.content.find(mention) == std::string::npos ||
            std::ranges::find(friends, comment.from) == friends.end()) {
            continue;
        }
        // The notice names the member as people read it, without the id the comment carries.
        std::string title = comment.content;
        title.replace(title.find(mention), mention.size(), "@" + nameOf(state, member));
        add(170, comment.from,
            {{"prefix", base::Value("在照片中提到了你")},
             {"title", base::Value(title)},
             {"source_id", base::Value(base::text::longLongValue(parts[1].substr(3)))},
             {"owner_id", base::Value(base::text::longLongValue(parts[2]))}});
        break;
    }
    if (sharedBlog) {
        commented(100001, "share", "", sharedBlog->first, "评论了你分享的日志");
    }
    // The notices with a page: the member's photo on the front page, and two of the network's own.
    if (photo) {
        add(543, first,
            {{"prefix", base::Value("凯沃小助手")},
             {"title", base::Value("你的照片被推荐到首页")},
             {"photo_id", base::Value(*photo)},
             {"url_3g", base::Value("{site}/tips/543")}});
    }
    add(651, second,
        {{"prefix", base::Value("凯沃小助手")},
         {"title", base::Value("新学期活动开始报名啦")},
         {"url_3g", base::Value("{site}/tips/651")}});
    add(657, first,
        {{"prefix", base::Value("凯沃小助手")},
         {"title", base::Value("你有一份新的校园周报")},
         {"url_3g", base::Value("{site}/tips/657")}});
    // Requests of people who are not the member's friends: one of the world, the others from outside it. The
    // client does not ask for 36 (a request it hears of by push), so that one is never listed.
    const std::string defaultHead = state.expandHosts(std::string_view("{img}/head/default_head.jpg"));
    auto outsider = [&](std::string name, std::string prefix) {
        return base::Dictionary{{"user_name", base::Value(std::move(name))},
                                {"head_url", base::Value(defaultHead)},
                                {"prefix", base::Value(std::move(prefix))}};
    };
    add(256, 200000005, {{"prefix", base::Value("请求加你为好友")}, {"content", base::Value("我们是同学")}});
    add(256, 200000021, outsider("刘洋", "请求加你为好友"));
    add(581, 200000022, outsider("周婷", "通讯录好友请求加你为好友"));
    add(36, 200000023, outsider("孙丽", "请求加你为好友"));
    // Location-group notices carry their message id in an array.
    for (int64_t type : {661, 663}) {
        add(type, first,
            {{"title", base::Value(type == 661 ? "你已加入群「五道口美食」" : "群「五道口美食」有新成员")}});
        notices.back().set("id", base::Value(base::Array{base::Value(100000 + next - 1)}));
    }
    std::reverse(notices.begin(), notices.end());
    return notices;
}

void NoticeApi::registerIn(ApiRouter& router) {
    router.add("news/newsList", ApiRouter::Access::Session, newsList);
    router.add("news/getFriendsBirthdayList", ApiRouter::Access::Session, birthdays);
    router.add("news/readNewsBySourceId", ApiRouter::Access::Session, accepted);
    router.add("news/removeNewsById", ApiRouter::Access::Session, removeById);
    router.add("news/removeNewsBySourceId", ApiRouter::Access::Session, removeBySource);
    router.add("news/getMayKnows", ApiRouter::Access::Session, mayKnows);
}

} // namespace server
