#pragma once
// The news feed's face: the join request of a group that asks why, which the group's page opens.
//
// Main thread only.

#include "KNClasses/Shell/Main/KNRoute.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct NewsFeedRoutes {
    // The group by its id; apply type 1 names the group's page as the source of the request, any other the feed.
    // Opened so, the screen tells the screen it returns to how the request went.
    struct JoinGroupReason {
        std::string groupId;
        int32_t applyType = 0;

        base::Value toValue() const {
            return base::Value(
                base::Dictionary{{"groupId", base::Value(groupId)}, {"applyType", base::Value(applyType)}});
        }
        static JoinGroupReason fromValue(const base::Value& value) {
            const base::Value& id = value["groupId"];
            return {id.asString() ? std::string(*id.asString()) : std::to_string(id.asInt64().value_or(0)),
                    static_cast<int32_t>(value["applyType"].asInt64().value_or(0))};
        }
    };
    static constexpr KNRoute<JoinGroupReason> kJoinGroupReason{"KNJoinGroupReasonController"};

    static std::vector<std::string_view> names() { return {kJoinGroupReason.name}; }
};
