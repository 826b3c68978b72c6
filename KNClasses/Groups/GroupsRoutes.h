#pragma once
// The location-based groups' face: a group's page, which chats, feeds, homes and the group lists open.
//
// Main thread only.

#include "KNClasses/Groups/Shared/KNGroupPageRoute.h"
#include "KNClasses/Shell/Main/KNRoute.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct GroupsRoutes {
    // A group by its id; the statistics of the opening ("log_info", a JSON text) when the opener counts it.
    using GroupPage = KNGroupPageRoute::Params;
    static constexpr KNRoute<GroupPage> kGroupPage = KNGroupPageRoute::kRoute;

    // A group's people: "kind" 0 the members, 1 inviting friends, 2 handing the group over.
    struct MemberList {
        int64_t groupId = 0;
        int32_t kind = 0;

        base::Value toValue() const {
            return base::Value(base::Dictionary{{"groupId", base::Value(groupId)}, {"kind", base::Value(kind)}});
        }
        static MemberList fromValue(const base::Value& value) {
            return {KNRouteValue::readId(value, "groupId").value_or(0),
                    static_cast<int32_t>(KNRouteValue::readId(value, "kind").value_or(0))};
        }
    };
    static constexpr KNRoute<MemberList> kMemberList{"KNGroupMembersListViewController"};

    // A group's QR card.
    struct QRCard {
        int64_t groupId = 0;

        base::Value toValue() const { return base::Value(base::Dictionary{{"groupId", base::Value(groupId)}}); }
        static QRCard fromValue(const base::Value& value) {
            return {KNRouteValue::readId(value, "groupId").value_or(0)};
        }
    };
    static constexpr KNRoute<QRCard> kQRCard{"KNGroupQRController"};

    // The page's class, to find it among the screens of a stack.
    static constexpr std::string_view kGroupPageClass = "KNGroupMainProfileViewController";

    static std::vector<std::string_view> names() { return {kGroupPage.name, kMemberList.name, kQRCard.name}; }
};
