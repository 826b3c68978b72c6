/*
 * Counts actions in a dictionary under mutex_ and writes the network state as comma-separated
 * text, both of which lower layers reach through the functions given to KLTelemetry. An upload
 * works on a copy of the counts, so actions can go on being counted while the request runs, and
 * its completion subtracts that copy from the live counts. The crash log and the first-run report
 * follow the same pattern: the file is deleted, or the mark written, only in the completion
 * handler, so a failure leaves the state that makes the next call try again.
 */
#include "KNClasses/Floors/Settings/KNActionLogManager.h"

#include "KNClasses/Floors/Settings/UncaughtExceptionHandler.h"

#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLTelemetry.h"
#include "core/KCConfig.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/base/MainThread.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"

#include "platform/base/SharedInstance.h"
#include "platform/net/Reachability.h"

#include <charconv>

KNActionLogManager::KNActionLogManager(base::PassKey<KNActionLogManager>) {}

std::shared_ptr<KNActionLogManager> KNActionLogManager::sharedInstance() {
    return base::SharedInstance<KNActionLogManager>::get([] {
        auto manager = std::make_shared<KNActionLogManager>(base::PassKey<KNActionLogManager>());
        installMiscSource(); // its functions find the manager once this has returned
        return manager;
    });
}

void KNActionLogManager::installMiscSource() {
    // Both functions look the manager up at each call instead of holding the one that installed
    // them, so after a reset they reach the new manager and do not keep the old one alive.
    KLTelemetry::setMiscSource([] { return sharedInstance()->getMiscWithHtf(std::nullopt); });
    KLTelemetry::setActionSink([](std::string_view code) { sharedInstance()->addAnActionWithHtf(code); });
}

std::string KNActionLogManager::getMiscWithHtf(std::optional<std::string_view> code) const {
    // No code and an empty code give the same empty first field, which is why such a text starts
    // with a comma.
    std::string misc(code.value_or(std::string_view()));
    switch (net::Reachability::sharedInstance().currentReachabilityStatus()) {
    case net::NetworkStatus::ReachableViaWiFi:
        return misc + ",0,1";
    case net::NetworkStatus::ReachableViaWWAN:
        return misc + ",0,2";
    case net::NetworkStatus::NotReachable:
        break;
    }
    return misc + ",1,";
}

std::string KNActionLogManager::getMiscWithHtf(std::optional<std::string_view> code, bool hasVoice,
                                               int64_t voiceLen) const {
    // With voice of 12 seconds, "526,0,1" becomes "526,0,1,1:12" on Wi-Fi, and "526,1," becomes
    // "526,1,1:12" offline. The voice field is thus the fourth online and the third offline.
    std::string misc = getMiscWithHtf(code);
    // Offline the plain text already ends in its empty last field.
    if (!misc.ends_with(",")) {
        misc += ",";
    }
    return misc + (hasVoice ? "1" : "0") + ":" + std::to_string(voiceLen);
}

void KNActionLogManager::addAnActionWithHtf(std::string_view code) {
    // The lock spans the read and the write. Otherwise two threads counting the same code could
    // both read 4 and both store 5, losing one action.
    std::lock_guard lock(mutex_);
    const int64_t count = actionLogDic_.find(code).asInt64().value_or(0);
    actionLogDic_.set(std::string(code), base::Value(count + 1));
}

void KNActionLogManager::addAnActionWithHtf(std::string_view code, int64_t index) {
    int64_t base = 0;
    // from_chars stops at the first character that is no digit, so the end check is what refuses
    // "12a"; an empty text or a leading space already gives an error. A leading minus is accepted.
    const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), base);
    if (error != std::errc() || end != code.data() + code.size()) {
        return;
    }
    // The code is written anew from the number, so leading zeros vanish: "007" with index 1 counts
    // "8".
    addAnActionWithHtf(std::to_string(base + index));
}

base::Dictionary KNActionLogManager::actionLogDic() const {
    // Returned by value under the lock, so uploadActionLog can go through the counts after the
    // lock is released.
    std::lock_guard lock(mutex_);
    return actionLogDic_;
}

void KNActionLogManager::setActionLogDic(base::Dictionary counts) {
    std::lock_guard lock(mutex_);
    actionLogDic_ = std::move(counts);
}

void KNActionLogManager::uploadActionLog() {
    sequence_.check();
    base::assertMainThread();
    // One snapshot serves twice: as the data sent and as the amount to subtract afterwards.
    // Reading the live counts again for the subtraction would also drop actions the server has not
    // seen.
    const base::Dictionary sent = actionLogDic();
    const auto user = KCMainUser::sharedInstance();
    if (sent.empty() || !user->checkLoginInfo()) {
        return;
    }
    const auto config = KCConfig::globalConfig();
    auto assistant = KCGeneralRequestAssistant::requestAssistant();
    // The request may outlive the manager; then the subtraction is skipped.
    std::weak_ptr<KNActionLogManager> weak = sharedInstance();
    assistant->setOnCompletion([weak, sent](const base::Value&) {
        // Counts made while the upload ran stay for the next one.
        if (const auto manager = weak.lock()) {
            std::lock_guard lock(manager->mutex_);
            for (const auto& [code, count] : sent) {
                // With 3 sent and 5 counted by now, 2 stay; with 3 and 3 the code is erased. A
                // code missing by now reads as 0, gives a negative rest and is erased too, so no
                // zero or negative count is stored.
                const int64_t left =
                    manager->actionLogDic_.find(code).asInt64().value_or(0) - count.asInt64().value_or(0);
                if (left > 0) {
                    manager->actionLogDic_.set(code, base::Value(left));
                } else {
                    manager->actionLogDic_.erase(code);
                }
            }
        }
    });
    assistant->setOnError([](const KCError&) {});
    assistant->sendQuery(base::Dictionary{{"session_key", base::Value(user->sessionKey())},
                                          {"data", base::Value(base::Json::write(base::Value(sent)))},
                                          {"fromId", base::Value(config->fromID())},
                                          {"terminal", base::Value(config->deviceModel())},
                                          {"version", base::Value(config->version())}},
                         "phoneclient/actionLog");
}

void KNActionLogManager::uploadCrashLog() {
    base::assertMainThread();
    const auto user = KCMainUser::sharedInstance();
    const std::filesystem::path path = UncaughtExceptionHandler::crashLogPath();
    if (!user->checkLoginInfo() || !std::filesystem::exists(path)) {
        return;
    }
    const auto bytes = base::AtomicFile::read(path);
    // A failed read turns into an empty text and stops at the same check as an empty file. In both
    // cases the file stays where it is.
    const std::string text = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    if (text.empty() || !base::text::isValidUtf8(text)) {
        return;
    }
    auto assistant = KCGeneralRequestAssistant::requestAssistant();
    assistant->setOnCompletion([path](const base::Value&) {
        // The overload with an error code does not throw when the removal fails, and a file that
        // is already gone is no error.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    });
    assistant->setOnError([](const KCError&) {});
    assistant->sendQuery(base::Dictionary{{"session_key", base::Value(user->sessionKey())},
                                          {"event_type", base::Value(10000)},
                                          {"exception_type", base::Value("crash_log")},
                                          {"stack_info", base::Value(text)}},
                         "phoneclient/eventLog");
}

void KNActionLogManager::isFirstRun() {
    sequence_.check();
    base::assertMainThread();
    const auto config = KCConfig::globalConfig();
    // The tag is the key of the mark in the user defaults; any value under it means that the
    // report was taken.
    const std::string tag = config->firstRunTag();
    if (!base::UserDefaults::standardUserDefaults().objectForKey(tag).isNull()) {
        return;
    }
    auto assistant = KCGeneralRequestAssistant::requestAssistant();
    assistant->setOnCompletion([tag](const base::Value&) {
        auto& defaults = base::UserDefaults::standardUserDefaults();
        // The time is stored for its presence: the check above asks only whether there is a value.
        defaults.setObject(base::Value(base::Clock::currentNow()), tag);
        (void)defaults.synchronize();
    });
    assistant->setOnError([](const KCError&) {});
    assistant->sendQuery(base::Dictionary{{"data", base::Value(R"([{"type":1,"num":1}])")},
                                          {std::string(KCGeneralRequestAssistant::kSecretParameter),
                                           base::Value(config->appSecretKey())}},
                         "phoneclient/activeClient");
}
