/*
 * Walks through the start-up requests on the main thread, each step sending its request and
 * leaving behind the callback that starts the next one. Three kinds of callback carry control:
 * continueWith() for steps behind the shell interfaces, weakly bound handlers for the login and
 * update requests, and delegate methods for the member's record, the app list and the key-values.
 * The steps share startupType_, which is read afresh at each branch, and startupReqStatus_, which
 * startupForType() uses to refuse a second type-0 chain. A new step has to continue on its error
 * path too, or the chain stops there with the status still at running.
 */
#include "KNClasses/Floors/Shell/KCStartup.h"

#include "KNClasses/Floors/Shell/KSShellHooks.h"

#include "KCCommon/KCClientLoginRequest.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/UIDeviceIdentifierAddition.h"
#include "KLBaseLibs/KLPropertyList.h"
#include "core/KCConfig.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/FileManager.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/WeakCallback.h"
#include "platform/device/Device.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <optional>

namespace {

std::string underscored(std::string text) {
    std::replace(text.begin(), text.end(), ' ', '_');
    return text;
}

// Separates "no text" from "empty text": a missing or non-text value gives nothing, while "" is
// returned as it is, so callers that need content test for empty themselves.
std::optional<std::string> textOf(const base::Value& value) {
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    return std::nullopt;
}

// dealUpdateInfo() passes "" when a reply has no "url"; pressing the alert's button then opens
// nothing.
void openURL(const std::string& url) {
    if (!url.empty()) {
        ui::Application::sharedInstance().openURL(url);
    }
}

} // namespace

KCStartup::KCStartup(base::PassKey<KCStartup>) {}

std::shared_ptr<KCStartup> KCStartup::create() {
    return std::make_shared<KCStartup>(base::PassKey<KCStartup>());
}

void KCStartup::startupForType(int32_t type) {
    sequence_.check();
    // Stored before the checks, so a call that starts nothing still changes the branch that later
    // steps take.
    startupType_ = type;
    if (type == kStartupTypeAuto && startupReqStatus_ == kStartupReqRunning) {
        return;
    }
    if (type != kStartupTypeAuto && type != kStartupTypeFromLogin) {
        return;
    }
    // Must be left again at every end of the chain: startGetFriends(),
    // statisticParaRequestFinished() and the refused session in startAutoLogin() do so. While it
    // stays at running, type-0 starts are turned away.
    startupReqStatus_ = kStartupReqRunning;
    startUpdateMessage();
}

// --- Date of the last complete chain

std::filesystem::path KCStartup::persistPath() {
    const auto folder = KCMainUser::sharedInstance()->userDocumentPath();
    return folder.empty() ? std::filesystem::path() : folder / kPersistFileName;
}

bool KCStartup::isNeedUpdate() {
    const auto path = persistPath();
    // An empty path is turned into a failed read, so being signed out, a missing file and a
    // damaged one all end as "no date", which counts as due.
    const auto stored =
        path.empty() ? base::fail(base::kFileDomain, ENOENT, "no folder") : KLPropertyList::readFile(path);
    const std::optional<double> last = stored ? (*stored)[kLastUpdateTimeKey].asDouble() : std::nullopt;
    if (!last) {
        return true;
    }
    const double elapsed = base::Clock::currentNow() - *last;
    // The comparison is strict. With a stored date of 1000000, a clock at 1086400 gives 86400 and
    // the list is not due; at 1086401 it is; at 999999 the result is -1 and it is due as well.
    return elapsed > kFriendsListInterval || elapsed < 0;
}

void KCStartup::saveUpdatedDate() {
    const auto path = persistPath();
    if (path.empty()) {
        return;
    }
    const auto text = KLPropertyList::write(
        base::Value(base::Dictionary{{std::string(kLastUpdateTimeKey), base::Clock::currentNow()}}));
    (void)base::FileManager::createDirectories(path.parent_path());
    // A failure is only logged. isNeedUpdate() then goes on judging by whatever was stored before,
    // so the friends list is fetched sooner rather than left out.
    if (!text || !base::AtomicFile::write(path, *text)) {
        base::log(base::LogLevel::Warning, "the date of the start-up chain cannot be saved");
    }
}

// --- Plumbing of the steps in other subsystems

std::function<void()> KCStartup::continueWith(Step next) {
    std::weak_ptr<KCStartup> weak = weak_from_this();
    // Held through a pointer because std::function and the queued block are copied: a plain bool
    // would be copied with them and each copy could run the step once. It is read and set only on
    // the main queue, so it needs no lock even when a report comes from another thread.
    auto ended = std::make_shared<bool>(false);
    // On the main loop, so that a step that ends at once does not run the rest of the chain inside its own
    // call, and a second report of the same end is ignored.
    return [weak, ended, next] {
        base::mainQueue().async([weak, ended, next] {
            if (*ended) {
                return;
            }
            *ended = true;
            if (auto self = weak.lock()) {
                ((*self).*next)();
            }
        });
    };
}

// --- Steps

void KCStartup::startUpdateMessage() {
    sequence_.check();
    KSShellNotifications::get()->updateMessageList(continueWith(&KCStartup::messageListRequestFinished));
    // Runs beside the list request, and no step waits for it. As continueWith() defers to the main
    // loop, this call comes before messageListRequestFinished() even if the list request ends at
    // once.
    startRegisterPushNotification();
}

void KCStartup::startRegisterPushNotification() {
    sequence_.check();
    KSShellNotifications::get()->registerPushNotification();
}

void KCStartup::messageListRequestFinished() {
    sequence_.check();
    // A type-1 chain leaves the socket alone here and connects it only in
    // friendsRequestFinished(), with the cold-start flag set.
    if (startupType_ == kStartupTypeAuto) {
        startConnectSocket(false);
        startAutoLogin();
    } else {
        startLocateAndAddress();
    }
}

void KCStartup::startConnectSocket(bool coldStart) {
    sequence_.check();
    const auto chat = KSShellChat::get();
    // The flag is set even when the socket is already connected; only the restart depends on the
    // connection. A type-0 chain that fetches the friends list comes through here twice, and the
    // second pass restarts nothing if the first one connected.
    chat->setSocketColdStart(coldStart);
    if (!chat->isSocketConnected()) {
        chat->forceRestartSession();
    }
}

void KCStartup::startAutoLogin() {
    sequence_.check();
    std::weak_ptr<KCStartup> weak = weak_from_this();
    auto request = KCClientLoginRequest::create();
    request->setOnLoginSuccess(
        base::bindWeak(weak, [](KCStartup& self, const base::Value&) { self.startLocateAndAddress(); }));
    request->setOnError(base::bindWeak(weak, [](KCStartup& self, const KCError& error) {
        // The only error that ends the chain. Any other, such as a failed connection, goes on
        // exactly as a successful login does.
        if (error.code() == KCClientLoginRequest::kSessionInvalidCode) {
            self.startupReqStatus_ = kStartupReqIdle;
            base::NotificationCenter::defaultCenter().post(kNotificationShowLoginGuide);
            return;
        }
        self.startLocateAndAddress();
    }));
    request->getClientInfo();
}

void KCStartup::startLocateAndAddress() {
    sequence_.check();
    if (startupType_ == kStartupTypeAuto) {
        std::weak_ptr<KCStartup> weak = weak_from_this();
        // Only the locating and what follows it wait for the delay; the address-book part below
        // runs at once.
        base::RunLoop::main().performAfterDelay(kPreLocateDelay,
                                                base::bindWeak(weak, [](KCStartup& self) { self.startPreLocate(); }));
    } else {
        startPreLocate();
    }
    if (KSShellSettings::get()->watchAddressBookValue()) {
        const auto contacts = KSShellContacts::get();
        // Removed before it is added, so that repeated chains in one process do not pile up
        // registrations.
        contacts->deregisterForAddressBookChanges();
        contacts->registerForAddressBookChanges();
    }
}

void KCStartup::startPreLocate() {
    sequence_.check();
    KSShellContacts::get()->preLocate();
    // Locating reports nothing back to the chain, so the member's record is requested without
    // waiting for a position.
    startLoadMainUserInfo();
}

void KCStartup::startLoadMainUserInfo() {
    sequence_.check();
    const auto user = KCMainUser::sharedInstance();
    user->setUserLoadDelegate(shared_from_this());
    user->loadInfo();
}

void KCStartup::userLoadSuccess(const std::shared_ptr<KCUser>&) {
    sequence_.check();
    userLoaded();
}

void KCStartup::userLoadFailed(const std::shared_ptr<KCUser>&) {
    sequence_.check();
    userLoaded();
}

void KCStartup::userLoaded() {
    sequence_.check();
    // The main user is shared by the whole process. If this object stayed its delegate, a later
    // load of the record elsewhere would run the chain again from the update check.
    KCMainUser::sharedInstance()->setUserLoadDelegate(nullptr);
    checkUpdateInfo();
}

void KCStartup::checkUpdateInfo() {
    sequence_.check();
    const auto config = KCConfig::globalConfig();
    base::Dictionary params{
        {"session_key", KCMainUser::sharedInstance()->sessionKey()},
        {"name", 0},
        {"property", 6},
        {"subproperty", 0},
        {"version", config->version()},
        {"pubdate", config->pubdate()},
        {"ua", underscored(UIDeviceIdentifierAddition::machineModelName())},
        {"os", underscored(device::Device::systemVersion())},
        {"channelId", config->fromID()},
        {"up", 1},
    };
    // The tag that dealUpdateInfo() kept from an earlier reply goes back to the server; without
    // one the parameter is left out rather than sent empty.
    if (std::string tag = KSShellSettings::get()->lastTagForUpdate(); !tag.empty()) {
        params.set("lastTag", std::move(tag));
    }
    std::weak_ptr<KCStartup> weak = weak_from_this();
    auto assistant = KCGeneralRequestAssistant::requestAssistant();
    assistant->setOnCompletion(base::bindWeak(weak, [](KCStartup& self, const base::Value& reply) {
        // The chain moves on before the reply is looked at, so neither an unusable reply nor an
        // alert waiting for an answer holds it up.
        self.startUpdateEmotionList();
        self.dealUpdateInfo(reply);
    }));
    assistant->setOnError(base::bindWeak(weak, [](KCStartup& self, const KCError&) { self.startUpdateEmotionList(); }));
    assistant->sendQuery(params, kUpdateInfoMethod);
}

void KCStartup::dealUpdateInfo(const base::Value& reply) {
    sequence_.check();
    const base::Value& configInfo = reply["configInfo"];
    if (reply["type"].isNull() || !configInfo.isDictionary() || configInfo["leftKey"].isNull()) {
        return;
    }
    const int32_t type = NSDictionaryKNAdditions::intForKey(reply, "type", 0);
    // Kept before the type is checked: a reply of type 0 with a "leftKey" stores its tag but shows
    // no alert.
    if (const auto tag = textOf(reply["lastTag"]); tag && !tag->empty()) {
        KSShellSettings::get()->setLastTagForUpdate(*tag);
    }
    if (type < 1 || type > 3) {
        return;
    }
    std::function<void()> done;
    if (type == 3) {
        done = [] { openURL(KCConfig::globalConfig()->storeReviewURL()); };
    } else {
        // The address is copied into the closure, since the reply is only borrowed and the button
        // may be pressed long after this call. Type 3 ignores the reply's "url" and opens the
        // configured store page.
        done = [url = NSDictionaryKNAdditions::stringForKey(reply, "url", "")] { openURL(url); };
    }
    // The offer's own cancel title; an offer without one still gets a button that can be read.
    const std::optional<std::string> cancelTitle =
        type == 1 ? std::nullopt : std::optional<std::string>(textOf(configInfo["rightKey"]).value_or("取消"));
    KSShellScreens::get()->showAlert(textOf(configInfo["title"]), textOf(reply["info"]),
                                     NSDictionaryKNAdditions::stringForKey(configInfo, "leftKey", ""), std::move(done),
                                     cancelTitle);
}

void KCStartup::startUpdateEmotionList() {
    sequence_.check();
    KSShellContent::get()->upEmotionList(continueWith(&KCStartup::emotionListUpdated));
}

void KCStartup::emotionListUpdated() {
    sequence_.check();
    startGetFriends();
}

void KCStartup::startGetFriends() {
    sequence_.check();
    if (startupType_ == kStartupTypeFromLogin || isNeedUpdate()) {
        KSShellContacts::get()->sendFriendsRequest(continueWith(&KCStartup::friendsRequestFinished));
    } else {
        // Ends without saving a date, so the day keeps counting from the last complete chain.
        // Otherwise a client opened every few hours would push the friends list back each time.
        startupReqStatus_ = kStartupReqFinished;
    }
}

void KCStartup::friendsRequestFinished() {
    sequence_.check();
    startConnectSocket(startupType_ == kStartupTypeFromLogin);
    KSShellChat::get()->loadAllPublicAccounts();
    startUpdateMultiListData();
}

void KCStartup::startUpdateMultiListData() {
    sequence_.check();
    // Kept until it reports; a type-1 start during a running chain has a manager of its own.
    auto manager = KCMultiListManager::create();
    manager->setDelegate(shared_from_this());
    multiListManagers_.push_back(manager);
    // Called last, when the delegate is set and the manager is in the list, so that even an
    // immediate report reaches multiListUpdated() and finds the entry to remove.
    manager->update();
}

void KCStartup::multiListManagerDidUpdateSuccess(KCMultiListManager& manager) {
    sequence_.check();
    base::NotificationCenter::defaultCenter().post(kUpdateMultiListNotification);
    multiListUpdated(manager);
}

void KCStartup::multiListManager(KCMultiListManager& manager, const KCError&) {
    sequence_.check();
    multiListUpdated(manager);
}

// Entries are matched by address, so when two chains overlap, the other chain's manager stays in
// the list until its own report.
void KCStartup::multiListUpdated(KCMultiListManager& manager) {
    sequence_.check();
    // The caller holds the manager while it reports.
    std::erase_if(multiListManagers_, [&manager](const auto& kept) { return kept.get() == &manager; });
    startUpdateServerKVData();
}

void KCStartup::startUpdateServerKVData() {
    sequence_.check();
    const auto manager = KCServerKVManager::shareManager();
    // Has to come before update(), which reports to the delegate set at that moment; without one
    // the chain would end here.
    manager->setDelegate(shared_from_this());
    manager->update();
}

void KCStartup::serverKVManagerDidUpdateSucess(KCServerKVManager&) {
    sequence_.check();
    startLoadStatisticPara();
}

void KCStartup::serverKVManager(KCServerKVManager&, const KCError&) {
    sequence_.check();
    startLoadStatisticPara();
}

void KCStartup::startLoadStatisticPara() {
    sequence_.check();
    KSShellTelemetry::get()->sendStatisticParaRequest(continueWith(&KCStartup::statisticParaRequestFinished));
}

void KCStartup::statisticParaRequestFinished() {
    sequence_.check();
    // The only place in the chain that saves the date. It marks a chain that ran to its end,
    // including one where single requests failed on the way.
    saveUpdatedDate();
    startupReqStatus_ = kStartupReqFinished;
}
