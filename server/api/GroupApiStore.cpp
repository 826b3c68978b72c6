/*
 * Supplies the groups and places the server starts with, and the helpers that read call parameters
 * and shape group replies. groupApiWorld builds a fresh list on each call, while the place table
 * is static and shared. A group's reply is put together by groupApiEntry, which takes the viewer's
 * standing from the member list, the managers from groupApiMemberEntry, the picture from
 * groupApiHeadPath and the position from groupApiPlace; groupApiList then wraps such entries with
 * their count. Head paths carry an {img} host mark until expandHosts replaces it.
 */
#include "server/api/GroupApiStore.h"

#include "server/ServerState.h"
#include "server/World.h"

#include "platform/base/Date.h"

#include <cmath>
#include <cstdlib>

namespace server::group_api {

namespace {

// The 57 further members of the big group: both genders, names over the pinyin initials and digits.
std::vector<GroupApiMember> groupApiCrowd() {
    // These 57 names and the three members written out in group 7006 make the 60 it states as its
    // count, so adding or dropping a name means changing that number too.
    static const char* const names[] = {
        "安然", "白雪", "蔡明", "陈晨",   "邓超", "丁一", "范冰", "方圆",    "高飞",   "郭靖", "韩梅", "何欢",
        "胡杨", "黄蓉", "江河", "金鑫",   "孔明", "雷雨", "李白", "梁山",    "林黛",   "刘备", "陆游", "马云",
        "毛毛", "孟浩", "牛顿", "欧阳锋", "潘安", "彭湃", "钱多", "秦琼",    "任我行", "邵兵", "沈括", "宋江",
        "孙权", "唐僧", "田甜", "汪峰",   "王维", "魏征", "吴用", "夏雨",    "萧峰",   "谢安", "徐凤", "许仙",
        "严肃", "杨过", "叶问", "于谦",   "袁枚", "张飞", "赵云", "007特工", "2号同学"};
    std::vector<GroupApiMember> crowd;
    uint64_t uid = 210000001;
    for (const char* name : names) {
        // Gender alternates with the id: 210000001 is odd and gets 2, 210000002 gets 1. The final
        // 3 is the identity of an ordinary member.
        crowd.push_back({uid, name, static_cast<int>(uid % 2) + 1, 3});
        ++uid;
    }
    return crowd;
}

} // namespace

// createGroup accepts more places than these four. A group at one of the others finds no match in
// groupApiPlace, and its entry goes out without a position.
const std::vector<GroupApiPlace>& groupApiPlaces() {
    static const std::vector<GroupApiPlace> places{
        {100, "北京大学", 39.9928, 116.3055},
        {101, "五道口", 39.9925, 116.3376},
        {102, "清华大学", 40.0003, 116.3264},
        {103, "中关村", 39.9834, 116.3164},
    };
    return places;
}

// Groups are filled by position. The stated member count is separate from the member list: 7001
// says 41 but lists two people, and replies show the stated number.
std::vector<GroupApiGroup> groupApiWorld() {
    std::vector<GroupApiGroup> groups{
        {7001,
         "北大校友群",
         100,
         41,
         50,
         "1|0",
         "每周五校友聚会",
         "北大的同学们",
         {{200000001, "王小明", 1, 1}, {200000002, "李娜", 2, 3}},
         1},
        {7002,
         "五道口美食群",
         101,
         23,
         100,
         "0|1",
         "",
         "吃遍五道口",
         {{200000001, "王小明", 1, 1}},
         0,
         1,
         1,
         // A young group still wears the service's default head, which its chat asks the owner to change.
         "{img}/lbsgroup/default_head.png"},
        {7003,
         "清华跑步群",
         102,
         12,
         100,
         "0|0",
         "清晨六点操场见",
         "一起跑步",
         {{200000003, "张伟", 1, 1}, {200000001, "王小明", 1, 2}},
         1},
        {7004,
         "中关村创业群",
         103,
         88,
         100,
         "",
         "",
         "创业交流",
         {{200000003, "张伟", 1, 1}, {200000002, "李娜", 2, 3}},
         0},
        {7005,
         "北大读书会",
         100,
         9,
         100,
         "0|1",
         "",
         "每月一本书",
         {{200000002, "李娜", 2, 1}, {200000001, "王小明", 1, 3}},
         0,
         4},
        {7006,
         "凯沃同学会",
         102,
         60,
         100,
         "1|1",
         "六十位同学",
         "同学们的大家庭",
         {{200000001, "王小明", 1, 1}, {200000002, "李娜", 2, 2}, {200000003, "张伟", 1, 2}},
         1},
    };
    // Relies on 7006 being the last group at this point, so the crowd has to be added before the
    // freshman groups are appended.
    for (auto& member : groupApiCrowd()) {
        groups.back().memberList.push_back(std::move(member));
    }
    // The last of the sixty is 赵敏, whose id needs more than 32 bits.
    groups.back().memberList.back() = {4294967397, "赵敏", 2, 3};
    // The freshman groups of 北大, with no place of their own.
    GroupApiGroup first{7101, "北大2014级新生群", 100, 35, 200, "", "", "新同学们报到啦", {{200000002, "李娜", 2, 1}},
                        0};
    first.freshman = true;
    GroupApiGroup second{
        7102, "北大信科新生群", 100, 18, 100, "", "", "信息科学技术学院新生", {{200000003, "张伟", 1, 1}}};
    second.freshman = true;
    // Nearly full, and it wants a request text.
    GroupApiGroup third{
        7103, "北大燕园骑行新生群", 100, 9, 10, "", "", "周末一起骑车逛校园", {{200000003, "张伟", 1, 1}}, 2};
    third.freshman = true;
    groups.push_back(std::move(first));
    groups.push_back(std::move(second));
    groups.push_back(std::move(third));
    return groups;
}

// A group notice as the notice list delivers it: the ids, people and heads as one-element arrays.
base::Value groupApiNotice(int64_t id, int kind, int64_t group, uint64_t user, const std::string& name,
                           const std::string& title, int64_t time) {
    base::Value notice;
    notice.set("id", base::Value(base::Array{base::Value(id)}));
    // Kinds 2, 5 and 6 go out as type 663 and the rest as 661; sub_type keeps the exact kind.
    notice.set("type", kind == 2 || kind == 5 || kind == 6 ? 663 : 661);
    notice.set("sub_type", kind);
    notice.set("source_id", group);
    notice.set("user_id", base::Value(base::Array{base::Value(static_cast<int64_t>(user))}));
    notice.set("user_name", base::Value(base::Array{base::Value(name)}));
    // The {img} mark is left in place here, unlike in groupApiMemberEntry, so whoever delivers the
    // notice has to expand it.
    notice.set("head_url", base::Value(base::Array{base::Value("{img}/head/" + std::to_string(user) + "_head.jpg")}));
    notice.set("title", title);
    notice.set("time", time);
    return notice;
}

// Null for an unknown id, including the 0 that createGroup stores. The pointer stays valid because
// the table is static.
const GroupApiPlace* groupApiPlace(int64_t id) {
    for (const auto& place : groupApiPlaces()) {
        if (place.id == id) {
            return &place;
        }
    }
    return nullptr;
}

// Kilometres along the earth's surface.
double groupApiDistance(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kRadians = 3.14159265358979323846 / 180.0;
    const double dLat = (lat2 - lat1) * kRadians;
    const double dLon = (lon2 - lon1) * kRadians;
    // The haversine formula with an earth radius of 6371 km. From place 100 to place 101 the
    // longitudes differ by 0.0321 degrees, which at this latitude comes to about 2.7 km.
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * kRadians) * std::cos(lat2 * kRadians) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 6371.0 * 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// Empty when the parameter is missing or has text after the number: "39.99" gives 39.99, "39.99x"
// gives nothing. Callers can thus tell an absent coordinate from a real 0.
std::optional<double> groupApiDegrees(const ApiCall& call, std::string_view key) {
    const std::string text = call.params.value(key);
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' ? std::optional<double>(value) : std::nullopt;
}

// The fallback stands in for a missing or empty parameter, not for a malformed one: "abc" reads as
// 0 and "12abc" as 12.
int64_t groupApiNumber(const ApiCall& call, std::string_view key, int64_t fallback) {
    const std::string text = call.params.value(key);
    return text.empty() ? fallback : std::strtoll(text.c_str(), nullptr, 10);
}

int64_t groupApiNowMillis() {
    // Multiplied before the cast, so the milliseconds survive: 1.5 seconds becomes 1500.
    return static_cast<int64_t>(base::Date::now().timeIntervalSince1970() * 1000);
}

// The reply shape for actions on a group; createGroup sends code 0 with a refusal and 2 with
// success.
base::Value groupApiCode(int code, std::string_view summary) {
    return base::Value(base::Dictionary{{"code", base::Value(code)}, {"summary", base::Value(summary)}});
}

base::Value groupApiMemberEntry(const ApiCall& call, const GroupApiMember& member) {
    base::Value entry;
    entry.set("user_id", member.uid);
    entry.set("user_name", member.name);
    std::string head = "{img}/head/" + std::to_string(member.uid) + "_head.jpg";
    // The world's own picture wins when it has one. A member it does not know, such as one of the
    // crowd, keeps the path made from the id.
    if (const base::Value* known = call.state.world().member(member.uid)) {
        if (const auto url = (*known)["head_url"].asString()) {
            head = std::string(*url);
        }
    }
    entry.set("user_head_url", call.state.expandHosts(std::string_view(head)));
    entry.set("user_gender", member.gender);
    // Identity 1 is the owner and 2 an administrator, so both count as admins; 3 does not.
    entry.set("is_group_admin", member.identity <= 2 ? 1 : 0);
    entry.set("identity", member.identity);
    entry.set("university_id", int64_t{1001});
    entry.set("university_name", "北京大学");
    // Spread by id so that members differ: 200000003 gives 20 + 3 = 23.
    entry.set("institution_id", int64_t{20 + static_cast<int64_t>(member.uid % 5)});
    entry.set("institution_name", member.uid % 2 ? "信息科学技术学院" : "光华管理学院");
    return entry;
}

// Group 7001 has no path of its own and gets {img}/group/7001.png. The host mark stays in, so the
// result must be expanded before it is sent to a client.
std::string groupApiHeadPath(const GroupApiGroup& group) {
    return group.headPath.empty() ? "{img}/group/" + std::to_string(group.id) + ".png" : group.headPath;
}

base::Value groupApiEntry(const ApiCall& call, const GroupApiGroup& group, std::optional<double> distance) {
    base::Value entry;
    entry.set("group_id", group.id);
    // The number shown to people is the id plus 100000: 7001 becomes 107001.
    entry.set("group_number", std::to_string(group.id + 100000));
    entry.set("group_name", group.name);
    entry.set("group_img_url", call.state.expandHosts(std::string_view(groupApiHeadPath(group))));
    entry.set("group_members_count", group.members);
    entry.set("max_member_count", group.capacity);
    entry.set("show_type", group.showType);
    entry.set("extra", group.extra);
    entry.set("group_description", group.description);
    entry.set("group_type", group.type);
    entry.set("state", group.state);
    entry.set("visible_state", group.visible);
    entry.set("group_create_date", "2014-09-01");
    const GroupApiMember* me = group.member(call.viewer());
    entry.set("has_already_joined", me ? 1 : 0);
    // A viewer outside the group gets 4, one past the ordinary member's 3.
    entry.set("identity", me ? me->identity : 4);
    // The owner heads the managers, then the administrators.
    base::Array admins;
    // One pass per identity puts the owner first wherever the list holds them: in 7003 the owner
    // comes out ahead of the administrator.
    for (const int identity : {1, 2}) {
        for (const auto& member : group.memberList) {
            if (member.identity == identity) {
                admins.push_back(groupApiMemberEntry(call, member));
            }
        }
    }
    // The managers sit one level deeper than the name suggests, in the member_list of a single
    // object inside an array.
    entry.set("group_admin_list",
              base::Value(base::Array{base::Value(base::Dictionary{{"member_list", base::Value(std::move(admins))}})}));
    if (const auto* place = groupApiPlace(group.place)) {
        entry.set("poi_name", place->name);
        entry.set("latitude", place->latitude);
        entry.set("longitude", place->longitude);
    }
    // Kilometres as text with six decimals, or the word "null" as a string when no distance was
    // given.
    entry.set("group_disatance", distance ? std::to_string(*distance) : std::string("null"));
    return entry;
}

base::Value groupApiList(base::Array list) {
    base::Value reply;
    // The length has to be read before the list is moved away on the next line. It counts the
    // entries passed in, whereas placesForGroup reports the whole result across pages.
    reply.set("count", static_cast<int64_t>(list.size()));
    reply.set("group_list", base::Value(std::move(list)));
    return reply;
}

} // namespace server::group_api
