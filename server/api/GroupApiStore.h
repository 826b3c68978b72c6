#pragma once
// The stand-in's location-based groups as the group API's files share them: the places, people and groups of
// its world, the store that keeps them as the client changes them (one per server, behind its own lock), and
// how a group and its members read in a reply.

#include "server/ApiRouter.h"

#include "platform/base/Value.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace server::group_api {

// The members of a group, told whenever a call changed them, as the group API registers it.
using MembersChanged = std::function<void(int64_t group, std::vector<uint64_t> members)>;

struct GroupApiPlace {
    int64_t id;
    const char* name;
    double latitude;
    double longitude;
};

const std::vector<GroupApiPlace>& groupApiPlaces();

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

std::vector<GroupApiGroup> groupApiWorld();

// A group notice as the notice list delivers it: the ids, people and heads as one-element arrays.
base::Value groupApiNotice(int64_t id, int kind, int64_t group, uint64_t user, const std::string& name,
                           const std::string& title, int64_t time);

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
    void setMembersObserver(MembersChanged observer) {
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
    MembersChanged membersChanged_;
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

const GroupApiPlace* groupApiPlace(int64_t id);

// Kilometres along the earth's surface.
double groupApiDistance(double lat1, double lon1, double lat2, double lon2);

std::optional<double> groupApiDegrees(const ApiCall& call, std::string_view key);

int64_t groupApiNumber(const ApiCall& call, std::string_view key, int64_t fallback);

int64_t groupApiNowMillis();

base::Value groupApiCode(int code, std::string_view summary);

base::Value groupApiMemberEntry(const ApiCall& call, const GroupApiMember& member);

std::string groupApiHeadPath(const GroupApiGroup& group);

base::Value groupApiEntry(const ApiCall& call, const GroupApiGroup& group, std::optional<double> distance);

base::Value groupApiList(base::Array list);

// Creating a group: whether the member may, the places a new group can be at, the creation itself and the
// phone binding it may ask for first.
base::Value qualifiedToCreate(GroupApiStore& store, ApiCall& call);
base::Value placesForGroup(ApiCall& call);
base::Value createGroup(GroupApiStore& store, ApiCall& call);
base::Value verifyMobileBind(GroupApiStore& store, ApiCall& call);
base::Value bindMobile(GroupApiStore& store, ApiCall& call);

} // namespace server::group_api
