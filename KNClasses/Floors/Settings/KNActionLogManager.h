#pragma once
// The client's action log: counts of user actions by numeric code ("htf"), kept in memory and uploaded
// later, and the `misc` text that rides on every API call: the action code of the call (usually none), then
// the network state.
//
//     no code, Wi-Fi        ",0,1"
//     no code, mobile data  ",0,2"
//     no code, no network   ",1,"
//     code 526, Wi-Fi       "526,0,1"
//
// Counts are uploaded with "phoneclient/actionLog" when the application resigns active and a member is signed
// in; the counts sent are taken off only when the server has them, so a failed upload loses nothing. The first
// run of each client version is reported once with "phoneclient/activeClient", again after a failed report.
//
// The manager's misc text reaches the request layers, and their actions reach the manager, through KLTelemetry:
// making the manager installs both (the application makes it at launch). Thread-safe.

#include "platform/base/PassKey.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class KNActionLogManager {
public:
    explicit KNActionLogManager(base::PassKey<KNActionLogManager>);

    // The one manager, made on first use (installing its misc text) and kept until a test resets it.
    static std::shared_ptr<KNActionLogManager> sharedInstance();
    // Makes this manager's misc text the one every API call carries, and this manager the counter of the actions
    // that lower layers report (again, after others were put in their place).
    static void installMiscSource();

    // The misc text of a call tied to the action code (none: the empty text), with the network state read
    // from net::Reachability.
    std::string getMiscWithHtf(std::optional<std::string_view> code) const;
    // The same for a publishing call, with "hasVoice:voiceLen" (1 or 0, whole seconds) as its last field.
    std::string getMiscWithHtf(std::optional<std::string_view> code, bool hasVoice, int64_t voiceLen) const;
    // One more of the action (decimal code text); a new code starts at 1.
    void addAnActionWithHtf(std::string_view code);
    // One more of the code counted from a base code by a row's index: "12057" with index 3 counts "12060". A base
    // that is no decimal number counts nothing.
    void addAnActionWithHtf(std::string_view code, int64_t index);

    // Sends the counts while a member is signed in; main thread.
    void uploadActionLog();
    // Reports the first run of this client version, unless the server has it already; main thread.
    void isFirstRun();
    // Sends the crash log the last run left ("phoneclient/eventLog", event 10000) and deletes it once the
    // server took it; nothing while nobody is signed in or for a file that is no UTF-8 text.
    void uploadCrashLog();

    // Code text to count.
    base::Dictionary actionLogDic() const;
    void setActionLogDic(base::Dictionary counts);

private:
    mutable std::mutex mutex_;
    base::Dictionary actionLogDic_;
    base::SequenceChecker sequence_;
};
