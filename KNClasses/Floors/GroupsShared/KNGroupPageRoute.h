#pragma once
// A group's page as the rows and panes of the groups' floor open it; the groups' face offers the same route to
// the features.
//
// Main thread only.

#include "KNClasses/Floors/Main/KNRoute.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string>

struct KNGroupPageRoute {
    // A group by its id; the statistics of the opening ("log_info", a JSON text) when the opener counts it.
    struct Params {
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
        static Params fromValue(const base::Value& value) {
            Params page{KNRouteValue::readId(value, value.contains("groupid") ? "groupid" : "groupId").value_or(0),
                        std::nullopt};
            if (const auto log = value.find("log_info").asString()) {
                page.logInfo = std::string(*log);
            }
            return page;
        }
    };
    static constexpr KNRoute<Params> kRoute{"KNGroupMainProfileViewController"};
};
