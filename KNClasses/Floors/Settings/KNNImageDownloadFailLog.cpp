/*
 * Collects failed picture downloads for the signed-in member and sends one of them as a sample.
 * addLogWithError filters the errors, addLogToLocalTarget appends a record under lock_, and the
 * record that makes five starts a probe on the global queue. The probe's answer is added to that
 * fifth record, then sendLogIfNeeded either queues the upload and empties the log or writes the
 * log to disk. The private methods touch the log's fields without locking, so their callers must
 * hold lock_, which is not recursive.
 */
#include "KNClasses/Floors/Settings/KNNImageDownloadFailLog.h"

#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "core/KCConfig.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Date.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/FileManager.h"
#include "platform/base/Json.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/Text.h"
#include "platform/base/ValueCodec.h"
#include "platform/net/Reachability.h"

#include <span>

namespace {

// The network as the send queue sees it.
net::NetworkStatus reachability() {
    return net::Reachability::sharedInstance().currentReachabilityStatus();
}

} // namespace

KNNImageDownloadFailLog& KNNImageDownloadFailLog::sharedInstance() {
    static base::NoDestructor<KNNImageDownloadFailLog> log;
    // The registration is static too, so the reset function is registered once. The log is never
    // destroyed, which keeps the pointer that a running probe holds valid.
    static const base::ResetRegistry::Registration reset("KNNImageDownloadFailLog", [] { log->resetForTesting(); });
    return *log;
}

void KNNImageDownloadFailLog::addLogWithError(const net::Error& error, std::string_view url,
                                              std::optional<double> responseSize) {
    sequence_.check();
    // A time-out or a server's error status says something of the picture servers; a cancel or no network
    // does not.
    if (error.code() != kTimedOutCode && error.code() <= 0) {
        return;
    }
    const base::Value& info = error.userInfo();
    const auto failing = info[net::kErrorFailingURLStringKey].asString();
    if (const auto total = info[kTotalLengthKey].asDouble()) {
        // The length carried by the error wins over the caller's argument.
        responseSize = *total;
    }
    addLogToLocalTarget(failing ? std::string(*failing) : std::string(url), error.code(), responseSize);
}

void KNNImageDownloadFailLog::addLogToLocalTarget(const std::string& url, int64_t responseCode,
                                                  std::optional<double> responseSize) {
    sequence_.check();
    std::unique_lock hold(lock_);
    // This has to come before log_ is read, or the record would join those of the member who was
    // signed in before.
    loadForCurrentUser();
    if (!log_.find(kRecordsKey).isArray()) {
        log_.set(std::string(kRecordsKey), base::Value(base::Array{}));
    }
    // The limit is passed at six, not five: a sixth record is still appended while the probe for
    // the fifth runs or its upload waits. From then on the list stops growing.
    if (log_.find(kRecordsKey).size() > kProbeCount) {
        sendLogIfNeeded();
        return;
    }
    base::Array records = log_.find(kRecordsKey).asArray().toArray();
    records.push_back(buildRecord(url, responseCode, responseSize));
    // Equality, not "at least", so the sixth record does not start a second probe.
    const bool probe = records.size() == kProbeCount;
    log_.set(std::string(kRecordsKey), base::Value(std::move(records)));
    if (!probe) {
        return;
    }
    const int64_t member = loadedFor_.value_or(0);
    // The probe blocks on the network, so it runs off the main thread and before lock_ is taken
    // again. The function is copied while the lock is held; a later setProbe does not change a
    // probe already queued.
    base::DispatchQueue::global().async([this, member, probe = probe_ ? probe_ : Probe(&getExternalIp)] {
        const std::optional<base::Value> answer = probe();
        // Five or six records are both fine here, but fewer would put the index of the fifth out
        // of range. After resetForTesting loadedFor_ is empty and differs from the member as well.
        std::lock_guard later(lock_);
        // The member changed while the probe ran: the records it was for have gone with them.
        if (loadedFor_ != member || log_.find(kRecordsKey).size() < kProbeCount) {
            return;
        }
        // Without an answer the fifth record goes on without "extra3" and "extra4"; the upload
        // does not depend on the probe.
        if (answer && answer->isDictionary()) {
            base::Array records = log_.find(kRecordsKey).asArray().toArray();
            base::Value& fifth = records[kProbeCount - 1];
            for (const auto& [key, extra] : {std::pair{"ip", "extra3"}, std::pair{"dns", "extra4"}}) {
                if (const auto text = (*answer)[key].asString()) {
                    fifth.set(extra, base::Value(std::string(*text)));
                }
            }
            log_.set(std::string(kRecordsKey), base::Value(std::move(records)));
        }
        sendLogIfNeeded();
    });
}

base::Value KNNImageDownloadFailLog::buildRecord(const std::string& url, int64_t responseCode,
                                                 std::optional<double> responseSize) {
    // The value is 1 on Wi-Fi and 2 otherwise, no network included.
    base::Dictionary record{
        {"identifier", base::Value(std::string(kIdentifier))},
        {"value", base::Value(int64_t{reachability() == net::NetworkStatus::ReachableViaWiFi ? 1 : 2})}};
    for (const std::string& address : UIDeviceIdentifierAddition::localIPAddresses()) {
        // IPv6 text contains a colon, so this takes the first IPv4 address and leaves "extra1" out
        // if there is none.
        if (address.find(':') == std::string::npos) {
            record.set("extra1", base::Value(address));
            break;
        }
    }
    if (const std::string dns = UIDeviceIdentifierAddition::getDNSServers(); !dns.empty()) {
        record.set("extra2", base::Value(dns));
    }
    if (!url.empty()) {
        record.set("extra5", base::Value(url));
    }
    // A size the error did not carry reads as 0, as when the server announced none.
    record.set("expand", base::Value(std::to_string(responseCode) + "," +
                                     std::to_string(static_cast<int64_t>(responseSize.value_or(0)))));
    // Milliseconds, unlike the last upload time, which is kept in seconds.
    record.set("time", base::Value(base::Date::now().timeIntervalSince1970() * 1000.0));
    record.set("sample", base::Value(int64_t{1}));
    return base::Value(std::move(record));
}

std::vector<std::string> KNNImageDownloadFailLog::diagnosisEndpoints() {
    std::vector<std::string> endpoints;
    const std::string host = KCConfig::host("diagnosis");
    for (int i = 1; i <= 5; ++i) {
        // Without a host five empty texts keep the list at kEndpointCount entries, and
        // getExternalIp skips them.
        endpoints.push_back(host.empty() ? std::string() : "ns" + std::to_string(i) + "." + host);
    }
    // The diagnosis servers by address, for a resolver that cannot name them.
    for (const char* address : {"198.51.100.11", "198.51.100.12", "198.51.100.13", "198.51.100.14", "198.51.100.15"}) {
        endpoints.emplace_back(address);
    }
    return endpoints;
}

std::optional<base::Value> KNNImageDownloadFailLog::getExternalIp() {
    for (const std::string& endpoint : diagnosisEndpoints()) {
        if (endpoint.empty()) {
            continue;
        }
        if (auto answer = UIDeviceIdentifierAddition::externalIPInfo(endpoint)) {
            return answer;
        }
    }
    return std::nullopt;
}

base::Value KNNImageDownloadFailLog::logDic() {
    std::lock_guard hold(lock_);
    loadForCurrentUser();
    return base::Value(log_);
}

void KNNImageDownloadFailLog::setProbe(Probe probe) {
    std::lock_guard hold(lock_);
    probe_ = std::move(probe);
}

void KNNImageDownloadFailLog::resetForTesting() {
    std::lock_guard hold(lock_);
    // Forgetting the member makes the next access read the file again.
    loadedFor_.reset();
    log_ = base::Dictionary();
    probe_ = nullptr;
}

void KNNImageDownloadFailLog::loadForCurrentUser() {
    const auto member = KCMainUser::sharedInstance()->userId();
    // With no member id, member is empty while loadedFor_ holds 0. The two do not match, so each
    // call then starts from an empty log and the records of signed-out use do not add up to five.
    if (loadedFor_ && member == loadedFor_) {
        return;
    }
    // Another member's records are theirs: read this member's own file.
    log_ = base::Dictionary();
    loadedFor_ = member.value_or(0);
    if (!member) {
        return;
    }
    const auto stored = base::AtomicFile::read(fileOf(*member)).and_then([](const base::Bytes& bytes) {
        return base::ValueCodec::decode(bytes);
    });
    if (stored && stored->isDictionary()) {
        log_ = stored->asDictionary();
        // Records of another type are dropped, but the time of the last upload beside them is
        // kept, so the daily limit still holds.
        if (!log_.find(kRecordsKey).isArray()) {
            log_.erase(kRecordsKey);
        }
    }
}

bool KNNImageDownloadFailLog::canSendLog() const {
    if (reachability() == net::NetworkStatus::NotReachable) {
        return false;
    }
    const size_t count = log_.find(kRecordsKey).size();
    const auto last = log_.find(kLastUploadKey).asDouble();
    // Before the first upload the number of records decides alone.
    if (!last) {
        return count >= kProbeCount;
    }
    return base::Date::now().timeIntervalSince1970() - *last > kUploadInterval && count >= kProbeCount;
}

void KNNImageDownloadFailLog::sendLogIfNeeded() {
    if (!canSendLog()) {
        // Offline or within a day of the last upload, the records go to disk so that a later run
        // can send them.
        writeToDisk();
        return;
    }
    const base::Value& records = log_.find(kRecordsKey);
    if (records.size() < kProbeCount) {
        return;
    }
    // The fifth record carries the probe's answer; the others only count towards it.
    const std::string data = base::Json::write(base::Value(base::Array{records[kProbeCount - 1]}));
    // The key is read now, not in the queued block, which may run after another member has signed
    // in.
    const std::string sessionKey = KCMainUser::sharedInstance()->sessionKey();
    // This may be running on the global queue with the probe, while the request is made on the
    // main queue.
    base::mainQueue().async([data, sessionKey] {
        KCGeneralRequestAssistant::requestAssistant()->sendQuery(
            base::Dictionary{{"session_key", base::Value(sessionKey)}, {"data", base::Value(data)}},
            "phoneclient/statisticLog");
    });
    // The data is already written out as text, so the log can start again without waiting for the
    // reply.
    log_.set(std::string(kRecordsKey), base::Value(base::Array{}));
    log_.set(std::string(kLastUploadKey), base::Value(base::Date::now().timeIntervalSince1970()));
    writeToDisk();
}

void KNNImageDownloadFailLog::writeToDisk() const {
    // An id of 0 stands for nobody and has no file.
    if (!loadedFor_ || *loadedFor_ == 0) {
        return;
    }
    const auto file = fileOf(*loadedFor_);
    (void)base::FileManager::createDirectories(file.parent_path());
    const auto bytes = base::ValueCodec::encode(base::Value(log_));
    (void)base::AtomicFile::write(file, std::span<const uint8_t>(bytes));
}

std::filesystem::path KNNImageDownloadFailLog::fileOf(int64_t userId) {
    return KCMainUser::documentPath() / std::to_string(userId) / std::string(kFileName);
}
