#include "server/api/GroupApi.h"

#include "server/ApiError.h"
#include "server/ServerState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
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

struct GroupApiGroup {
    int64_t id;
    const char* name;
    int64_t place;
    int64_t members;
    int64_t capacity;
    const char* showType;
    const char* extra;
    const char* description;
    std::vector<uint64_t> memberIds;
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

const std::vector<GroupApiGroup>& groupApiGroups() {
    static const std::vector<GroupApiGroup> groups{
        {7001, "北大校友群", 100, 41, 50, "1|0", "每周五校友聚会", "北大的同学们", {200000001, 200000002}},
        {7002, "五道口美食群", 101, 23, 100, "0|1", "", "吃遍五道口", {200000001}},
        {7003, "清华跑步群", 102, 12, 100, "0|0", "清晨六点操场见", "一起跑步", {200000003}},
        {7004, "中关村创业群", 103, 88, 100, "", "", "创业交流", {}},
        {7005, "北大读书会", 100, 9, 100, "0|1", "", "每月一本书", {200000002}},
    };
    return groups;
}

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

base::Value groupApiEntry(const ApiCall& call, const GroupApiGroup& group, std::optional<double> distance) {
    base::Value entry;
    entry.set("group_id", group.id);
    entry.set("group_number", std::to_string(group.id + 100000));
    entry.set("group_name", group.name);
    const std::string head = "{img}/group/" + std::to_string(group.id) + ".png";
    entry.set("group_img_url", call.state.expandHosts(std::string_view(head)));
    entry.set("group_members_count", group.members);
    entry.set("max_member_count", group.capacity);
    entry.set("show_type", group.showType);
    entry.set("extra", group.extra);
    entry.set("group_description", group.description);
    entry.set("group_type", int64_t{1989});
    const bool joined =
        std::find(group.memberIds.begin(), group.memberIds.end(), call.viewer()) != group.memberIds.end();
    entry.set("has_already_joined", joined ? 1 : 0);
    entry.set("identity", joined ? (group.memberIds.front() == call.viewer() ? 1 : 3) : 0);
    if (const auto* place = groupApiPlace(group.place)) {
        entry.set("poi_name", place->name);
        entry.set("latitude", place->latitude);
        entry.set("longitude", place->longitude);
    }
    entry.set("group_disatance", distance ? std::to_string(*distance) : std::string("null"));
    return entry;
}

base::Value groupsForUser(ApiCall& call) {
    base::Array list;
    for (const auto& group : groupApiGroups()) {
        if (std::find(group.memberIds.begin(), group.memberIds.end(), call.viewer()) != group.memberIds.end()) {
            list.push_back(groupApiEntry(call, group, std::nullopt));
        }
    }
    base::Value reply;
    reply.set("count", static_cast<int64_t>(list.size()));
    reply.set("group_list", base::Value(std::move(list)));
    return reply;
}

base::Value groupProfile(ApiCall& call) {
    const int64_t id = groupApiNumber(call, "group_id", 0);
    for (const auto& group : groupApiGroups()) {
        if (group.id == id) {
            return groupApiEntry(call, group, std::nullopt);
        }
    }
    return errorReply(ApiError::NotFound, "群不存在");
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
base::Value poisByLocation(ApiCall& call) {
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
    for (size_t i = first; i < near.size() && list.size() < static_cast<size_t>(count); ++i) {
        const auto& [distance, place] = near[i];
        base::Array groups;
        for (const auto& group : groupApiGroups()) {
            if (group.place == place->id) {
                groups.push_back(groupApiEntry(call, group, distance));
            }
        }
        base::Value entry;
        entry.set("poi_id", std::to_string(place->id));
        entry.set("poi_name", place->name);
        entry.set("poi_distance", distance);
        entry.set("groups", base::Value(base::Dictionary{{"count", base::Value(static_cast<int64_t>(groups.size()))},
                                                         {"group_list", base::Value(std::move(groups))}}));
        list.push_back(std::move(entry));
    }
    base::Value reply;
    reply.set("poi_group_list", base::Value(std::move(list)));
    reply.set("has_more", first + static_cast<size_t>(count) < near.size() ? 1 : 0);
    return reply;
}

// Groups whose name holds the keyword, nearest first when a position is given.
base::Value groupsByKeyword(ApiCall& call) {
    const std::string keyword = call.params.value("key_words");
    if (keyword.empty())
        return errorReply(ApiError::MissingParameter, "缺少参数 key_words");
    const auto lat = groupApiDegrees(call, "latitude");
    const auto lon = groupApiDegrees(call, "longitude");
    const bool located = lat && lon && (*lat != 0 || *lon != 0);
    const int64_t offset = std::max<int64_t>(0, groupApiNumber(call, "offset", 0));
    const int64_t count = std::max<int64_t>(1, groupApiNumber(call, "count", 10));
    std::vector<std::pair<double, const GroupApiGroup*>> found;
    for (const auto& group : groupApiGroups()) {
        if (std::string_view(group.name).find(keyword) == std::string_view::npos) {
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
}

base::Value qualifiedToCreate(ApiCall& call) {
    base::Value reply;
    const uint64_t who = call.viewer();
    reply.set("can_create", who == 200000002 ? 0 : 1);
    reply.set("can_create_count", int64_t{2});
    reply.set("group_created_count", who == 200000002 ? int64_t{2} : int64_t{0});
    reply.set("audit_group_count", int64_t{0});
    reply.set("is_real_name", who == 200000003 ? 0 : 1);
    reply.set("is_real_head_img", 1);
    reply.set("has_school", 1);
    reply.set("has_company", 0);
    reply.set("has_gender", 1);
    reply.set("has_birthday", 1);
    reply.set("has_mobile_binded", who == 200000001 ? 0 : 1);
    return reply;
}

} // namespace

void GroupApi::registerIn(ApiRouter& router) {
    router.add("lbsgroup/getGroupsForUser", ApiRouter::Access::Session, groupsForUser);
    router.add("lbsgroup/getGroupProfile", ApiRouter::Access::Session, groupProfile);
    router.add("lbsgroup/reportGroup", ApiRouter::Access::Session, reportGroup);
    router.add("lbsgroup/getPOIsByLocation", ApiRouter::Access::Session, poisByLocation);
    router.add("lbsgroup/getGroupsByKeyword", ApiRouter::Access::Session, groupsByKeyword);
    router.add("lbsgroup/isQualifiedToCreateGroup", ApiRouter::Access::Session, qualifiedToCreate);
}

} // namespace server
