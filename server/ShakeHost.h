#pragma once
// The shake service of the stand-in, on a listener of its own: plain GETs whose parameters are path segments.
//
//     /shake/<ticket>/<uid>/<ms>/poi/<lon>/<lat>  a shake: {"rt":0,"timeval":1000}; rt 1 for an unknown member
//     /matchs/<uid>                                the partner of the member's last shake: rt 0 with the
//                                                  partner's card, else rt 1 with "retry" while the shake is
//                                                  younger than the window
//     /friends/add/<uid>/<fid>                     rt 0 with "timeval" when the two met
//     /friends/result/<uid>/<fid>                  rt 0 with the card again, now a friend
//
// Two shakes of different members pair when they arrive within the window (real time: the time in the path has
// six significant digits only) and within a kilometre. A lone shake of the demo member meets the scripted
// partner after a few polls; the partner accepts an add after one more poll. Switches answer the next calls of
// one kind in another way; every request goes to the request log (endpoint Shake, method "shake/<kind>").

#include "server/RequestLog.h"
#include "server/World.h"

#include "platform/base/Value.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace server {

enum class ShakeFault {
    RetryForever, // rt 1 and "retry" true, whatever happened
    NoPartner,    // rt 1 without "retry"
    Refused,      // rt 2: the other side's privacy settings
    UnknownRt,    // rt 7
    MissingRt,    // {} with nothing of the call
    ErrorCode,    // {"error_code":20000,...}
    NonUtf8Body,  // bytes that are neither UTF-8 nor JSON
    MacRomanBody, // the reply re-encoded as Mac Roman: it parses only through the single-byte fallback
    Stall,        // no reply until releaseStalled() or stop
};

class ShakeHost {
public:
    static constexpr uint64_t kDemoMember = 200000001;
    static constexpr std::chrono::milliseconds kWindow{10000};
    static constexpr double kMaxMeters = 1000;
    static constexpr int64_t kTimevalMs = 1000;
    static constexpr int64_t kIntervalMs = 800;
    // Polls of a lone demo shake before the scripted partner answers it.
    static constexpr int kPartnerPolls = 2;

    using Expand = std::function<std::string(std::string_view)>;
    ShakeHost(const World& world, RequestLog& log, Expand expandHosts);

    void install(httplib::Server& server);

    // Kinds: "shake", "matchs", "friends/add", "friends/result".
    void failNext(std::string_view kind, ShakeFault fault, int times = 1);
    void failAlways(std::string_view kind, ShakeFault fault);
    void clearFaults();
    void releaseStalled();
    bool waitForStalled(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void setStopping(bool stopping);

    // The member who meets the demo member's lone shake: a member of the world who is not yet a friend.
    uint64_t scriptedPartner() const { return scriptedPartner_; }
    void setScriptedPartnerEnabled(bool enabled);
    // Members the service made friends.
    bool addedFriends(uint64_t a, uint64_t b) const;

private:
    struct Shake {
        uint64_t uid = 0;
        double longitude = 0;
        double latitude = 0;
        std::chrono::steady_clock::time_point at;
        std::optional<uint64_t> partner;
        int polls = 0;
    };

    void handle(const httplib::Request& request, httplib::Response& response);
    // The reply and the kind of call, with mutex_ held.
    base::Value answer(const std::vector<std::string>& parts, std::string& kind);
    base::Value card(uint64_t uid, uint64_t viewer) const;
    std::optional<ShakeFault> takeFault(const std::string& kind);

    const World& world_;
    RequestLog& log_;
    const Expand expand_;
    const uint64_t scriptedPartner_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<uint64_t, Shake> shakes_;
    std::map<std::pair<uint64_t, uint64_t>, int> addPolls_;
    std::set<std::pair<uint64_t, uint64_t>> friends_;
    std::map<std::string, std::pair<ShakeFault, int>, std::less<>> faults_; // count -1: always
    bool scriptedPartnerEnabled_ = true;
    size_t stalled_ = 0;
    uint64_t releases_ = 0;
    bool stopping_ = false;
};

} // namespace server
