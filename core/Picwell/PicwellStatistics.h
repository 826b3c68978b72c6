#pragma once
// Where picture downloads report their timing: the statistics recorder of the settings feature sits far above
// this layer, so it installs its timed-record functions here when it is made. Every download opens a timed
// "loadImage" record with its URL and closes it when the bytes have arrived (or with the error flag when the
// transfer failed). Without an installed sink the records go nowhere. Thread-safe.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class PicwellStatistics {
public:
    static constexpr std::string_view kLoadImageIdentifier = "loadImage";

    struct TimedRecordSink {
        // addRecordWithIdentifier:extras:expand:timed: with no expansion and timed set.
        std::function<void(std::string_view identifier, const std::vector<std::string>& extras)> begin;
        // endAddRecordWithIdentifier:extras:expand:error: with no expansion.
        std::function<void(std::string_view identifier, const std::vector<std::string>& extras, bool error)> end;
    };

    static void setTimedRecordSink(TimedRecordSink sink);
    static void beginTimedRecord(std::string_view identifier, const std::vector<std::string>& extras);
    static void endTimedRecord(std::string_view identifier, const std::vector<std::string>& extras, bool error);
};
