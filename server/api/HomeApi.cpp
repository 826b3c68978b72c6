#include "server/api/HomeApi.h"

#include "server/api/AlbumPhotosApi.h"
#include "server/api/FeedApi.h"
#include "server/api/FriendRelationsApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"
#include "server/World.h"

#include "platform/base/Json.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace server {

namespace {

int64_t number(const ApiCall& call, std::string_view key, int64_t fallback) {
    const std::string text = call.params.value(key);
    return text.empty() ? fallback : std::strtoll(text.c_str(), nullptr, 10);
}

int64_t number(const PublishedPost& post, std::string_view key) {
    return std::strtoll(post.fields.value(key).c_str(), nullptr, 10);
}

// The home world: per member visitors, albums, blogs, shares and favourites.
const base::Value& homeWorld() {
    static base::NoDestructor<base::Value> world(World::builtInJson("home.json"));
    return *world;
}

// One page of a list (page from 1, page_size rows) under `key`, with the whole count.
base::Value homePage(ApiCall& call, base::ArrayView all, std::string_view key, int64_t defaultSize) {
    const int64_t page = std::max<int64_t>(1, number(call, "page", 1));
    const int64_t pageSize = std::max<int64_t>(1, number(call, "page_size", defaultSize));
    base::Array list;
    for (size_t i = static_cast<size_t>((page - 1) * pageSize);
         i < all.size() && list.size() < static_cast<size_t>(pageSize); ++i)
        list.push_back(all[i]);
    base::Value reply;
    reply.set("count", static_cast<int64_t>(all.size()));
    reply.set("has_more", static_cast<size_t>(page * pageSize) < all.size() ? 1 : 0);
    reply.set(std::string(key), std::move(list));
    return call.state.expandHosts(std::move(reply));
}

// The member of "uid" (a known member), or the error of a missing or unknown one.
std::optional<base::Value> homeMemberError(ApiCall& call, uint64_t& uid) {
    const auto id = call.id("uid");
    if (!id)
        return errorReply(ApiError::MissingParameter, "缺少参数 uid");
    if (!call.state.world().member(*id))
        return errorReply(ApiError::NotFound, "用户不存在");
    uid = *id;
    return std::nullopt;
}

base::Value homeList(ApiCall& call, std::string_view list, std::string_view key, int64_t defaultSize) {
    uint64_t uid = 0;
    if (!call.params.has("uid") && call.viewer() != 0)
        uid = call.viewer(); // the signed-in member's own
    else if (auto error = homeMemberError(call, uid))
        return std::move(*error);
    const base::Value& entries = homeWorld()[list][std::to_string(uid)];
    return homePage(call, entries.asArray(), key, defaultSize);
}

// Rewrites each entry of the reply's list.
base::Value eachEntry(base::Value reply, std::string_view key, const std::function<void(base::Value&)>& change) {
    if (!reply[key].isArray())
        return reply;
    base::Array list;
    for (base::Value entry : reply[key].asArray()) {
        change(entry);
        list.push_back(std::move(entry));
    }
    reply.set(std::string(key), std::move(list));
    return reply;
}

// A visitor as the wire names one: "user_id" and the head under "user_urls".
base::Value visitors(ApiCall& call) {
    return eachEntry(homeList(call, "visitors", "visitor_list", 50), "visitor_list", [](base::Value& visitor) {
        visitor.set("user_id", visitor["uid"]);
        // Visitor lists carry the members' small square heads.
        std::string head(visitor["head_url"].asString().value_or(""));
        if (!head.empty())
            head += "?w=50&h=50";
        visitor.set("user_urls", base::Value(base::Dictionary{{"head_url", base::Value(head)}}));
        visitor.erase("uid");
        visitor.erase("head_url");
    });
}

// An album's "title" and cover "img"; a protected album says so and never gives its password away.
base::Value albums(ApiCall& call) {
    uint64_t uid = 0;
    if (auto error = homeMemberError(call, uid))
        return std::move(*error);
    // The albums the member created here come first, the newest first.
    base::Array entries;
    const auto created = call.state.posts().posts("photos/createAlbum");
    for (auto it = created.rbegin(); it != created.rend(); ++it) {
        if (it->uid != uid || !it->reply.contains("album_id"))
            continue;
        base::Value album;
        album.set("id", it->reply["album_id"]);
        album.set("name", it->fields.value("name"));
        album.set("size", int64_t{0});
        if (it->fields.has("password")) {
            album.set("visible", int64_t{-1});
            album.set("password", it->fields.value("password"));
        } else {
            album.set("visible", base::text::longLongValue(it->fields.value("visible")));
        }
        entries.push_back(std::move(album));
    }
    // Then the phone album, once it holds what the member uploaded without naming an album.
    if (const base::Array phone = AlbumPhotosApi::publishedAlbumPhotos(call, AlbumPhotosApi::mobileAlbumId(uid));
        !phone.empty()) {
        base::Value album;
        album.set("id", AlbumPhotosApi::mobileAlbumId(uid));
        album.set("name", "手机相册");
        album.set("cover", phone.front()["img_main"]);
        album.set("album_type", int64_t{1});
        album.set("size", static_cast<int64_t>(phone.size()));
        album.set("visible", int64_t{99});
        entries.push_back(std::move(album));
    }
    const base::Value& world = homeWorld()["albums"][std::to_string(uid)];
    for (const base::Value& album : world.asArray())
        entries.push_back(album);
    if (call.params.has("aid")) {
        // One album by its id: its own dictionary, once its password is given.
        const std::string aid = call.params.value("aid");
        for (const base::Value& entry : entries) {
            if (std::to_string(entry["id"].asInt64().value_or(0)) != aid)
                continue;
            if (const auto password = entry["password"].asString()) {
                if (!call.params.has("password"))
                    return errorReply(20003, "该相册已加密，请输入密码");
                if (call.params.value("password") != *password)
                    return errorReply(20003, "密码错误");
            }
            base::Value album = entry;
            album.set("has_password", album["password"].isString() ? 1 : 0);
            album.erase("password");
            album.set("title", album["name"]);
            album.set("img", album["cover"]);
            album.set("aid", album["id"]);
            album.set("user_id", static_cast<int64_t>(uid));
            album.erase("name");
            album.erase("cover");
            return call.state.expandHosts(std::move(album));
        }
        // The feed's own albums (a feed item's photos) answer by their id too.
        if (const base::Value* child = FeedApi::worldObject("child_albums", "id", base::text::longLongValue(aid));
            child && (*child)["uid"].asInt64() == static_cast<int64_t>(uid)) {
            base::Value album = *child;
            album.set("aid", album["id"]);
            album.set("user_id", album["uid"]);
            album.set("visible", int64_t{99});
            album.set("has_password", int64_t{0});
            return call.state.expandHosts(std::move(album));
        }
        if (base::text::longLongValue(aid) == AlbumPhotosApi::mobileAlbumId(uid)) {
            // The phone album holds what the member uploaded without naming an album.
            base::Value album;
            album.set("aid", AlbumPhotosApi::mobileAlbumId(uid));
            album.set("title", "手机相册");
            album.set("album_type", int64_t{1});
            album.set("size", static_cast<int64_t>(AlbumPhotosApi::publishedAlbumPhotos(call, AlbumPhotosApi::mobileAlbumId(uid)).size()));
            album.set("user_id", static_cast<int64_t>(uid));
            album.set("visible", int64_t{99});
            album.set("has_password", int64_t{0});
            return album;
        }
        return errorReply(20105, "相册不存在或已被删除");
    }
    return eachEntry(homePage(call, entries, "album_list", 6), "album_list", [](base::Value& album) {
        album.set("has_password", album["password"].isString() ? 1 : 0);
        album.erase("password");
        album.set("title", album["name"]);
        album.set("img", album["cover"]);
        album.erase("name");
        album.erase("cover");
    });
}

base::Value blogs(ApiCall& call) {
    return homeList(call, "blogs", "blog_list", 10);
}

// "type" 1: the member's favourites, else the shares.
base::Value shares(ApiCall& call) {
    return homeList(call, call.params.value("type") == "1" ? "favourites" : "shares", "item_list", 10);
}

// A delete of the caller's own entry names it under `key`.
ApiRouter::Handler homeDelete(std::string key) {
    return [key](ApiCall& call) -> base::Value {
        if (call.params.value(key).empty())
            return errorReply(ApiError::MissingParameter, "缺少参数 " + key);
        return base::Value(base::Dictionary{{"result", base::Value(int64_t{1})}});
    };
}

base::Value statuses(ApiCall& call) {
    const uint64_t uid = call.id("uid").value_or(call.id("userId").value_or(call.viewer()));
    const World& world = call.state.world();
    if (!world.member(uid))
        return errorReply(ApiError::NotFound, "用户不存在");
    base::Array all;
    // The statuses the member published here, newest first; a photo publish is a photo feed, not a status.
    const auto posted = call.state.posts().posts("status/set");
    int64_t postedId = 0;
    for (auto it = posted.rbegin(); it != posted.rend(); ++it) {
        if (it->uid != uid)
            continue;
        base::Value entry;
        entry.set("id", it->reply["id"].isNull() ? static_cast<int64_t>(posted.size()) - postedId : it->reply["id"]);
        ++postedId;
        entry.set("uid", static_cast<int64_t>(uid));
        // call_id is the client's time in seconds; the list's times are milliseconds.
        if (const double sentAt = std::strtod(it->fields.value("call_id").c_str(), nullptr); sentAt > 0)
            entry.set("time", static_cast<int64_t>(sentAt * 1000));
        entry.set("content", it->fields.value("status"));
        entry.set("comment_count", int64_t{0});
        all.push_back(std::move(entry));
    }
    std::vector<std::string> removed;
    for (const PublishedPost& post : call.state.posts().posts("status/remove"))
        removed.push_back(post.fields.value("status_id"));
    std::vector<const base::Value*> own;
    for (const auto& [id, status] : world.statuses())
        if (status["uid"].asInt64() == static_cast<int64_t>(uid) &&
            std::find(removed.begin(), removed.end(), std::to_string(status["id"].asInt64().value_or(0))) ==
                removed.end())
            own.push_back(&status);
    std::sort(own.begin(), own.end(), [](const base::Value* a, const base::Value* b) {
        return (*a)["time"].asInt64().value_or(0) > (*b)["time"].asInt64().value_or(0);
    });
    for (const base::Value* status : own)
        all.push_back(*status);

    const int64_t page = std::max<int64_t>(1, number(call, "page", 1));
    const int64_t pageSize = std::max<int64_t>(1, number(call, "page_size", 20));
    base::Array list;
    for (size_t i = static_cast<size_t>((page - 1) * pageSize);
         i < all.size() && list.size() < static_cast<size_t>(pageSize); ++i)
        list.push_back(all[i]);
    base::Value reply;
    reply.set("count", static_cast<int64_t>(all.size()));
    reply.set("status_list", std::move(list));
    return reply;
}

// The member's cover with its crop and effect: the latest "photos/editCover" of the member, else the world's. A
// member without a cover of their own gets the network's default picture with photo id 0, as the network does.
base::Value cover(ApiCall& call) {
    const auto uid = call.id("uid");
    if (!uid)
        return errorReply(ApiError::MissingParameter, "缺少参数 uid");
    const base::Value* member = call.state.world().member(*uid);
    const base::Value& photo = member ? (*member)["cover_photo"] : base::Value::null();
    constexpr std::string_view kDefaultCover = "{img}/photo/cover_default.jpg";
    base::Value reply;
    reply.set("img_xlarge", photo["img_origin"].asString().value_or(kDefaultCover));
    reply.set("img_large", photo["img_large"].asString().value_or(kDefaultCover));
    reply.set("photo_id", photo["photo_id"].asInt64().value_or(0));
    reply.set("x_scale", 0.046875);
    reply.set("y_scale", 0.5);
    reply.set("width_scale", 1.0);
    reply.set("height_scale", 1.0);
    reply.set("thumb_width", int64_t{70});
    reply.set("special", photo["special"].asInt64().value_or(0));
    // The owner's own uploads and crops since, in the order they came.
    for (const auto& post : call.state.posts().posts()) {
        if (post.uid != *uid || (post.method != "photos/uploadCover" && post.method != "photos/editCover"))
            continue;
        if (post.method == "photos/uploadCover") {
            const std::string url(post.reply["cover_url"].asString().value_or(""));
            reply.set("img_xlarge", url);
            reply.set("img_large", url);
            reply.set("photo_id", post.reply["pid"].asInt64().value_or(0));
        }
        for (const char* key : {"x_scale", "y_scale", "width_scale", "height_scale"})
            if (const auto value = post.fields.get(key))
                reply.set(key, std::strtod(value->c_str(), nullptr));
        if (post.fields.get("special"))
            reply.set("special", number(post, "special"));
    }
    return call.state.expandHosts(std::move(reply));
}

base::Value editCover(ApiCall& call) {
    if (call.params.value("pid").empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 pid");
    return base::Value(base::Dictionary{{"result", base::Value(int64_t{1})}});
}

// The results a test asked the stand-in to answer; 1 (done) again for the next test.
std::atomic<int>& relationResult() {
    static base::NoDestructor<std::atomic<int>> result{1};
    static const base::ResetRegistry::Registration reset("HomeApi relation result", [] { result->store(1); });
    return *result;
}

std::atomic<int>& updateInfoResult() {
    static base::NoDestructor<std::atomic<int>> result{1};
    static const base::ResetRegistry::Registration reset("HomeApi update info result", [] { result->store(1); });
    return *result;
}

// The parts of a profile update: the bit of "type", its parameter, and how a saved value enters the profile.
struct ProfilePart {
    int64_t bit;
    const char* parameter;
    void (*apply)(base::Value& member, const base::Value& value);
};

// A saved school list under the profile's own keys: the save names the kinds differently.
void applySchools(base::Value& member, const base::Value& sent, const char* sentList, const char* sentId,
                  const char* sentName, const char* list, const char* id, const char* name, const char* year) {
    base::Array schools;
    for (const base::Value& school : sent[sentList].asArray()) {
        base::Value entry;
        entry.set(id, school[sentId].asInt64().value_or(0));
        entry.set(name, school[sentName]);
        entry.set(year, school["enroll_year"].asInt64().value_or(0));
        if (school["department"].isString())
            entry.set("department", school["department"]);
        schools.push_back(std::move(entry));
    }
    member.set(list, std::move(schools));
}

const ProfilePart kProfileParts[] = {
    // The universities of the profile's form, or a new student's university and department.
    {1, "save_university_info",
     [](base::Value& member, const base::Value& sent) {
         applySchools(member, sent, "university_list", "university_id", "university_name", "university_list",
                      "university_id", "university_name", "enroll_year");
     }},
    // The work list sent replaces the member's.
    {2, "save_workplace_info",
     [](base::Value& member, const base::Value& sent) { member.set("workplace_list", sent["workplace_list"]); }},
    {128, "save_technical_school",
     [](base::Value& member, const base::Value& sent) {
         applySchools(member, sent, "technical_school_list", "technical_school_id", "technical_school_name",
                      "college_list", "college_id", "college_name", "enroll_year");
     }},
    {256, "save_high_school_info",
     [](base::Value& member, const base::Value& sent) {
         applySchools(member, sent, "high_school_list", "high_school_id", "high_school_name", "highschool_list",
                      "hight_school_id", "hight_school_name", "enroll_year");
     }},
    {512, "save_juniormiddle_school",
     [](base::Value& member, const base::Value& sent) {
         applySchools(member, sent, "juniormiddle_school_list", "juniormiddle_school_id", "juniormiddle_school_name",
                      "junior_high_school_list", "juniorhigh_school_id", "juniorhigh_school_name",
                      "juniorhigh_school_year");
     }},
    {1024, "save_elementary_school",
     [](base::Value& member, const base::Value& sent) {
         applySchools(member, sent, "elementary_school_list", "elementary_school_id", "elementary_school_name",
                      "elementary_school_list", "elementary_school_id", "elementary_school_name",
                      "elementary_school_year");
     }},
    // The details sent replace the member's; an empty text takes one away.
    {4, "save_contactinfo",
     [](base::Value& member, const base::Value& sent) {
         base::Value contact = member["contact"].isDictionary() ? member["contact"] : base::Value(base::Dictionary{});
         for (const auto& [key, value] : sent.asDictionary()) {
             if (value.asString().value_or("").empty())
                 contact.erase(key);
             else
                 contact.set(key, value);
         }
         member.set("contact", std::move(contact));
     }},
    {8, "update_birthday",
     [](base::Value& member, const base::Value& birth) {
         base::Value date;
         for (const char* key : {"year", "month", "day"})
             date.set(key, birth[key].asInt64().value_or(0));
         member.set("birth", std::move(date));
     }},
    // 0 male, 1 female; the world writes 1 for male and 0 for female.
    {16, "update_gender",
     [](base::Value& member, const base::Value& gender) {
         member.set("gender", gender.asInt64().value_or(0) == 0 ? 1 : 0);
     }},
    {32, "update_home_city",
     [](base::Value& member, const base::Value& home) {
         member.set("hometown",
                    base::Value(base::Dictionary{
                        {"province", home["province"]}, {"city", home["city"]}, {"city_code", home["cityCode"]}}));
     }},
    {64, "update_personal_info",
     [](base::Value& member, const base::Value& info) { member.set("personal_info", info); }},
    // The school a member names before creating a group: it leads the university list.
    {4096, "update_school_general",
     [](base::Value& member, const base::Value& school) {
         base::Array schools;
         base::Value first;
         first.set("university_id", school["school_id"].asInt64().value_or(0));
         first.set("university_name", school["school_name"]);
         schools.push_back(std::move(first));
         for (const base::Value& other : member["university_list"].asArray()) {
             if (other["university_id"].asInt64() != school["school_id"].asInt64())
                 schools.push_back(other);
         }
         member.set("university_list", std::move(schools));
     }},
    {2048, "update_region",
     [](base::Value& member, const base::Value& region) {
         member.set("region", base::Value(base::Dictionary{{"province_name", region["province"]},
                                                           {"city_name", region["city"]},
                                                           {"city_id", region["region_id"]}}));
     }},
};

// The value of a part's parameter: the gender is a plain number, every other part a JSON text of an object.
std::optional<base::Value> profilePartValue(const ProfilePart& part, std::string_view text) {
    if (part.bit == 16) {
        if (text != "0" && text != "1")
            return std::nullopt;
        return base::Value(int64_t{text == "1" ? 1 : 0});
    }
    constexpr size_t kMaxPartText = 16 * 1024;
    if (text.size() > kMaxPartText)
        return std::nullopt;
    auto read = base::Json::read(text);
    if (!read || !read->isDictionary())
        return std::nullopt;
    return std::move(*read);
}

// "type" names the changed parts by their bits; each named part must come with its parameter.
base::Value updateInfo(ApiCall& call) {
    const std::string type = call.params.value("type");
    if (type.empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 type");
    const int64_t bits = std::strtoll(type.c_str(), nullptr, 10);
    for (const ProfilePart& part : kProfileParts) {
        if (!(bits & part.bit))
            continue;
        if (call.params.value(part.parameter).empty())
            return errorReply(ApiError::MissingParameter, std::string("缺少参数 ") + part.parameter);
        if (!profilePartValue(part, call.params.value(part.parameter)))
            return errorReply(ApiError::MissingParameter, std::string("参数错误 ") + part.parameter);
    }
    return base::Value(base::Dictionary{{"result", base::Value(int64_t{updateInfoResult().load()})}});
}

// The member as the world has it, with the member's saved profile updates on top, oldest first.
base::Value updatedMember(const ApiCall& call, uint64_t uid) {
    base::Value member = *call.state.world().member(uid);
    for (const PublishedPost& post : call.state.posts().posts("user/updateInfo")) {
        if (post.uid != uid || post.reply["result"].asInt64() != 1)
            continue;
        const int64_t bits = number(post, "type");
        for (const ProfilePart& part : kProfileParts)
            if (bits & part.bit)
                if (const auto value = profilePartValue(part, post.fields.value(part.parameter)))
                    part.apply(member, *value);
    }
    return member;
}

// A relation change names its member under "uid" (a number) or "uids" (decimal texts).
base::Value relation(ApiCall& call) {
    if (call.params.value("uid").empty() && call.params.value("uids").empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 uid");
    if (relationResult().load() == 1 &&
        (call.method == "friends/addFocusFriend" || call.method == "friends/delFocusFriend"))
        if (auto refused = FriendRelationsApi::changeFocus(call))
            return std::move(*refused);
    return base::Value(base::Dictionary{{"result", base::Value(int64_t{relationResult().load()})}});
}

// A member's whole profile (every part the "type" bits ask for is served): name, id, gender as the profile
// words it, birthday, hometown, present location, the five kinds of school, work places, contact ways,
// interests and the badge. The QR card reads the school and work lists and the head picture of the same reply.
base::Value privateInfo(ApiCall& call) {
    uint64_t uid = 0;
    if (auto error = homeMemberError(call, uid))
        return std::move(*error);
    const base::Value member = updatedMember(call, uid);
    base::Value reply;
    reply.set("user_id", static_cast<int64_t>(uid));
    reply.set("uid", static_cast<int64_t>(uid));
    reply.set("user_name", member["user_name"]);
    reply.set("head_url", member["head_url"]);
    if (const auto gender = member["gender"].asInt64())
        reply.set("gender", *gender == 1 ? "男生" : "女生");
    if (member["birth"].isDictionary())
        reply.set("birth", member["birth"]);
    if (member["hometown"].isDictionary())
        reply.set("hometown_info", member["hometown"]);
    if (member["region"].isDictionary())
        reply.set("region_info", member["region"]);
    for (const char* key : {"workplace_list", "university_list", "highschool_list", "college_list",
                            "junior_high_school_list", "elementary_school_list"})
        reply.set(key, member[key].isArray() ? member[key] : base::Value(base::Array{}));
    for (const char* key : {"contact", "personal_info"})
        reply.set(key, member[key].isDictionary() ? member[key] : base::Value(base::Dictionary{}));
    if (member["vip_icon_url"].isString())
        reply.set("vip_icon_url", member["vip_icon_url"]);
    return call.state.expandHosts(std::move(reply));
}

} // namespace

void HomeApi::setRelationResult(int result) {
    relationResult() = result;
}

void HomeApi::setUpdateInfoResult(int result) {
    updateInfoResult() = result;
}

void HomeApi::registerIn(ApiRouter& router) {
    router.add("status/gets", ApiRouter::Access::Session, statuses);
    router.add("user/getVisitors", ApiRouter::Access::Session, visitors);
    router.add("photos/getAlbums", ApiRouter::Access::Session, albums);
    router.add("photos/getNewUploaded", ApiRouter::Access::Session, AlbumPhotosApi::newestPhotos);
    router.add("blog/gets", ApiRouter::Access::Session, blogs);
    router.add("share/gets", ApiRouter::Access::Session, shares);
    router.addPublishing("status/remove", ApiRouter::Access::Session, homeDelete("status_id"));
    router.addPublishing("share/delete", ApiRouter::Access::Session, homeDelete("id"));
    router.add("photos/getCover", ApiRouter::Access::Session, cover);
    router.add("user/getInfoForPrivate", ApiRouter::Access::Session, privateInfo);
    router.addPublishing("user/updateInfo", ApiRouter::Access::Session, updateInfo);
    router.addPublishing("photos/editCover", ApiRouter::Access::Session, editCover);
    for (const char* method : {"friends/removeFriend", "friends/addFocusFriend", "friends/delFocusFriend",
                               "friends/addToBlocklist", "friends/delFromBlocklist", "place/moveToBlacklist"})
        router.add(method, ApiRouter::Access::Session, relation);
}

} // namespace server
