#pragma once
// What the network layer hands to the telemetry of the settings feature, which sits above it: the `misc`
// text that rides on every API call (the action log) and the timed records of picture loads (the statistics
// recorder). The feature installs its functions when its singletons are made (KNActionLogManager::getInstance,
// KNStatistician::sharedStatistican), which the application does at launch.
//
// Without an installed source a call carries no misc; without a sink the records go nowhere. Thread-safe:
// the engine's workers report from their threads.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KCTelemetry {
public:
    // getMiscWithHtf: with no action code.
    using MiscSource = std::function<std::string()>;
    struct TimedRecordSink {
        // addRecordWithIdentifier:extras:expand:timed: with timed true.
        std::function<void(std::string_view identifier, const std::vector<std::string>& extras)> begin;
        // endAddRecordWithIdentifier:extras:expand:error:.
        std::function<void(std::string_view identifier, const std::vector<std::string>& extras, bool error)> end;
    };

    static void setMiscSource(MiscSource source);
    static std::optional<std::string> misc();

    static void setTimedRecordSink(TimedRecordSink sink);
    static void beginTimedRecord(std::string_view identifier, const std::vector<std::string>& extras);
    static void endTimedRecord(std::string_view identifier, const std::vector<std::string>& extras, bool error);
};
