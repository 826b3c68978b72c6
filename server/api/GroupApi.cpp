/*
 * Answers the calls on location-based groups from one shared store, whose lock is held while a
 * handler reads or changes groups inside with or withGroup. Changes by a group's members mostly
 * pass through groupApiChange, which checks the caller's identity first: 1 is the owner, 2 an
 * administrator, 3 an ordinary member. After each handler that takes the store, the store tells
 * its observer about members. Registration also takes over two news methods and keeps their former
 * handlers for everything that is not a group notice, so it has to come after those were
 * registered.
 */
#include "server/api/GroupApi.h"
#include "server/api/GroupApiStore.h"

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

using namespace group_api;

// A dismissed group stays in the store with a flag, so a listing has to leave it out itself. The
// empty last argument stands for the distance, which is unknown without a position.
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
        // State 4 is a frozen group, as the refusal says. It exists, so it gets a code of its own
        // instead of the one for an unknown group.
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
        // Here the offset counts members, not pages. Negative values are raised to 0 before the
        // cast to size_t, which would turn them into huge numbers.
        const size_t offset = paged ? static_cast<size_t>(std::max<int64_t>(0, groupApiNumber(call, "offset", 0))) : 0;
        const size_t count = paged ? static_cast<size_t>(std::max<int64_t>(0, groupApiNumber(call, "count", 20)))
                                   : group->memberList.size();
        base::Array list;
        for (size_t i = offset; i < group->memberList.size() && list.size() < count; ++i) {
            list.push_back(groupApiMemberEntry(call, group->memberList[i]));
        }
        base::Value reply;
        // Counts the whole group, not the rows sent: with 45 members, offset 40 and count 20 give
        // 5 rows and a count of 45, from which the client can tell that the list has ended.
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
    // Type 2 groups want a reason. This has to come before apply, which remembers the application
    // and would refuse the second try, made with a reason, as a repeat.
    if (wantsText && call.params.value("reason").empty()) {
        return groupApiCode(0, "请填写申请理由");
    }
    if (!store.apply(call.viewer(), static_cast<int64_t>(*id))) {
        return errorReply(20702, "你已经申请过加入该群组");
    }
    // The owner hears of a request once the store's lock is let go.
    std::optional<base::Value> notice;
    uint64_t owner = 0;
    // The lock was let go after the first look at the group, so its state is tested again here
    // instead of being carried over.
    base::Value reply = store.withGroup(static_cast<int64_t>(*id), [&](GroupApiGroup* group) {
        if (group && group->state == 4) {
            return groupApiCode(0, "该群已被冻结，无法加入");
        }
        if (group && group->type == 0 && !group->member(call.viewer())) {
            const base::Value* known = call.state.world().member(call.viewer());
            const std::string name = known ? std::string((*known)["user_name"].asString().value_or("")) : "";
            // The new member gets identity 3, an ordinary member. A caller the world does not know
            // joins with an empty name.
            group->memberList.push_back({call.viewer(), name, 1, 3});
            // The number of members is kept beside the list, and recommendGroups sorts by it, so
            // whoever adds to or erases from the list has to adjust it too.
            ++group->members;
            base::Value reply = groupApiCode(1, "加入成功");
            reply.set("result", 1);
            return reply;
        }
        if (group) {
            const base::Value* known = call.state.world().member(call.viewer());
            const std::string name = known ? std::string((*known)["user_name"].asString().value_or("")) : "";
            for (const auto& member : group->memberList) {
                // Only the owner is told of a request, although handleJoinRequest lets
                // administrators answer it as well.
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
    // Joining at once and the refusal of a frozen group leave the notice empty, so only a request
    // gets here. The notice is numbered now, since its id comes from the store.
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
    // The number given is the highest identity admitted: 1 lets only the owner through, 2
    // administrators as well, 3 the whole group. Somebody who is no member gets the same refusal
    // as one with too few rights. The group and member handed to the change are references into
    // the store, so it must not keep them after it returns.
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
    // The default of -1 tells a missing answer from 0, which is a refusal.
    const int64_t answer = groupApiNumber(call, "is_accepted", -1);
    if (applicant == 0 || answer < 0) {
        return groupApiCode(0, "缺少参数");
    }
    return groupApiChange(
        store, call, 2, "只有群主和管理员可以处理申请", [&](GroupApiGroup& group, const GroupApiMember&) {
            // Somebody who is already in the group is not added twice, for instance when two
            // administrators agree to the same request; the second still reads that it was agreed.
            // A number other than 1 or 2 counts as a refusal and changes nothing.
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
        // Keeps a group from being left without an owner: transferGroup has to make the caller an
        // ordinary member first.
        if (me.identity == 1) {
            return groupApiCode(0, "群主不能退出群组，请先转让");
        }
        // The id is copied because the member passed in lives in the very list that is erased
        // from; the reference would point at another entry, or at none, while elements move.
        const uint64_t uid = me.uid;
        std::erase_if(group.memberList, [uid](const GroupApiMember& m) { return m.uid == uid; });
        --group.members;
        return groupApiCode(1, "已退出该群");
    });
}

// Reads ids separated by commas, in their order, and drops the pieces that are no number:
// "12,abc,,34" gives 12 and 34.
std::vector<uint64_t> groupApiIds(const std::string& text) {
    std::vector<uint64_t> ids;
    size_t start = 0;
    // The comparison includes the size, so the text after a last comma is looked at as well; start
    // then becomes size + 1 and the loop ends, for empty text after one round.
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        uint64_t id = 0;
        const auto [end, error] = std::from_chars(text.data() + start, text.data() + comma, id);
        // The number has to fill the whole piece, so "12a" and " 12" are dropped, as are an empty
        // piece and one too large for 64 bits.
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
            // The whole list is checked before anybody is removed, so one forbidden or unknown id
            // leaves the group as it was.
            for (const uint64_t id : ids) {
                const GroupApiMember* target = group.member(id);
                // Only members with a higher number, and so fewer rights, can be removed: an
                // administrator (2) removes ordinary members (3) but no other administrator, and
                // the owner removes both. Equal numbers are refused, which also keeps callers from
                // removing themselves.
                if (!target || target->identity <= me.identity) {
                    return groupApiCode(0, "没有权限移除该成员");
                }
            }
            // Erasing moves the entries of the list, so the caller's own entry must not be read
            // from here on; the comparisons with it are done above.
            for (const uint64_t id : ids) {
                std::erase_if(group.memberList, [id](const GroupApiMember& m) { return m.uid == id; });
                --group.members;
            }
            return groupApiCode(1, "已移除");
        });
}

base::Value inviteMembers(GroupApiStore& store, ApiCall& call) {
    return groupApiChange(store, call, 3, "你不是该群成员", [&](GroupApiGroup&, const GroupApiMember&) {
        // The friends are named by the same comma list as in deleteMembers, and one readable id is
        // enough.
        return groupApiIds(call.params.value("user_ids")).empty() ? groupApiCode(0, "请选择好友")
                                                                  : groupApiCode(1, "邀请已发送");
    });
}

base::Value updateGroupProfile(GroupApiStore& store, ApiCall& call) {
    return groupApiChange(store, call, 1, "只有群主可以修改群资料", [&](GroupApiGroup& group, const GroupApiMember&) {
        // An empty or missing field means no change, so the name and the description can be sent
        // one without the other. Empty text therefore does not clear either of them.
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
        // A missing target reads as 0 and is refused like a stranger. Transfer to oneself is
        // refused too, as the loop below would find the same member both as new and as former
        // owner.
        if (to == from || !group.member(to)) {
            return groupApiCode(0, "只能转让给本群成员");
        }
        for (auto& member : group.memberList) {
            // Both changes happen in one pass, so the group has exactly one owner afterwards. The
            // former owner becomes an ordinary member, not an administrator, and the others keep
            // their identity.
            member.identity = member.uid == to ? 1 : member.uid == from ? 3 : member.identity;
        }
        return groupApiCode(1, "转让成功");
    });
}

base::Value setVisualState(GroupApiStore& store, ApiCall& call) {
    return groupApiChange(store, call, 1, "只有群主可以设置", [&](GroupApiGroup& group, const GroupApiMember&) {
        // Only "1" makes the group visible; another value, or none, hides it.
        group.visible = call.params.value("visual_state") == "1" ? 1 : 0;
        return groupApiCode(1, "设置成功");
    });
}

base::Value dismissGroup(GroupApiStore& store, ApiCall& call) {
    return groupApiChange(store, call, 1, "只有群主可以解散群组", [&](GroupApiGroup& group, const GroupApiMember&) {
        // The group is flagged and not erased; the listings here test the flag, as does the list
        // of memberships handed out by registerIn.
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
    // Tested before the store is locked, so a call without a picture is refused whatever the
    // caller's rights are.
    if (!call.part("data")) {
        return errorReply(ApiError::MissingParameter, "缺少图片");
    }
    return groupApiChange(store, call, 2, "没有权限修改群头像", [&](GroupApiGroup& group, const GroupApiMember&) {
        // The path keeps the "{img}" placeholder and only the reply gets the real host, so the
        // stored group does not depend on the host's address. Group 7001 gets
        // "{img}/group/7001_new.png".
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
        // Group 7004 is the one without an address, and 7005 gets a path without its extension;
        // others get one such as "{img}/group/code/7001.png".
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
    // The limit of 20 stands here and again in the sentence below, so both have to change
    // together.
    reply.set("max_number", int64_t{20});
    reply.set("result", "你已加入" + std::to_string(joined) + "个群，最多可加入20个群");
    return reply;
}

// The groups the member has not joined, the busiest first.
base::Value recommendGroups(GroupApiStore& store, ApiCall& call) {
    return store.with([&](std::vector<GroupApiGroup>& groups) {
        // The pointers lead into the store's own list, so sorting and building the rows have to
        // finish before the lock is let go.
        std::vector<const GroupApiGroup*> found;
        for (const auto& group : groups) {
            // Freshman groups have a list of their own (freshmanGroups), and a frozen group would
            // refuse whoever tried to join it.
            if (!group.dismissed && !group.freshman && group.state != 4 && !group.member(call.viewer())) {
                found.push_back(&group);
            }
        }
        // Groups of equal size keep the store's order, so repeated calls give the same list.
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
            // The page is compared as text and does not depend on the group, so an unknown page
            // gets an empty list and no error. Place 100 is the one whose groups these pages show.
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
    // The ids follow the order of the names, from 1 for the first to 10 for the last, so a new
    // name belongs at the end; elsewhere it would shift the ids after it.
    for (const char* name : {"校友", "美食", "运动", "读书", "创业", "电影", "摄影", "旅行", "音乐", "游戏"}) {
        tags.push_back(base::Value(base::Dictionary{{"tag_id", base::Value(id++)}, {"tag_name", base::Value(name)}}));
    }
    base::Value reply;
    // Read before the list is moved into the reply, after which its size could no longer be relied
    // on.
    reply.set("count", static_cast<int64_t>(tags.size()));
    reply.set("valid_group_tag_list", base::Value(std::move(tags)));
    return reply;
}

base::Value reportGroup(ApiCall& call) {
    // Only the presence of the id is tested; without the store, the handler does not look up
    // whether it names a group.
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
    // Holds pointers into the table of places beyond the loop that fills it, so groupApiPlaces has
    // to return a table that outlives the call.
    std::vector<std::pair<double, const GroupApiPlace*>> near;
    for (const auto& place : groupApiPlaces()) {
        near.emplace_back(groupApiDistance(*lat, *lon, place.latitude, place.longitude), &place);
    }
    std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    base::Array list;
    // Here the offset counts pages: offset 2 with a count of 10 starts at the place with index 20.
    // The members' list, by contrast, takes an offset in rows.
    const auto first = static_cast<size_t>(offset * count);
    // Finding and sorting the places needs nothing from the store, so the lock is held only while
    // the groups are read.
    store.with([&](std::vector<GroupApiGroup>& groups) {
        for (size_t i = first; i < near.size() && list.size() < static_cast<size_t>(count); ++i) {
            const auto& [distance, place] = near[i];
            base::Array found;
            for (const auto& group : groups) {
                if (group.place == place->id && !group.dismissed && !group.freshman) {
                    // A group has no position of its own and is shown at the distance of its
                    // place.
                    found.push_back(groupApiEntry(call, group, distance));
                }
            }
            base::Value entry;
            entry.set("poi_id", std::to_string(place->id));
            entry.set("poi_name", place->name);
            entry.set("poi_distance", distance);
            // The parts of a braced list are evaluated from left to right, so the size is read
            // before the groups are moved out in the second entry. Swapping the entries would
            // spoil the count.
            entry.set("groups", base::Value(base::Dictionary{{"count", base::Value(static_cast<int64_t>(found.size()))},
                                                             {"group_list", base::Value(std::move(found))}}));
            list.push_back(std::move(entry));
        }
        return 0;
    });
    base::Value reply;
    reply.set("poi_group_list", base::Value(std::move(list)));
    // With 25 places and a count of 10, offset 1 covers up to 20 and leaves more; offset 2 reaches
    // 30 and does not.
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
    // The position 0, 0 is treated as none given, as if both degrees had been left out.
    const bool located = lat && lon && (*lat != 0 || *lon != 0);
    const int64_t offset = std::max<int64_t>(0, groupApiNumber(call, "offset", 0));
    const int64_t count = std::max<int64_t>(1, groupApiNumber(call, "count", 10));
    return store.with([&](std::vector<GroupApiGroup>& groups) {
        std::vector<std::pair<double, const GroupApiGroup*>> found;
        for (const auto& group : groups) {
            // The keyword is matched byte by byte, so latin letters have to agree in case.
            if (group.dismissed || group.freshman || group.name.find(keyword) == std::string::npos) {
                continue;
            }
            const auto* place = groupApiPlace(group.place);
            // Without a position the distance is 0 for each group, and the stable sort below then
            // keeps the store's order. A group whose place is unknown also gets 0 and so comes
            // before those farther off.
            found.emplace_back(located && place ? groupApiDistance(*lat, *lon, place->latitude, place->longitude) : 0,
                               &group);
        }
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        base::Array list;
        const auto first = static_cast<size_t>(offset * count);
        for (size_t i = first; i < found.size() && list.size() < static_cast<size_t>(count); ++i) {
            // The distance is passed on only when a position was given; otherwise the 0 used for
            // sorting would be shown as a real one.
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
    // Works on the list it is handed without locking anything, so it has to be called from inside
    // the store's with, as both callers do.
    base::Array list;
    size_t index = 0;
    for (const auto& group : groups) {
        // The order of the tests matters: the index grows only for groups that passed the ones
        // before it, so it counts fitting groups and not all of them. With a first of 10, the
        // fitting groups 0 to 9 are passed over and the next ten are listed.
        if (group.freshman && !group.dismissed && !group.member(call.viewer()) && index++ >= first &&
            list.size() < 10) {
            list.push_back(groupApiEntry(call, group, std::nullopt));
        }
    }
    return list;
}

base::Value freshmanGroups(GroupApiStore& store, ApiCall& call) {
    // The offset is a page number: 2 becomes 20, the first group of the third page.
    const auto first = static_cast<size_t>(std::max<int64_t>(0, groupApiNumber(call, "offset", 0)) * 10);
    return store.with(
        [&](std::vector<GroupApiGroup>& groups) { return groupApiList(groupApiFreshmanGroups(groups, call, first)); });
}

// A new student's freshman groups and the members of the world who are not yet friends.
base::Value recommendFriendsAndGroups(GroupApiStore& store, ApiCall& call) {
    if (call.params.value("school_id").empty()) {
        return errorReply(ApiError::MissingParameter, "缺少参数 school_id");
    }
    // The rows are finished when the lock is let go; the friends below come from the world alone
    // and need no store.
    base::Array groups =
        store.with([&](std::vector<GroupApiGroup>& all) { return groupApiFreshmanGroups(all, call, 0); });
    const World& world = call.state.world();
    const int64_t pageSize = std::max<int64_t>(1, groupApiNumber(call, "page_size", 15));
    base::Array friends;
    // Walks the 19 ids from 200000001 to 200000019 and stops early once the page is full, so
    // members with other ids are not suggested. Ids without a member are skipped.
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

} // namespace

GroupApi::Store GroupApi::registerIn(ApiRouter& router, MembersChanged membersChanged) {
    auto store = std::make_shared<GroupApiStore>();
    // Set before a route exists that could change a group, so the observer misses no change made
    // through these routes.
    store->setMembersObserver(std::move(membersChanged));
    using Handler = base::Value (*)(GroupApiStore&, ApiCall&);
    // The router is captured by reference because this helper is used only during registration.
    // The handler that stays in the router holds the store by shared pointer and so keeps it
    // alive.
    const auto add = [&router, store](std::string_view method, Handler handler) {
        router.add(method, ApiRouter::Access::Session, [store, handler](ApiCall& call) {
            base::Value reply = handler(*store, call);
            // Comes after the handler has returned and its lock is released, and runs after calls
            // that only read as well. A handler registered straight with the router, as the tag
            // lists are, goes without it.
            store->tellMembers();
            return reply;
        });
    };
    add("lbsgroup/getGroupsForUser", groupsForUser);
    add("lbsgroup/getGroupProfile", groupProfile);
    // Both member calls share one function and differ in the flag. The lambdas capture nothing,
    // which is what lets them convert to the plain function pointer that add takes.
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
    // The handler is copied before the route is replaced. Without an earlier route it stays empty,
    // and the call falls back to an empty list.
    ApiRouter::Handler otherNews = news ? news->handler : ApiRouter::Handler();
    router.replace("news/newsList", ApiRouter::Access::Session, [store, otherNews](ApiCall& call) -> base::Value {
        // Only a request for group notices alone; the notification list's wider request goes on as before.
        const auto types = base::text::split(call.params.value("sub_types"), ",");
        // all_of is true for an empty list, hence the separate test: a request without types goes
        // to the former handler. "661,663" is answered here, while "661,5" goes on in full to the
        // former handler.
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
            // Doubled or trailing commas give empty pieces, which name no notice.
            if (!id.empty()) {
                ids.insert(base::text::longLongValue(id));
            }
        }
        // The ids may belong to either source, so the store gets them first and the former handler
        // then sees the unchanged call. Its reply is the one sent; if there is none, the answer is
        // 1.
        store->removeNotices(call.viewer(), ids);
        return otherRemove ? otherRemove(call) : base::Value(base::Dictionary{{"result", base::Value(1)}});
    });
    router.add("lbsgroup/placePoiList4Group", ApiRouter::Access::Session, placesForGroup);
    // Copies the id, name and picture path of each group while the lock is held, so the result
    // stays usable after later changes to the store.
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
    // The three functions each share ownership of the store, so they stay usable even if the
    // router is gone. They are matched to the fields of the returned struct by position, so their
    // order has to follow it.
    return {memberships, [store] { return store->saved(); },
            [store](const base::Value& saved) { store->restore(saved); }};
}

} // namespace server
