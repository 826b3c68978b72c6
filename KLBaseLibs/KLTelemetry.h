#pragma once
// Where the layers below the settings feature hand its telemetry what they measure: the `misc` text that
// rides on every API call and the counted user actions (the action log's), timed and plain records (the
// statistics recorder's), such as the "loadImage" timing of every picture load, whether the HTTP engine or the
// picture downloader fetches it, or the page view of every base screen. The feature installs its functions
// when its singletons are made (KNActionLogManager::getInstance, KNStatistician::sharedStatistican), which the
// application does at launch.
//
// Without an installed source a call carries no misc; without a sink the records go nowhere. Thread-safe:
// the engine's workers report from their threads.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KLTelemetry {
public:
    // The timed record of one picture load; its one extra is the picture's URL.
    static constexpr std::string_view kLoadImageIdentifier = "loadImage";

    // getMiscWithHtf: with no action code.
    using MiscSource = std::function<std::string()>;
    struct TimedRecordSink {
        // addRecordWithIdentifier:extras:expand:timed: with no expansion and timed set.
        std::function<void(std::string_view identifier, const std::vector<std::string>& extras)> begin;
        // endAddRecordWithIdentifier:extras:expand:error: with no expansion.
        std::function<void(std::string_view identifier, const std::vector<std::string>& extras, bool error)> end;
    };

    static void setMiscSource(MiscSource source);
    static std::optional<std::string> misc();

    static void setTimedRecordSink(TimedRecordSink sink);
    static void beginTimedRecord(std::string_view identifier, const std::vector<std::string>& extras);
    static void endTimedRecord(std::string_view identifier, const std::vector<std::string>& extras, bool error);

    // addRecordWithIdentifier:extras:expand:timed: with neither expansion nor timing, such as a page view.
    using RecordSink = std::function<void(std::string_view identifier, const std::vector<std::string>& extras)>;
    static void setRecordSink(RecordSink sink);
    static void addRecord(std::string_view identifier, const std::vector<std::string>& extras);

    // addAnActionWithHtf: one more of a user action, by its code text.
    using ActionSink = std::function<void(std::string_view code)>;
    static void setActionSink(ActionSink sink);
    static void addAction(std::string_view code);
};
