/*
 * Tells a member whether another group may be created, lists the places it can be put at, creates
 * it, and binds a phone by a code. One static place table serves both the paged listing and
 * createGroup, which checks the chosen id against it. The allowance of two is worked out in
 * qualifiedToCreate and again in createGroup from the same built-in count plus the store's, so the
 * two must change together. Phone binding takes two calls, verifyMobileBind and then bindMobile,
 * with the store carrying the state between them.
 */
#include "server/api/GroupApiStore.h"

#include "server/ApiError.h"
#include "server/ServerState.h"
#include "server/World.h"

#include "platform/base/Text.h"
#include "server/api/AccountsApi.h"

#include <cmath>
#include <cstdlib>

namespace server::group_api {

// 李娜 has used her allowance, 张伟 gave no real name until he saves one, 王小明 has no bound phone until he binds
// one (here or on the security page), 陈静 has no real head picture until she uploads one.
base::Value qualifiedToCreate(GroupApiStore& store, ApiCall& call) {
    base::Value reply;
    const uint64_t who = call.viewer();
    // Built-in groups plus those the store counts. Member 200000002 starts at 2 and is already at
    // the limit; anyone else reaches it with a second new group.
    const int64_t created = (who == 200000002 ? 2 : 0) + store.created(who);
    const int64_t allowed = 2;
    bool named = true;
    bool bound = store.isBound(who);
    {
        // filledInfo and boundMobiles are read under the members' mutex. The store was asked
        // before it was taken and the posts are read after it is released, so neither call runs
        // with this lock held.
        MemberChanges& members = call.state.members();
        std::lock_guard lock(members.mutex);
        if (who == 200000003) {
            // An entry with an empty name counts as no name, just like a missing entry.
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
    // Depends on the count alone. The name, head and phone flags below are reported beside it and
    // do not change it.
    reply.set("can_create", created < allowed ? 1 : 0);
    reply.set("can_create_count", allowed);
    // The built-in groups and the new ones go out in separate fields; their sum is what was
    // compared with the allowance.
    reply.set("group_created_count", who == 200000002 ? int64_t{2} : int64_t{0});
    reply.set("audit_group_count", store.created(who));
    reply.set("is_real_name", named ? 1 : 0);
    reply.set("is_real_head_img", headed ? 1 : 0);
    reply.set("has_school", 1);
    reply.set("has_company", 0);
    reply.set("has_gender", 1);
    reply.set("has_birthday", 1);
    // A phone bound through the store or recorded in boundMobiles turns this to 1 for member
    // 200000001; other members get 1 regardless.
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

// Built once, on the first call, and constant afterwards, so placesForGroup can keep pointers into
// it while it sorts.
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
    // groupApiNumber gives 0 for an absent coordinate, so two zeros are taken as no position. A
    // single zero is let through.
    if (lat == 0 && lon == 0) {
        return errorReply(ApiError::MissingParameter, "缺少参数 lat_gps");
    }
    const int64_t category = groupApiNumber(call, "category_type", 0);
    const std::string keyword = call.params.value("k");
    // The size is held to 1..100 and the page to at least 1, which keeps the start index below
    // from going negative.
    const int64_t pageSize = std::clamp<int64_t>(groupApiNumber(call, "page_size", 20), 1, 100);
    const int64_t page = std::max<int64_t>(1, groupApiNumber(call, "page", 1));
    std::vector<std::pair<double, const GroupApiCreationPlace*>> near;
    for (const auto& place : groupApiCreationPlaces()) {
        // The client sends millionths of a degree: 39992800 becomes 39.9928.
        const double distance = groupApiDistance(lat / 1e6, lon / 1e6, place.latitude, place.longitude);
        // A keyword switches the kind filter off, so a search covers schools, offices and
        // residences together. The 10 km limit below applies either way.
        const bool kind = category == 0 || !keyword.empty() || place.category == category;
        const bool named = keyword.empty() || std::string_view(place.name).find(keyword) != std::string_view::npos;
        if (distance <= 10 && kind && named) {
            near.emplace_back(distance, &place);
        }
    }
    // Stable, so places at equal distance keep their table order and do not move between pages.
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    base::Array list;
    // Page 2 of size 20 starts at index 20. A page past the end skips the loop and returns an
    // empty list with the full count.
    for (size_t i = static_cast<size_t>((page - 1) * pageSize);
         i < near.size() && list.size() < static_cast<size_t>(pageSize); ++i) {
        const GroupApiCreationPlace& place = *near[i].second;
        base::Value entry;
        entry.set("pid", std::to_string(place.id));
        entry.set("poi_name", place.name);
        entry.set("address", std::string("北京市海淀区") + place.name);
        // Rounded rather than cut off, since a product such as 39.9928 * 1e6 can land just under
        // the whole number and lose one unit.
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
    // The coordinates need only be present here; where the group is placed comes from poi_id.
    if (name.empty() || call.params.value("latitude").empty() || call.params.value("longitude").empty()) {
        return groupApiCode(0, "缺少群名称或位置");
    }
    const uint64_t who = call.viewer();
    // Same sum as in qualifiedToCreate, checked before nextId so that a refused request uses up no
    // id.
    if ((who == 200000002 ? 2 : 0) + store.created(who) >= 2) {
        return groupApiCode(0, "你创建的群已达上限");
    }
    const int64_t place = groupApiNumber(call, "poi_id", 0);
    const base::Value* known = call.state.world().member(who);
    // Filled by position, so the order must match the fields of GroupApiGroup. A poi_id outside
    // the table, such as 999, is stored as 0. The group starts with one member and room for 100,
    // and its creator is listed with identity 1, under an empty name if the world does not know
    // them.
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
    // Just the exact text "0" hides the group; a missing or different value leaves it visible.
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
    // Eleven characters, digits throughout, the first a 1. A country prefix or spaces make it
    // fail, and then no code is recorded in the store.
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

// The code is compared first, so a wrong one never reaches store.bind. A refusal by the store gets
// the same reply as a wrong code.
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

} // namespace server::group_api
