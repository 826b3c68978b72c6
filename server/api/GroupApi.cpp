#include "server/api/GroupApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"
#include "server/World.h"

#include "platform/base/Date.h"
#include "platform/base/Text.h"
#include "server/api/AccountsApi.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace server {

namespace {

struct GroupApiPlace {
    int64_t id;
    const char* name;
    double latitude;
    double longitude;
};

const std::vector<GroupApiPlace>& groupApiPlaces() {
    static const std::vector<GroupApiPlace> places{
        {100, "北京大学", 39.9928, 116.3055},
        {101, "五道口", 39.9925, 116.3376},
        {102, "清华大学", 40.0003, 116.3264},
        {103, "中关村", 39.9834, 116.3164},
    };
    return places;
}

struct GroupApiMember {
    uint64_t uid;
    std::string name;
    int gender;
    // 1 owner, 2 administrator, 3 member.
    int identity;
};

struct GroupApiGroup {
    int64_t id;
    std::string name;
    int64_t place;
    int64_t members;
    int64_t capacity;
    std::string showType;
    std::string extra;
    std::string description;
    std::vector<GroupApiMember> memberList;
    // 0 joins at once, 1 asks why.
    int type = 1;
    // 4: frozen.
    int state = 1;
    int visible = 1;
    std::string headPath;
    bool dismissed = false;
    // Offered to freshmen only, never listed by place, keyword or recommendation.
    bool freshman = false;

    const GroupApiMember* member(uint64_t uid) const {
        for (const auto& each : memberList) {
            if (each.uid == uid) {
                return &each;
            }
        }
        return nullptr;
    }
};

// The 57 further members of the big group: both genders, names over the pinyin initials and digits.
std::vector<GroupApiMember> groupApiCrowd() {
    static const char* const names[] = {
        "安然", "白雪", "蔡明", "陈晨",   "邓超", "丁一", "范冰", "方圆",    "高飞",   "郭靖", "韩梅", "何欢",
        "胡杨", "黄蓉", "江河", "金鑫",   "孔明", "雷雨", "李白", "梁山",    "林黛",   "刘备", "陆游", "马云",
        "毛毛", "孟浩", "牛顿", "欧阳锋", "潘安", "彭湃", "钱多", "秦琼",    "任我行", "邵兵", "沈括", "宋江",
        "孙权", "唐僧", "田甜", "汪峰",   "王维", "魏征", "吴用", "夏雨",    "萧峰",   "谢安", "徐凤", "许仙",
        "严肃", "杨过", "叶问", "于谦",   "袁枚", "张飞", "赵云", "007特工", "2号同学"};
    std::vector<GroupApiMember> crowd;
    uint64_t uid = 210000001;
    for (const char* name : names) {
        crowd.push_back({uid, name, static_cast<int>(uid % 2) + 1, 3});
        ++uid;
    }
    return crowd;
}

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
        {7002, "五道口美食群", 101, 23, 100, "0|1", "", "吃遍五道口", {{200000001, "王小明", 1, 1}}, 0, 1, 1,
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
    notice.set("type", kind == 2 || kind == 5 || kind == 6 ? 663 : 661);
    notice.set("sub_type", kind);
    notice.set("source_id", group);
    notice.set("user_id", base::Value(base::Array{base::Value(static_cast<int64_t>(user))}));
    notice.set("user_name", base::Value(base::Array{base::Value(name)}));
    notice.set("head_url", base::Value(base::Array{base::Value("{img}/head/" + std::to_string(user) + "_head.jpg")}));
    notice.set("title", title);
    notice.set("time", time);
    return notice;
}

// The groups as the client changed them; one per server.
class GroupApiStore {
public:
    template <class F> auto with(F&& f) {
        std::lock_guard lock(mutex_);
        return f(groups_);
    }
    template <class F> auto withGroup(int64_t id, F&& f) {
        std::lock_guard lock(mutex_);
        for (auto& group : groups_) {
            if (group.id == id && !group.dismissed) {
                return f(&group);
            }
        }
        return f(static_cast<GroupApiGroup*>(nullptr));
    }
    // False when the member had asked already.
    bool apply(uint64_t member, int64_t group) {
        std::lock_guard lock(mutex_);
        return applications_.insert({member, group}).second;
    }
    // A phone number waiting for its code, then bound.
    void codeSent(uint64_t member, std::string number) {
        std::lock_guard lock(mutex_);
        pendingNumbers_[member] = std::move(number);
    }
    bool bind(uint64_t member) {
        std::lock_guard lock(mutex_);
        if (!pendingNumbers_.contains(member)) {
            return false;
        }
        boundMembers_.insert(member);
        return true;
    }
    bool isBound(uint64_t member) {
        std::lock_guard lock(mutex_);
        return boundMembers_.contains(member);
    }
    // Groups the member created here, all under review.
    int64_t created(uint64_t member) {
        std::lock_guard lock(mutex_);
        return std::count_if(groups_.begin(), groups_.end(), [member](const GroupApiGroup& group) {
            return group.id >= kFirstCreatedId && !group.dismissed && group.member(member) &&
                   group.member(member)->identity == 1;
        });
    }
    int64_t nextId() {
        std::lock_guard lock(mutex_);
        return nextId_++;
    }

    // Group notices by member: join requests to the groups they run, creation results. Fetching delivers them
    // until the client deletes them by id.
    void notify(uint64_t member, base::Value notice) {
        std::lock_guard lock(mutex_);
        notices_[member].push_back(std::move(notice));
    }
    base::Array notices(uint64_t member) {
        std::lock_guard lock(mutex_);
        seedNotices();
        const auto found = notices_.find(member);
        return found == notices_.end() ? base::Array{} : found->second;
    }
    void removeNotices(uint64_t member, const std::set<int64_t>& ids) {
        std::lock_guard lock(mutex_);
        seedNotices();
        std::erase_if(notices_[member], [&ids](const base::Value& notice) {
            return ids.contains(notice["id"].asArray().empty() ? 0 : notice["id"].asArray()[0].asInt64().value_or(0));
        });
    }
    int64_t nextNoticeId() {
        std::lock_guard lock(mutex_);
        return nextNoticeId_++;
    }

    static constexpr int64_t kFirstCreatedId = 7500;

    base::Value saved() {
        std::lock_guard lock(mutex_);
        base::Array groups;
        for (const auto& group : groups_) {
            base::Array members;
            for (const auto& member : group.memberList) {
                members.push_back(base::Array{base::Value(static_cast<int64_t>(member.uid)), base::Value(member.name),
                                              base::Value(member.gender), base::Value(member.identity)});
            }
            groups.push_back(base::Dictionary{{"id", base::Value(group.id)},
                                              {"name", base::Value(group.name)},
                                              {"place", base::Value(group.place)},
                                              {"members", base::Value(group.members)},
                                              {"capacity", base::Value(group.capacity)},
                                              {"show_type", base::Value(group.showType)},
                                              {"extra", base::Value(group.extra)},
                                              {"description", base::Value(group.description)},
                                              {"member_list", base::Value(std::move(members))},
                                              {"type", base::Value(group.type)},
                                              {"state", base::Value(group.state)},
                                              {"visible", base::Value(group.visible)},
                                              {"head_path", base::Value(group.headPath)},
                                              {"dismissed", base::Value(group.dismissed)},
                                              {"freshman", base::Value(group.freshman)}});
        }
        base::Array applications;
        for (const auto& [member, group] : applications_) {
            applications.push_back(base::Array{base::Value(static_cast<int64_t>(member)), base::Value(group)});
        }
        return base::Dictionary{{"groups", base::Value(std::move(groups))},
                                {"applications", base::Value(std::move(applications))},
                                {"next_id", base::Value(nextId_)}};
    }
    // What a server kept replaces the world's groups; the chat host hears of their members.
    void restore(const base::Value& saved) {
        if (!saved["groups"].isArray()) {
            return;
        }
        {
            std::lock_guard lock(mutex_);
            const auto number = [](const base::Value& value) { return value.asInt64().value_or(0); };
            const auto text = [](const base::Value& value) { return std::string(value.asString().value_or("")); };
            groups_.clear();
            for (const base::Value& entry : saved["groups"].asArray()) {
                GroupApiGroup group{number(entry["id"]),       text(entry["name"]),        number(entry["place"]),
                                    number(entry["members"]),  number(entry["capacity"]),  text(entry["show_type"]),
                                    text(entry["extra"]),      text(entry["description"]), {},
                                    int(number(entry["type"]))};
                for (const base::Value& member : entry["member_list"].asArray()) {
                    group.memberList.push_back({static_cast<uint64_t>(number(member[size_t{0}])),
                                                text(member[size_t{1}]), int(number(member[size_t{2}])),
                                                int(number(member[size_t{3}]))});
                }
                group.state = int(number(entry["state"]));
                group.visible = int(number(entry["visible"]));
                group.headPath = text(entry["head_path"]);
                group.dismissed = entry["dismissed"].asBool().value_or(false);
                group.freshman = entry["freshman"].asBool().value_or(false);
                groups_.push_back(std::move(group));
            }
            applications_.clear();
            for (const base::Value& pair : saved["applications"].asArray()) {
                applications_.insert({static_cast<uint64_t>(number(pair[size_t{0}])), number(pair[size_t{1}])});
            }
            nextId_ = std::max(nextId_, number(saved["next_id"]));
        }
        tellMembers();
    }

    // Tells the observer the members of every group at once, then of each group whose members a call changed.
    void setMembersObserver(GroupApi::MembersChanged observer) {
        {
            std::lock_guard told(tellMutex_);
            membersChanged_ = std::move(observer);
            told_.clear();
        }
        tellMembers();
    }
    // After every call: a join, a leave, a removal, an accepted request, a new or dissolved group.
    void tellMembers() {
        // One teller at a time, so that two calls cannot tell an older list after a newer one.
        std::lock_guard told(tellMutex_);
        if (!membersChanged_) {
            return;
        }
        std::map<int64_t, std::vector<uint64_t>> now;
        {
            std::lock_guard lock(mutex_);
            for (const auto& group : groups_) {
                auto& members = now[group.id];
                if (!group.dismissed) {
                    for (const auto& member : group.memberList) {
                        members.push_back(member.uid);
                    }
                }
            }
        }
        for (auto& [id, members] : now) {
            const auto known = told_.find(id);
            if (known == told_.end() || known->second != members) {
                told_[id] = members;
                membersChanged_(id, std::move(members));
            }
        }
    }

private:
    std::mutex tellMutex_;
    GroupApi::MembersChanged membersChanged_;
    std::map<int64_t, std::vector<uint64_t>> told_;
    std::mutex mutex_;
    std::vector<GroupApiGroup> groups_ = groupApiWorld();
    std::set<std::pair<uint64_t, int64_t>> applications_;
    std::map<uint64_t, std::string> pendingNumbers_;
    std::set<uint64_t> boundMembers_;
    int64_t nextId_ = kFirstCreatedId;
    std::map<uint64_t, base::Array> notices_;
    bool seeded_ = false;
    int64_t nextNoticeId_ = 9100;

    // 王小明's notices: the same request of 张伟 twice, another request, a creation result.
    void seedNotices() {
        if (seeded_) {
            return;
        }
        seeded_ = true;
        auto& mine = notices_[200000001];
        mine.push_back(
            groupApiNotice(9001, 1, 7001, 200000003, "张伟", "张伟申请加入北大校友群：我也是北大的", 1418000300000));
        mine.push_back(
            groupApiNotice(9002, 1, 7001, 200000003, "张伟", "张伟申请加入北大校友群：我也是北大的", 1418000200000));
        mine.push_back(groupApiNotice(9003, 8, 7006, 210000004, "陈晨", "陈晨申请加入凯沃同学会", 1418000100000));
        mine.push_back(groupApiNotice(9004, 2, 7002, 200000001, "五道口美食群",
                                      "你创建的群「五道口美食群」已通过审核，快去群里打个招呼吧", 1418000000000));
    }
};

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
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2) +
                     std::cos(lat1 * kRadians) * std::cos(lat2 * kRadians) * std::sin(dLon / 2) * std::sin(dLon / 2);
    return 6371.0 * 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

std::optional<double> groupApiDegrees(const ApiCall& call, std::string_view key) {
    const std::string text = call.params.value(key);
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' ? std::optional<double>(value) : std::nullopt;
}

int64_t groupApiNumber(const ApiCall& call, std::string_view key, int64_t fallback) {
    const std::string text = call.params.value(key);
    return text.empty() ? fallback : std::strtoll(text.c_str(), nullptr, 10);
}

int64_t groupApiNowMillis() {
    return static_cast<int64_t>(base::Date::now().timeIntervalSince1970() * 1000);
}

base::Value groupApiCode(int code, std::string_view summary) {
    return base::Value(base::Dictionary{{"code", base::Value(code)}, {"summary", base::Value(summary)}});
}

base::Value groupApiMemberEntry(const ApiCall& call, const GroupApiMember& member) {
    base::Value entry;
    entry.set("user_id", member.uid);
    entry.set("user_name", member.name);
    std::string head = "{img}/head/" + std::to_string(member.uid) + "_head.jpg";
    if (const base::Value* known = call.state.world().member(member.uid)) {
        if (const auto url = (*known)["head_url"].asString()) {
            head = std::string(*url);
        }
    }
    entry.set("user_head_url", call.state.expandHosts(std::string_view(head)));
    entry.set("user_gender", member.gender);
    entry.set("is_group_admin", member.identity <= 2 ? 1 : 0);
    entry.set("identity", member.identity);
    entry.set("university_id", int64_t{1001});
    entry.set("university_name", "北京大学");
    entry.set("institution_id", int64_t{20 + static_cast<int64_t>(member.uid % 5)});
    entry.set("institution_name", member.uid % 2 ? "信息科学技术学院" : "光华管理学院");
    return entry;
}

std::string groupApiHeadPath(const GroupApiGroup& group) {
    return group.headPath.empty() ? "{img}/group/" + std::to_string(group.id) + ".png" : group.headPath;
}

base::Value groupApiEntry(const ApiCall& call, const GroupApiGroup& group, std::optional<double> distance) {
    base::Value entry;
    entry.set("group_id", group.id);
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
    entry.set("identity", me ? me->identity : 4);
    // The owner heads the managers, then the administrators.
    base::Array admins;
    for (const int identity : {1, 2}) {
        for (const auto& member : group.memberList) {
            if (member.identity == identity) {
                admins.push_back(groupApiMemberEntry(call, member));
            }
        }
    }
    entry.set("group_admin_list",
              base::Value(base::Array{base::Value(base::Dictionary{{"member_list", base::Value(std::move(admins))}})}));
    if (const auto* place = groupApiPlace(group.place)) {
        entry.set("poi_name", place->name);
        entry.set("latitude", place->latitude);
        entry.set("longitude", place->longitude);
    }
    entry.set("group_disatance", distance ? std::to_string(*distance) : std::string("null"));
    return entry;
}

base::Value groupApiList(base::Array list) {
    base::Value reply;
    reply.set("count", static_cast<int64_t>(list.size()));
    reply.set("group_list", base::Value(std::move(list)));
    return reply;
}

base::Value groupsForUser(GroupApiStore& store, ApiCall& call) {
    return store.with([&](std::vector<GroupApiGroup>& groups) {
        base::Array list;
        for (const auto& group : groups) {
            if (!group.dismissed && group.member(call.viewer())) {
                list.push_back(groupApiEntry(call, group, std::nullopt));
            }
        }
        return groupApiList(std::move(list));
    });
}

base::Value groupProfile(GroupApiStore& store, ApiCall& call) {
    return store.withGroup(groupApiNumber(call, "group_id", 0), [&](GroupApiGroup* group) {
        if (!group) {
            return errorReply(ApiError::NotFound, "群不存在");
        }
        if (group->state == 4) {
            return errorReply(28005, "该群已被冻结");
        }
        return groupApiEntry(call, *group, std::nullopt);
    });
}

// The whole list, or a page of it by offset and count.
base::Value groupMembers(GroupApiStore& store, ApiCall& call, bool paged) {
    return store.withGroup(groupApiNumber(call, "group_id", 0), [&](GroupApiGroup* group) {
        if (!group) {
            return errorReply(ApiError::NotFound, "群不存在");
        }
        const size_t offset = paged ? static_cast<size_t>(std::max<int64_t>(0, groupApiNumber(call, "offset", 0))) : 0;
        const size_t count = paged ? static_cast<size_t>(std::max<int64_t>(0, groupApiNumber(call, "count", 20)))
                                   : group->memberList.size();
        base::Array list;
        for (size_t i = offset; i < group->memberList.size() && list.size() < count; ++i) {
            list.push_back(groupApiMemberEntry(call, group->memberList[i]));
        }
        base::Value reply;
        reply.set("count", static_cast<int64_t>(group->memberList.size()));
        reply.set("member_list", base::Value(std::move(list)));
        return reply;
    });
}

// Joining: at once for a group of type 0, a request otherwise; a second application is refused.
base::Value joinGroup(GroupApiStore& store, ApiCall& call) {
    const auto id = call.id("group_id");
    if (!id) {
        return errorReply(ApiError::MissingParameter, "缺少参数 group_id");
    }
    // A request the group refuses for want of a text is not kept as made.
    const bool wantsText = store.withGroup(
        static_cast<int64_t>(*id), [](GroupApiGroup* group) { return group && group->state != 4 && group->type == 2; });
    if (wantsText && call.params.value("reason").empty()) {
        return groupApiCode(0, "请填写申请理由");
    }
    if (!store.apply(call.viewer(), static_cast<int64_t>(*id))) {
        return errorReply(20702, "你已经申请过加入该群组");
    }
    // The owner hears of a request once the store's lock is let go.
    std::optional<base::Value> notice;
    uint64_t owner = 0;
    base::Value reply = store.withGroup(static_cast<int64_t>(*id), [&](GroupApiGroup* group) {
        if (group && group->state == 4) {
            return groupApiCode(0, "该群已被冻结，无法加入");
        }
        if (group && group->type == 0 && !group->member(call.viewer())) {
            const base::Value* known = call.state.world().member(call.viewer());
            const std::string name = known ? std::string((*known)["user_name"].asString().value_or("")) : "";
            group->memberList.push_back({call.viewer(), name, 1, 3});
            ++group->members;
            base::Value reply = groupApiCode(1, "加入成功");
            reply.set("result", 1);
            return reply;
        }
        if (group) {
            const base::Value* known = call.state.world().member(call.viewer());
            const std::string name = known ? std::string((*known)["user_name"].asString().value_or("")) : "";
            for (const auto& member : group->memberList) {
                if (member.identity == 1) {
                    owner = member.uid;
                    notice = groupApiNotice(0, 1, group->id, call.viewer(), name,
                                            name + "申请加入" + group->name + "：" + call.params.value("reason"),
                                            groupApiNowMillis());
                }
            }
        }
        base::Value applied = groupApiCode(1, "申请已发送，请等待群主审核");
        applied.set("result", 1);
        return applied;
    });
    if (notice && owner != 0) {
        notice->set("id", base::Value(base::Array{base::Value(store.nextNoticeId())}));
        store.notify(owner, std::move(*notice));
    }
    return reply;
}

// A change only the owner (or, where said, an administrator) may make; the change runs under the store's lock.
template <class Change>
base::Value groupApiChange(GroupApiStore& store, ApiCall& call, int mostIdentity, std::string_view refusal,
                           Change change) {
    return store.withGroup(groupApiNumber(call, "group_id", 0), [&](GroupApiGroup* group) {
        if (!group) {
            return errorReply(ApiError::NotFound, "群不存在");
        }
        const GroupApiMember* me = group->member(call.viewer());
        if (!me || me->identity > mostIdentity) {
            return groupApiCode(0, refusal);
        }
        return change(*group, *me);
    });
}

// An answer to a join request: agreeing (1, or 2 for a request of kind 8) adds the applicant.
base::Value handleJoinRequest(GroupApiStore& store, ApiCall& call) {
    const uint64_t applicant = static_cast<uint64_t>(groupApiNumber(call, "applied_user_id", 0));
    const int64_t answer = groupApiNumber(call, "is_accepted", -1);
    if (applicant == 0 || answer < 0) {
        return groupApiCode(0, "缺少参数");
    }
    return groupApiChange(
        store, call, 2, "只有群主和管理员可以处理申请", [&](GroupApiGroup& group, const GroupApiMember&) {
            if ((answer == 1 || answer == 2) && !group.member(applicant)) {
                const base::Value* known = call.state.world().member(applicant);
                group.memberList.push_back(
                    {applicant, known ? std::string((*known)["user_name"].asString().value_or("")) : "", 1, 3});
                ++group.members;
            }
            return groupApiCode(1, answer == 1 || answer == 2 ? "已同意" : "已拒绝");
        });
}

base::Value leaveGroup(GroupApiStore& store, ApiCall& call) {
    return groupApiChange(store, call, 3, "你不是该群成员", [&](GroupApiGroup& group, const GroupApiMember& me) {
        if (me.identity == 1) {
            return groupApiCode(0, "群主不能退出群组，请先转让");
        }
        const uint64_t uid = me.uid;
        std::erase_if(group.memberList, [uid](const GroupApiMember& m) { return m.uid == uid; });
        --group.members;
        return groupApiCode(1, "已退出该群");
    });
}

std::vector<uint64_t> groupApiIds(const std::string& text) {
    std::vector<uint64_t> ids;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        uint64_t id = 0;
        const auto [end, error] = std::from_chars(text.data() + start, text.data() + comma, id);
        if (error == std::errc() && end == text.data() + comma) {
            ids.push_back(id);
        }
        start = comma + 1;
    }
    return ids;
}

base::Value deleteMembers(GroupApiStore& store, ApiCall& call) {
    return groupApiChange(
        store, call, 2, "只有群主和管理员可以移除成员", [&](GroupApiGroup& group, const GroupApiMember& me) {
            const auto ids = groupApiIds(call.params.value("user_ids_to_delete"));
            for (const uint64_t id : ids) {
                const GroupApiMember* target = group.member(id);
                if (!target || target->identity <= me.identity) {
                    return groupApiCode(0, "没有权限移除该成员");
                }
            }
            for (const uint64_t id : ids) {
                std::erase_if(group.memberList, [id](const GroupApiMember& m) { return m.uid == id; });
                --group.members;
            }
            return groupApiCode(1, "已移除");
        });
}

base::Value inviteMembers(GroupApiStore& store, ApiCall& call) {
    return groupApiChange(store, call, 3, "你不是该群成员", [&](GroupApiGroup&, const GroupApiMember&) {
        return groupApiIds(call.params.value("user_ids")).empty() ? groupApiCode(0, "请选择好友")
                                                                  : groupApiCode(1, "邀请已发送");
    });
}

base::Value updateGroupProfile(GroupApiStore& store, ApiCall& call) {
    return groupApiChange(store, call, 1, "只有群主可以修改群资料", [&](GroupApiGroup& group, const GroupApiMember&) {
        if (const std::string name = call.params.value("group_name"); !name.empty()) {
            group.name = name;
        }
        if (const std::string description = call.params.value("group_description"); !description.empty()) {
            group.description = description;
        }
        return groupApiCode(1, "修改成功");
    });
}

base::Value transferGroup(GroupApiStore& store, ApiCall& call) {
    return groupApiChange(store, call, 1, "只有群主可以转让群组", [&](GroupApiGroup& group, const GroupApiMember& me) {
        const uint64_t to = static_cast<uint64_t>(groupApiNumber(call, "transfer_to_user", 0));
        const uint64_t from = me.uid;
        if (to == from || !group.member(to)) {
            return groupApiCode(0, "只能转让给本群成员");
        }
        for (auto& member : group.memberList) {
            member.identity = member.uid == to ? 1 : member.uid == from ? 3 : member.identity;
        }
        return groupApiCode(1, "转让成功");
    });
}

base::Value setVisualState(GroupApiStore& store, ApiCall& call) {
    return groupApiChange(store, call, 1, "只有群主可以设置", [&](GroupApiGroup& group, const GroupApiMember&) {
        group.visible = call.params.value("visual_state") == "1" ? 1 : 0;
        return groupApiCode(1, "设置成功");
    });
}

base::Value dismissGroup(GroupApiStore& store, ApiCall& call) {
    return groupApiChange(store, call, 1, "只有群主可以解散群组", [&](GroupApiGroup& group, const GroupApiMember&) {
        group.dismissed = true;
        return groupApiCode(1, "群组已解散");
    });
}

// The switch itself lives in push/set; this call only says yes to members.
base::Value setMessageNotify(GroupApiStore& store, ApiCall& call) {
    return groupApiChange(store, call, 3, "你不是该群成员",
                          [&](GroupApiGroup&, const GroupApiMember&) { return groupApiCode(1, "设置成功"); });
}

base::Value updateHeadPhoto(GroupApiStore& store, ApiCall& call) {
    if (!call.part("data")) {
        return errorReply(ApiError::MissingParameter, "缺少图片");
    }
    return groupApiChange(store, call, 2, "没有权限修改群头像", [&](GroupApiGroup& group, const GroupApiMember&) {
        group.headPath = "{img}/group/" + std::to_string(group.id) + "_new.png";
        base::Value reply = groupApiCode(1, "更新头像成功");
        reply.set("group_img_url", call.state.expandHosts(std::string_view(group.headPath)));
        return reply;
    });
}

// 中关村创业群's reply has no address, and 北大读书会's picture is missing from the image host.
base::Value dimensionalCode(GroupApiStore& store, ApiCall& call) {
    return store.withGroup(groupApiNumber(call, "group_id", 0), [&](GroupApiGroup* group) {
        if (!group) {
            return errorReply(ApiError::NotFound, "群不存在");
        }
        base::Value reply = groupApiCode(1, "");
        if (group->id != 7004) {
            const std::string path =
                "{img}/group/code/" + std::to_string(group->id) + (group->id == 7005 ? "" : ".png");
            reply.set("divcode_url", call.state.expandHosts(std::string_view(path)));
        }
        return reply;
    });
}

base::Value joinPermission(GroupApiStore& store, ApiCall& call) {
    const auto joined = store.with([&](std::vector<GroupApiGroup>& groups) {
        return std::count_if(groups.begin(), groups.end(),
                             [&](const GroupApiGroup& g) { return !g.dismissed && g.member(call.viewer()); });
    });
    base::Value reply;
    reply.set("available_number", static_cast<int64_t>(joined));
    reply.set("max_number", int64_t{20});
    reply.set("result", "你已加入" + std::to_string(joined) + "个群，最多可加入20个群");
    return reply;
}

// The groups the member has not joined, the busiest first.
base::Value recommendGroups(GroupApiStore& store, ApiCall& call) {
    return store.with([&](std::vector<GroupApiGroup>& groups) {
        std::vector<const GroupApiGroup*> found;
        for (const auto& group : groups) {
            if (!group.dismissed && !group.freshman && group.state != 4 && !group.member(call.viewer())) {
                found.push_back(&group);
            }
        }
        std::stable_sort(found.begin(), found.end(),
                         [](const GroupApiGroup* a, const GroupApiGroup* b) { return a->members > b->members; });
        base::Array list;
        for (const auto* group : found) {
            list.push_back(groupApiEntry(call, *group, std::nullopt));
        }
        return groupApiList(std::move(list));
    });
}

// A public page's groups: the pages of 凯沃校园 and 凯沃新闻 have the two near 北大.
base::Value pageGroups(GroupApiStore& store, ApiCall& call) {
    const std::string page = call.params.value("page_id");
    return store.with([&](std::vector<GroupApiGroup>& groups) {
        base::Array list;
        for (const auto& group : groups) {
            if ((page == "630000010" || page == "600100001") && !group.dismissed && !group.freshman &&
                group.place == 100) {
                list.push_back(groupApiEntry(call, group, std::nullopt));
            }
        }
        return groupApiList(std::move(list));
    });
}

base::Value tagList(ApiCall&) {
    base::Array tags;
    int64_t id = 1;
    for (const char* name : {"校友", "美食", "运动", "读书", "创业", "电影", "摄影", "旅行", "音乐", "游戏"}) {
        tags.push_back(base::Value(base::Dictionary{{"tag_id", base::Value(id++)}, {"tag_name", base::Value(name)}}));
    }
    base::Value reply;
    reply.set("count", static_cast<int64_t>(tags.size()));
    reply.set("valid_group_tag_list", base::Value(std::move(tags)));
    return reply;
}

base::Value reportGroup(ApiCall& call) {
    if (call.params.value("group_id").empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 group_id");
    base::Value reply;
    reply.set("result", int64_t{1});
    reply.set("summary", "举报成功，我们会尽快处理");
    return reply;
}

// Places by distance from the position, each with its groups.
base::Value poisByLocation(GroupApiStore& store, ApiCall& call) {
    const auto lat = groupApiDegrees(call, "latitude");
    const auto lon = groupApiDegrees(call, "longitude");
    if (!lat || !lon)
        return errorReply(ApiError::MissingParameter, "缺少参数 latitude");
    const int64_t offset = std::max<int64_t>(0, groupApiNumber(call, "offset", 0));
    const int64_t count = std::max<int64_t>(1, groupApiNumber(call, "count", 10));
    std::vector<std::pair<double, const GroupApiPlace*>> near;
    for (const auto& place : groupApiPlaces()) {
        near.emplace_back(groupApiDistance(*lat, *lon, place.latitude, place.longitude), &place);
    }
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    base::Array list;
    const auto first = static_cast<size_t>(offset * count);
    store.with([&](std::vector<GroupApiGroup>& groups) {
        for (size_t i = first; i < near.size() && list.size() < static_cast<size_t>(count); ++i) {
            const auto& [distance, place] = near[i];
            base::Array found;
            for (const auto& group : groups) {
                if (group.place == place->id && !group.dismissed && !group.freshman) {
                    found.push_back(groupApiEntry(call, group, distance));
                }
            }
            base::Value entry;
            entry.set("poi_id", std::to_string(place->id));
            entry.set("poi_name", place->name);
            entry.set("poi_distance", distance);
            entry.set("groups", base::Value(base::Dictionary{{"count", base::Value(static_cast<int64_t>(found.size()))},
                                                             {"group_list", base::Value(std::move(found))}}));
            list.push_back(std::move(entry));
        }
        return 0;
    });
    base::Value reply;
    reply.set("poi_group_list", base::Value(std::move(list)));
    reply.set("has_more", first + static_cast<size_t>(count) < near.size() ? 1 : 0);
    return reply;
}

// Groups whose name holds the keyword, nearest first when a position is given.
base::Value groupsByKeyword(GroupApiStore& store, ApiCall& call) {
    const std::string keyword = call.params.value("key_words");
    if (keyword.empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 key_words");
    const auto lat = groupApiDegrees(call, "latitude");
    const auto lon = groupApiDegrees(call, "longitude");
    const bool located = lat && lon && (*lat != 0 || *lon != 0);
    const int64_t offset = std::max<int64_t>(0, groupApiNumber(call, "offset", 0));
    const int64_t count = std::max<int64_t>(1, groupApiNumber(call, "count", 10));
    return store.with([&](std::vector<GroupApiGroup>& groups) {
        std::vector<std::pair<double, const GroupApiGroup*>> found;
        for (const auto& group : groups) {
            if (group.dismissed || group.freshman || group.name.find(keyword) == std::string::npos) {
                continue;
            }
            const auto* place = groupApiPlace(group.place);
            found.emplace_back(located && place ? groupApiDistance(*lat, *lon, place->latitude, place->longitude) : 0,
                               &group);
        }
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        base::Array list;
        const auto first = static_cast<size_t>(offset * count);
        for (size_t i = first; i < found.size() && list.size() < static_cast<size_t>(count); ++i) {
            list.push_back(
                groupApiEntry(call, *found[i].second, located ? std::optional<double>(found[i].first) : std::nullopt));
        }
        base::Value reply;
        reply.set("total_count", static_cast<int64_t>(found.size()));
        reply.set("has_more", first + static_cast<size_t>(count) < found.size() ? 1 : 0);
        reply.set("group_list", base::Value(std::move(list)));
        return reply;
    });
}

// The freshman groups the member has not joined, by offset pages of 10.
base::Array groupApiFreshmanGroups(std::vector<GroupApiGroup>& groups, ApiCall& call, size_t first) {
    base::Array list;
    size_t index = 0;
    for (const auto& group : groups) {
        if (group.freshman && !group.dismissed && !group.member(call.viewer()) && index++ >= first &&
            list.size() < 10) {
            list.push_back(groupApiEntry(call, group, std::nullopt));
        }
    }
    return list;
}

base::Value freshmanGroups(GroupApiStore& store, ApiCall& call) {
    const auto first = static_cast<size_t>(std::max<int64_t>(0, groupApiNumber(call, "offset", 0)) * 10);
    return store.with(
        [&](std::vector<GroupApiGroup>& groups) { return groupApiList(groupApiFreshmanGroups(groups, call, first)); });
}

// A new student's freshman groups and the members of the world who are not yet friends.
base::Value recommendFriendsAndGroups(GroupApiStore& store, ApiCall& call) {
    if (call.params.value("school_id").empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数 school_id");
    }
    base::Array groups =
        store.with([&](std::vector<GroupApiGroup>& all) { return groupApiFreshmanGroups(all, call, 0); });
    const World& world = call.state.world();
    const int64_t pageSize = std::max<int64_t>(1, groupApiNumber(call, "page_size", 15));
    base::Array friends;
    for (uint64_t uid = 200000001; uid < 200000020 && static_cast<int64_t>(friends.size()) < pageSize; ++uid) {
        const base::Value* member = world.member(uid);
        if (!member || uid == call.viewer() || world.areFriends(call.viewer(), uid)) {
            continue;
        }
        base::Value entry;
        entry.set("user_id", uid);
        entry.set("user_name", (*member)["user_name"]);
        entry.set("head_url", (*member)["head_url"]);
        entry.set("reason", "可能是你的校友");
        friends.push_back(std::move(entry));
    }
    base::Value reply;
    reply.set("groups_recommend", groupApiList(std::move(groups)));
    reply.set("friends_recommend", base::Value(base::Dictionary{{"friends", base::Value(std::move(friends))}}));
    return reply;
}

// 李娜 has used her allowance, 张伟 gave no real name until he saves one, 王小明 has no bound phone until he binds
// one (here or on the security page), 陈静 has no real head picture until she uploads one.
base::Value qualifiedToCreate(GroupApiStore& store, ApiCall& call) {
    base::Value reply;
    const uint64_t who = call.viewer();
    const int64_t created = (who == 200000002 ? 2 : 0) + store.created(who);
    const int64_t allowed = 2;
    bool named = true;
    bool bound = store.isBound(who);
    {
        MemberChanges& members = call.state.members();
        std::lock_guard lock(members.mutex);
        if (who == 200000003) {
            const auto filled = members.filledInfo.find(who);
            named = filled != members.filledInfo.end() && !filled->second["name"].asString().value_or("").empty();
        }
        bound = bound || members.boundMobiles.contains(who);
    }
    bool headed = true;
    if (who == 200000005) {
        const auto uploads = call.state.posts().posts("photos/uploadHead");
        headed =
            std::any_of(uploads.begin(), uploads.end(), [who](const PublishedPost& post) { return post.uid == who; });
    }
    reply.set("can_create", created < allowed ? 1 : 0);
    reply.set("can_create_count", allowed);
    reply.set("group_created_count", who == 200000002 ? int64_t{2} : int64_t{0});
    reply.set("audit_group_count", store.created(who));
    reply.set("is_real_name", named ? 1 : 0);
    reply.set("is_real_head_img", headed ? 1 : 0);
    reply.set("has_school", 1);
    reply.set("has_company", 0);
    reply.set("has_gender", 1);
    reply.set("has_birthday", 1);
    reply.set("has_mobile_binded", who == 200000001 && !bound ? 0 : 1);
    return reply;
}

// The places a new group can be at: the group places and more of each kind (1 school, 2 office building,
// 3 residence) around the Haidian universities, enough for two pages of schools.
struct GroupApiCreationPlace {
    int64_t id;
    const char* name;
    int category;
    double latitude;
    double longitude;
};

const std::vector<GroupApiCreationPlace>& groupApiCreationPlaces() {
    static const std::vector<GroupApiCreationPlace> places = [] {
        std::vector<GroupApiCreationPlace> all{
            {100, "北京大学", 1, 39.9928, 116.3055},         {101, "五道口", 2, 39.9925, 116.3376},
            {102, "清华大学", 1, 40.0003, 116.3264},         {103, "中关村", 2, 39.9834, 116.3164},
            {120, "北大附中", 1, 39.9990, 116.3030},         {121, "清华附中", 1, 40.0065, 116.3190},
            {122, "人大附中", 1, 39.9760, 116.3100},         {123, "中关村中学", 1, 39.9800, 116.3200},
            {124, "中国人民大学", 1, 39.9700, 116.3160},     {125, "北京理工大学", 1, 39.9590, 116.3150},
            {126, "北京航空航天大学", 1, 39.9810, 116.3450}, {127, "北京师范大学", 1, 39.9610, 116.3600},
            {128, "中央民族大学", 1, 39.9510, 116.3200},     {129, "北京外国语大学", 1, 39.9540, 116.3070},
            {130, "北京交通大学", 1, 39.9520, 116.3420},     {131, "北京科技大学", 1, 39.9920, 116.3600},
            {132, "北京林业大学", 1, 40.0040, 116.3500},     {133, "中国农业大学", 1, 40.0020, 116.3560},
            {134, "北京语言大学", 1, 39.9940, 116.3470},     {135, "北京邮电大学", 1, 39.9610, 116.3570},
            {136, "首都师范大学", 1, 39.9290, 116.3080},     {137, "中国政法大学", 1, 39.9530, 116.3510},
            {138, "北京体育大学", 1, 40.0210, 116.3150},     {139, "北京化工大学", 1, 39.9710, 116.3540},
            {140, "中关村大厦", 2, 39.9830, 116.3150},       {141, "海龙大厦", 2, 39.9840, 116.3130},
            {142, "鼎好大厦", 2, 39.9850, 116.3140},         {143, "科贸大厦", 2, 39.9820, 116.3120},
            {144, "融科资讯中心", 2, 39.9890, 116.3110},     {145, "清华科技园", 2, 39.9950, 116.3300},
            {146, "华清嘉园商务楼", 2, 39.9930, 116.3390},   {147, "华清科技大厦", 2, 39.9960, 116.3310},
            {150, "蓝旗营小区", 3, 39.9970, 116.3250},       {151, "燕北园", 3, 40.0080, 116.2980},
            {152, "畅春园", 3, 39.9950, 116.3000},           {153, "万柳小区", 3, 39.9700, 116.2950},
            {154, "华清嘉园", 3, 39.9935, 116.3380},         {155, "双榆树小区", 3, 39.9680, 116.3280},
        };
        return all;
    }();
    return places;
}

// Pages of 20 places nearest first, of the kind asked ("category_type") or holding the keyword ("k"); "count"
// is the whole list's length.
base::Value placesForGroup(ApiCall& call) {
    const int64_t lat = groupApiNumber(call, "lat_gps", 0);
    const int64_t lon = groupApiNumber(call, "lon_gps", 0);
    if (lat == 0 && lon == 0) {
        return errorReply(ApiError::MissingParameter, "缺少参数 lat_gps");
    }
    const int64_t category = groupApiNumber(call, "category_type", 0);
    const std::string keyword = call.params.value("k");
    const int64_t pageSize = std::clamp<int64_t>(groupApiNumber(call, "page_size", 20), 1, 100);
    const int64_t page = std::max<int64_t>(1, groupApiNumber(call, "page", 1));
    std::vector<std::pair<double, const GroupApiCreationPlace*>> near;
    for (const auto& place : groupApiCreationPlaces()) {
        const double distance = groupApiDistance(lat / 1e6, lon / 1e6, place.latitude, place.longitude);
        const bool kind = category == 0 || !keyword.empty() || place.category == category;
        const bool named = keyword.empty() || std::string_view(place.name).find(keyword) != std::string_view::npos;
        if (distance <= 10 && kind && named) {
            near.emplace_back(distance, &place);
        }
    }
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    base::Array list;
    for (size_t i = static_cast<size_t>((page - 1) * pageSize);
         i < near.size() && list.size() < static_cast<size_t>(pageSize); ++i) {
        const GroupApiCreationPlace& place = *near[i].second;
        base::Value entry;
        entry.set("pid", std::to_string(place.id));
        entry.set("poi_name", place.name);
        entry.set("address", std::string("北京市海淀区") + place.name);
        entry.set("lat", static_cast<int64_t>(std::llround(place.latitude * 1e6)));
        entry.set("lon", static_cast<int64_t>(std::llround(place.longitude * 1e6)));
        list.push_back(std::move(entry));
    }
    base::Value reply;
    reply.set("count", static_cast<int64_t>(near.size()));
    reply.set("poi_list", base::Value(std::move(list)));
    return reply;
}

// A new group at a place, its creator the owner, under review; refused past the allowance.
base::Value createGroup(GroupApiStore& store, ApiCall& call) {
    const std::string name = call.params.value("group_name");
    if (name.empty() || call.params.value("latitude").empty() || call.params.value("longitude").empty()) {
        return groupApiCode(0, "缺少群名称或位置");
    }
    const uint64_t who = call.viewer();
    if ((who == 200000002 ? 2 : 0) + store.created(who) >= 2) {
        return groupApiCode(0, "你创建的群已达上限");
    }
    const int64_t place = groupApiNumber(call, "poi_id", 0);
    const base::Value* known = call.state.world().member(who);
    GroupApiGroup group{store.nextId(),
                        name,
                        std::any_of(groupApiCreationPlaces().begin(), groupApiCreationPlaces().end(),
                                    [place](const auto& known) { return known.id == place; })
                            ? place
                            : 0,
                        1,
                        100,
                        "0|1",
                        "",
                        call.params.value("group_description"),
                        {{who, known ? std::string((*known)["user_name"].asString().value_or("")) : "", 1, 1}}};
    group.visible = call.params.value("visible_state") == "0" ? 0 : 1;
    store.with([&](std::vector<GroupApiGroup>& groups) {
        groups.push_back(std::move(group));
        return 0;
    });
    return groupApiCode(2, "创建成功，请等待审核");
}

// A code to the number; only a mainland mobile number gets one.
base::Value verifyMobileBind(GroupApiStore& store, ApiCall& call) {
    const std::string number = call.params.value("phone_number");
    if (number.size() != 11 || number.find_first_not_of("0123456789") != std::string::npos || number[0] != '1') {
        base::Value reply;
        reply.set("result", 0);
        reply.set("summary", "手机号码格式不正确");
        return reply;
    }
    store.codeSent(call.viewer(), number);
    base::Value reply;
    reply.set("result", 1);
    reply.set("summary", "验证码已发送");
    return reply;
}

base::Value bindMobile(GroupApiStore& store, ApiCall& call) {
    base::Value reply;
    if (call.params.value("verify_code") != AccountsApi::kSmsCode || !store.bind(call.viewer())) {
        reply.set("result", 0);
        reply.set("summary", "验证码错误");
        return reply;
    }
    reply.set("result", 1);
    reply.set("summary", "绑定成功");
    return reply;
}

} // namespace

GroupApi::Store GroupApi::registerIn(ApiRouter& router, MembersChanged membersChanged) {
    auto store = std::make_shared<GroupApiStore>();
    store->setMembersObserver(std::move(membersChanged));
    using Handler = base::Value (*)(GroupApiStore&, ApiCall&);
    const auto add = [&router, store](std::string_view method, Handler handler) {
        router.add(method, ApiRouter::Access::Session, [store, handler](ApiCall& call) {
            base::Value reply = handler(*store, call);
            store->tellMembers();
            return reply;
        });
    };
    add("lbsgroup/getGroupsForUser", groupsForUser);
    add("lbsgroup/getGroupProfile", groupProfile);
    add("lbsgroup/getMembers", [](GroupApiStore& s, ApiCall& call) { return groupMembers(s, call, false); });
    add("lbsgroup/getMembersByPage", [](GroupApiStore& s, ApiCall& call) { return groupMembers(s, call, true); });
    add("lbsgroup/joinGroupApplication", joinGroup);
    add("lbsgroup/leaveGroup", leaveGroup);
    add("lbsgroup/deleteMembers", deleteMembers);
    add("lbsgroup/inviteMembers", inviteMembers);
    add("lbsgroup/updateGroupProfile", updateGroupProfile);
    add("lbsgroup/transferGroup", transferGroup);
    add("lbsgroup/setGroupVisualState", setVisualState);
    add("lbsgroup/dismissGroup", dismissGroup);
    add("lbsgroup/setGroupMessageNotify", setMessageNotify);
    add("lbsgroup/updateGroupHeadPhoto", updateHeadPhoto);
    add("lbsgroup/getGroupDimensionalCodeUrl", dimensionalCode);
    add("lbsgroup/getJoinGroupPermissionNotify", joinPermission);
    add("lbsgroup/getPageGroups", pageGroups);
    add("lbsgroup/getRecommendGroups", recommendGroups);
    add("lbsgroup/getPOIsByLocation", poisByLocation);
    add("lbsgroup/getGroupsByKeyword", groupsByKeyword);
    add("lbsgroup/getFreshmanGroups", freshmanGroups);
    add("lbsgroup/recommendFriendAndGroups", recommendFriendsAndGroups);
    router.add("lbsgroup/getValidGroupTags", ApiRouter::Access::Session, tagList);
    router.add("lbsgroup/getHotTags", ApiRouter::Access::Session, tagList);
    router.add("lbsgroup/reportGroup", ApiRouter::Access::Session, reportGroup);
    add("lbsgroup/isQualifiedToCreateGroup", qualifiedToCreate);
    add("lbsgroup/createGroup", createGroup);
    add("user/verifyMobileBind", verifyMobileBind);
    add("user/bindMobile", bindMobile);
    add("lbsgroup/handleJoinGroupRequest", handleJoinRequest);
    // The group notices (661 join requests, 663 creation results) come from this store, the rest as before.
    const ApiRouter::Route* news = router.find("news/newsList");
    ApiRouter::Handler otherNews = news ? news->handler : ApiRouter::Handler();
    router.replace("news/newsList", ApiRouter::Access::Session, [store, otherNews](ApiCall& call) -> base::Value {
        // Only a request for group notices alone; the notification list's wider request goes on as before.
        const auto types = base::text::split(call.params.value("sub_types"), ",");
        const bool groupsOnly = !types.empty() && std::all_of(types.begin(), types.end(), [](const std::string& type) {
            return type == "661" || type == "663";
        });
        if (!groupsOnly) {
            return otherNews ? otherNews(call)
                             : base::Value(base::Dictionary{{"news_list", base::Value(base::Array{})}});
        }
        base::Array list;
        for (base::Value& notice : store->notices(call.viewer())) {
            list.push_back(call.state.expandHosts(notice));
        }
        base::Value reply;
        reply.set("count", static_cast<int64_t>(list.size()));
        reply.set("news_list", base::Value(std::move(list)));
        return reply;
    });
    const ApiRouter::Route* remove = router.find("news/removeNewsById");
    ApiRouter::Handler otherRemove = remove ? remove->handler : ApiRouter::Handler();
    router.replace("news/removeNewsById", ApiRouter::Access::Session, [store, otherRemove](ApiCall& call) {
        std::set<int64_t> ids;
        for (const std::string& id : base::text::split(call.params.value("news_id"), ",")) {
            if (!id.empty()) {
                ids.insert(base::text::longLongValue(id));
            }
        }
        store->removeNotices(call.viewer(), ids);
        return otherRemove ? otherRemove(call) : base::Value(base::Dictionary{{"result", base::Value(1)}});
    });
    router.add("lbsgroup/placePoiList4Group", ApiRouter::Access::Session, placesForGroup);
    const auto memberships = [store](uint64_t uid) {
        return store->with([uid](std::vector<GroupApiGroup>& groups) {
            std::vector<Membership> memberships;
            for (const auto& group : groups) {
                if (!group.dismissed && group.member(uid)) {
                    memberships.push_back({group.id, group.name, groupApiHeadPath(group)});
                }
            }
            return memberships;
        });
    };
    return {memberships, [store] { return store->saved(); },
            [store](const base::Value& saved) { store->restore(saved); }};
}

} // namespace server
