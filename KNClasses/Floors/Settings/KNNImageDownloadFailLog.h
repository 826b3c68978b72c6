#pragma once
// The failed picture downloads worth reporting: time-outs and HTTP error statuses. Each becomes a usage record
// ("imgcheck": network kind, local address, resolver, address, "code,size") kept in the signed-in member's
// "image_download_fail_log". The fifth record starts one probe of the client's external address and resolver
// through the diagnosis endpoints; then, on a reachable network and at most once a day, that fifth record is
// sent with "phoneclient/statisticLog" and the log starts again. While six records wait, later failures are not
// kept but each tries the upload.
//
// The log follows the signed-in member: a change of member reads the new member's file. Calls come from the
// main thread; the probe and the upload after it run on the global queue; the log's lock covers every change.

#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"
#include "platform/net/Error.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class KNNImageDownloadFailLog {
public:
    static constexpr std::string_view kFileName = "image_download_fail_log";
    static constexpr std::string_view kIdentifier = "imgcheck";
    static constexpr std::string_view kRecordsKey = "fail_records";
    static constexpr std::string_view kLastUploadKey = "last_up_load_time";
    static constexpr size_t kProbeCount = 5;
    static constexpr double kUploadInterval = 86400;
    static constexpr int64_t kTimedOutCode = -1001;
    // Expected-length key of a picture download's error.
    static constexpr std::string_view kTotalLengthKey = "total_length";
    // The diagnosis endpoints, asked in order.
    static constexpr size_t kEndpointCount = 10;

    // The external address and resolver ({"ip", "dns"}) as the first endpoint that answers sees them.
    using Probe = std::function<std::optional<base::Value>()>;

    static KNNImageDownloadFailLog& sharedInstance();

    // Main thread. The address comes from the error's failing URL, else from url; the size from the error's
    // total length, else from responseSize.
    void addLogWithError(const net::Error& error, std::string_view url = {},
                         std::optional<double> responseSize = std::nullopt);
    void addLogToLocalTarget(const std::string& url, int64_t responseCode, std::optional<double> responseSize);
    static base::Value buildRecord(const std::string& url, int64_t responseCode, std::optional<double> responseSize);

    // The ten diagnosis endpoints: five names under the diagnosis host, then five fixed addresses.
    static std::vector<std::string> diagnosisEndpoints();
    // Asks the endpoints in order; the first answer. Blocks: never on the main thread.
    static std::optional<base::Value> getExternalIp();

    // The whole log as it stands ({"fail_records", "last_up_load_time"}), after loading it for the member.
    base::Value logDic();
    // The probe that the fifth record runs (getExternalIp unless replaced).
    void setProbe(Probe probe);
    void resetForTesting();

private:
    // The log's fields, under lock_.
    void loadForCurrentUser();
    bool canSendLog() const;
    void sendLogIfNeeded();
    void writeToDisk() const;
    static std::filesystem::path fileOf(int64_t userId);

    mutable std::mutex lock_;
    std::optional<int64_t> loadedFor_;
    base::Dictionary log_;
    Probe probe_;
    base::SequenceChecker sequence_;
};
