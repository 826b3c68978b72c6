#pragma once
// The location-based groups' face: a group's page, which chats, feeds, homes and the group lists open.
//
// Main thread only.

#include "KNClasses/Shell/Main/KNRoute.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct GroupsRoutes {
    // A group by its id; the statistics of the opening ("log_info", a JSON text) when the opener counts it.
    struct GroupPage {
        int64_t groupId = 0;
        std::optional<std::string> logInfo;

        base::Value toValue() const {
            base::Dictionary value{{"groupid", base::Value(groupId)}};
            if (logInfo) {
                value.set("log_info", base::Value(*logInfo));
            }
            return base::Value(std::move(value));
        }
        // "groupId" is the older spelling, still read.
        static GroupPage fromValue(const base::Value& value) {
            GroupPage page{KNRouteValue::readId(value, value.contains("groupid") ? "groupid" : "groupId").value_or(0),
                           std::nullopt};
            if (const auto log = value.find("log_info").asString()) {
                page.logInfo = std::string(*log);
            }
            return page;
        }
    };
    static constexpr KNRoute<GroupPage> kGroupPage{"KNGroupMainProfileViewController"};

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
