#pragma once
// The location-based groups' face: a group's page, which chats, feeds, homes and the group lists open.
//
// Main thread only.

#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/GroupsShared/KNGroupPageRoute.h"
#include "KNClasses/Floors/Main/KNRoute.h"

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

    // Creating a group: the guide through what is missing, or the places of a kind (1 school, 2 office
    // building, 3 residence), each with the member's qualification.
    struct CreationGuide {
        KNGroupCreationGuideItem qualification;

        base::Value toValue() const { return qualification.toValue(); }
        static CreationGuide fromValue(const base::Value& value) {
            return {KNGroupCreationGuideItem::initWithDictionary(value)};
        }
    };
    static constexpr KNRoute<CreationGuide> kCreationGuide{"KNGroupCreationGuide0ViewController"};
    struct PlaceList {
        KNGroupCreationGuideItem qualification;
        int32_t placeType = 1;

        base::Value toValue() const {
            base::Value value = qualification.toValue();
            value.set("groupCategory", int64_t{1});
            value.set("groupPoiCategoryType", int64_t{placeType});
            return value;
        }
        static PlaceList fromValue(const base::Value& value) {
            return {KNGroupCreationGuideItem::initWithDictionary(value),
                    static_cast<int32_t>(KNRouteValue::readId(value, "groupPoiCategoryType").value_or(1))};
        }
    };
    static constexpr KNRoute<PlaceList> kPlaceList{"KNGroupPoiListViewController"};
    // The introduction of groups, which leads on to creating one.
    static constexpr KNRoute<KNNoParams> kUserGuide{"KNGroupUserGuidViewController"};

    // The page's class, to find it among the screens of a stack.
    static constexpr std::string_view kGroupPageClass = "KNGroupMainProfileViewController";

    static std::vector<std::string_view> names() {
        return {kGroupPage.name, kMemberList.name, kQRCard.name, kCreationGuide.name, kPlaceList.name, kUserGuide.name};
    }
};
