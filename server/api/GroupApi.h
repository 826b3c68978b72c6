#pragma once
// The location-based groups of the stand-in's world: a few groups at places around the universities of
// Haidian, the member's own groups ("lbsgroup/getGroupsForUser"), one group's profile, reports, the places
// near a position with their groups ("lbsgroup/getPOIsByLocation", by distance, paged by offset and count),
// groups by keyword (paged the same way) and whether a member may create a group: 王小明 lacks only a bound
// phone, 李娜 has reached her limit and 张伟 has no real name.

#include "server/ApiRouter.h"

namespace server {

struct GroupApi {
    static void registerIn(ApiRouter& router);
};

} // namespace server
