#pragma once
// The location-based groups of the stand-in's world, kept in one store per server that follows what the
// client posts: places around the universities of Haidian with their groups, the member's own groups, one
// group's profile and members, joining (at once for a group of type 0, by request otherwise), leaving,
// removing, inviting, renaming, handing over, the notice switch, visibility, dissolving, reports, head
// pictures, code pictures, the places near a position ("lbsgroup/getPOIsByLocation", by distance, paged)
// and groups by keyword, and whether a member may create a group: 王小明 lacks only a bound phone, 李娜 has
// reached her limit and 张伟 has no real name.
//
// 王小明 owns 北大校友群 (type 1), 五道口美食群 (type 0) and the 60 members of 凯沃同学会 (赵敏 among them, an id
// beyond 32 bits), administers 清华跑步群 and is a member of 北大读书会 (type 0, frozen: its profile answers
// 28005); 中关村创业群 (type 0, 张伟's) he has not joined. A refusal the world makes answers code 0 with a summary:
// the owner leaving, a member removing, anyone but the owner renaming, handing over, hiding or dissolving,
// joining a frozen group.

#include "server/ApiRouter.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace server {

struct GroupApi {
    // A group the member belongs to, for the chat host's room list; its head with the hosts unexpanded.
    struct Membership {
        int64_t id = 0;
        std::string name;
        std::string headPath;
    };
    using MembershipsOf = std::function<std::vector<Membership>(uint64_t uid)>;
    // The members of a group (none once it is dissolved): every group's when registered, then each group's
    // whenever a call changed them. Called outside the groups' lock.
    using MembersChanged = std::function<void(int64_t group, std::vector<uint64_t> members)>;

    // The member's groups as the methods registered here keep them, and the groups to keep with the server's
    // state (their members, requests and new groups) and to restore from it.
    struct Store {
        MembershipsOf membershipsOf;
        std::function<base::Value()> saved;
        std::function<void(const base::Value&)> restore;
    };
    static Store registerIn(ApiRouter& router, MembersChanged membersChanged = {});
};

} // namespace server
