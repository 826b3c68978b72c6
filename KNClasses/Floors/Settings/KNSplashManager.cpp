/*
 * Keeps the member's splash pages: small HTML packages, unpacked under the user's "splash" folder,
 * that open on return to the app, from a local notice or from a server push. A list reply is
 * stored as the config, packages no longer listed are deleted, missing ones are downloaded and
 * unzipped, and placeholders in index.html are filled with the member's data. Notices are then
 * rebuilt from the config, the blacklist and the quiet hours. Network callbacks look the manager
 * up again rather than hold it, so a reply that arrives after destory() finds none unless another
 * was made since.
 */
#include "KNClasses/Floors/Settings/KNSplashManager.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/KSShellHooks.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCGeneralRequestAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserInfo.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KCCommon/Netvane/NetvaneOperation.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLPropertyList.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/KCConfig.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Date.h"
#include "platform/base/FileManager.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/SharedInstance.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/Zip.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace {

using Keys = NSDictionaryKNAdditions;

// The signed-in member's manager when one was made; makes none.
std::shared_ptr<KNSplashManager> madeManager() {
    // peek() leaves the instance unmade when there is none. The asynchronous callbacks use this
    // instead of sharedInstance(), so a late reply cannot bring a manager back to life after
    // destory().
    return base::SharedInstance<KNSplashManager>::peek();
}

// The gate for ids used as folder names and as numbers. Digits alone cannot form a path separator
// or "..", and 18 digits stay below the int64 limit of 19, so std::stoll on an accepted id does
// not overflow. An empty id is refused.
bool isDigitId(std::string_view id) {
    return !id.empty() && id.size() <= 18 && id.find_first_not_of("0123456789") == std::string_view::npos;
}

// The text form of a splash id: a number as decimal text.
std::string idText(const base::Value& id) {
    if (const auto text = id.asString()) {
        return std::string(*text);
    }
    // The same id may come as the number 13001 or the text "13001"; both give one key. Any other
    // kind gives an empty string, which isDigitId() then refuses.
    if (const auto number = id.asInt64()) {
        return std::to_string(*number);
    }
    return {};
}

// In seconds. The times in the splash list are milliseconds, so they are divided by 1000 before
// they are compared with this.
double now() {
    return base::Date::now().timeIntervalSince1970();
}

// A missing file and an unreadable one both come back as nullopt; callers still have to check the
// kind of the value, as the file may hold something other than a dictionary or an array.
std::optional<base::Value> readPlist(const std::filesystem::path& file) {
    return base::optionalOf(KLPropertyList::readFile(file));
}

bool writePlist(const std::filesystem::path& file, const base::Value& value) {
    // When the value cannot be turned into text, the old file is left as it was and the result is
    // false.
    const auto text = KLPropertyList::write(value);
    return text && base::AtomicFile::write(file, *text).has_value();
}

std::string escapeHtml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    // One pass over the input, so the ampersand of an inserted entity is not escaped a second
    // time. The result can stand in element text and in quoted attributes, which matters because
    // names and addresses of the member are put into the page.
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&#39;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Every occurrence of the placeholder, in any case of its ASCII letters.
std::string replaceIgnoringCase(const std::string& page, std::string_view placeholder, std::string_view value) {
    const std::string lowered = base::text::toLower(page);
    const std::string needle = base::text::toLower(placeholder);
    // Positions found in the lowered copy are used to cut the original page, which works only
    // while both have the same length. If lowering changed a length, the exact-case replacement is
    // used instead.
    if (needle.size() != placeholder.size() || lowered.size() != page.size()) {
        return base::text::replaceAll(page, placeholder, value);
    }
    std::string result;
    size_t from = 0;
    // The search runs over the lowered original and not over the result, so an inserted value is
    // not searched again for this placeholder. With "kuser_id" and the value 42, "a KUSER_ID b"
    // becomes "a 42 b".
    for (size_t at = lowered.find(needle); at != std::string::npos; at = lowered.find(needle, at + needle.size())) {
        result.append(page, from, at - from);
        result.append(value);
        from = at + needle.size();
    }
    // The tail after the last match; with no match at all, from is still 0 and this copies the
    // whole page.
    result.append(page, from);
    return result;
}

// The value is wrapped in a one-key dictionary so that the dictionary helper does the conversion,
// whether the number came as a number or as text. 7 gives "07" and 12 gives "12"; a value it
// cannot convert counts as 0 and gives "00".
std::string twoDigits(const base::Value& number) {
    const int64_t value = Keys::longLongForKey(base::Value(base::Dictionary{{"v", number}}), "v", 0);
    return value < 10 ? "0" + std::to_string(value) : std::to_string(value);
}

// Uses the same one-key wrapping to get text; an empty result tells the caller that the profile
// lacks the value.
std::string valueText(const base::Value& value) {
    return Keys::stringForKey(base::Value(base::Dictionary{{"v", value}}), "v", "");
}

device::LocalNotification splashNotice(std::string alert, const std::string& splashId, int kind, double fireDate) {
    device::LocalNotification notice;
    notice.fireDate = fireDate;
    notice.soundName = "default";
    notice.alertBody = std::move(alert);
    // The notice carries the id of the splash to open and its kind. The kinds are the constants
    // also handed to cancelAllKNLocalNotifications(), which lets server and bundled notices be
    // cancelled apart from each other.
    notice.userInfo = base::Value(
        base::Dictionary{{"splash_id", base::Value(splashId)}, {"KNLocalNotificationKey", base::Value(int64_t{kind})}});
    return notice;
}

// The date `days` after `date` at hour:00:00 of that day, in the device's zone.
std::optional<double> dayAtHour(double date, int days, int hour) {
    // Only the calendar date of the shifted time is kept; the hour is then set afresh. A date at
    // 15:30 with days 1 and hour 11 gives 11:00 on the following day, not 15:30.
    const base::Date::Components day = base::Date(date + days * 86400.0).components();
    const auto at = base::Date::parse(
        base::text::format("%04d-%02d-%02d %02d:00:00", day.year, day.month, day.day, hour), "yyyy-MM-dd HH:mm:ss");
    return at ? std::optional<double>(at->timeIntervalSince1970()) : std::nullopt;
}

} // namespace

// The order is part of the contract: registerBuildInSplashNotification() takes entry 0 for the
// birthday notice and entries 1 and 2 for the two first-run hints. Reordering or shortening the
// list would attach the alerts to the wrong pages or read past its end.
const std::vector<std::string>& KNSplashManager::bundledSplashIds() {
    static base::NoDestructor<std::vector<std::string>> ids(base::text::split("13001,13121,13131", ","));
    return *ids.get();
}

// Makes the manager on first use, which reads the member's files in the constructor; code that
// must not cause this goes through madeManager().
std::shared_ptr<KNSplashManager> KNSplashManager::sharedInstance() {
    return base::SharedInstance<KNSplashManager>::get([] { return std::make_shared<KNSplashManager>(); });
}

void KNSplashManager::destory() {
    // take() removes the instance from the holder first, so callbacks that look it up no longer
    // find it. The fields are then emptied by hand because someone may still hold a pointer, and
    // dropping the observer stops the profile updates.
    const std::shared_ptr<KNSplashManager> manager = base::SharedInstance<KNSplashManager>::take();
    if (manager) {
        manager->splashConfigDic_ = {};
        manager->splashIdArray_.clear();
        manager->blacklist_.clear();
        manager->engine_.reset();
        manager->profileObserver_ = {};
    }
    // Done even when no manager was made, since notices scheduled earlier live in the system and
    // not in the manager.
    const auto notifications = KSShellNotifications::get();
    notifications->cancelAllKNLocalNotifications(kServerSplashKind);
    notifications->cancelAllKNLocalNotifications(kBundledSplashKind);
}

KNSplashManager::KNSplashManager() {
    const std::filesystem::path folder = splashDirectory();
    // State is restored from the last stored config, so splashes work before the first list reply
    // arrives. With no user folder, or with a file of the wrong kind, the manager starts empty.
    if (const auto config = folder.empty() ? std::nullopt : readPlist(folder / "config");
        config && config->isDictionary()) {
        splashConfigDic_ = config->asDictionary();
    }
    if (const auto list = folder.empty() ? std::nullopt : readPlist(folder / "blacklist"); list && list->isArray()) {
        for (const base::Value& id : list->asArray()) {
            if (const auto text = id.asString()) {
                blacklist_.emplace_back(*text);
            }
        }
    }
    // The id list mirrors the config's keys. It is kept separately because
    // gotSplashConfigFinishedWithDic() needs the former ids after the config has been replaced.
    for (const auto& [key, entry] : splashConfigDic_) {
        splashIdArray_.push_back(key);
    }
    // One request object is kept for the list and its callbacks are set once;
    // updateSplashResources() just sends through it. A failed fetch is silent and leaves the
    // stored config in use.
    requestAssistant_ = KCBaseRequest::create();
    requestAssistant_->setAutoShowError(false);
    requestAssistant_->setOnCompletion([](const base::Value& reply) {
        if (const auto manager = madeManager()) {
            manager->splashRequestSuccessed(reply);
        }
    });
    requestAssistant_->setOnError([](const KCError&) {});
    // Pages unpacked before the profile was loaded still hold their placeholders; this
    // notification is the moment to try them again.
    profileObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        kNotificationGetUserInfoSuccess, base::mainQueue(), [](const base::Notification&) {
            if (const auto manager = madeManager()) {
                manager->updateHtmlKeyWords();
            }
        });
}

KNSplashManager::~KNSplashManager() = default;

// --- Files

std::filesystem::path KNSplashManager::splashDirectory() {
    const std::filesystem::path user = KCMainUser::sharedInstance()->userDocumentPath();
    if (user.empty()) {
        return {};
    }
    const std::filesystem::path folder = user / "splash";
    return base::FileManager::createDirectories(folder).has_value() ? folder : std::filesystem::path();
}

// Returns an empty path for an id that is not all digits, so the callers that read, unzip or
// delete get their id check from here.
std::filesystem::path KNSplashManager::splashFolder(std::string_view splashId) {
    const std::filesystem::path folder = splashDirectory();
    return folder.empty() || !isDigitId(splashId) ? std::filesystem::path() : folder / std::string(splashId);
}

// A package counts as present once its index.html exists, whatever else the folder holds.
// Unzipping, copying and showing all rely on this one test.
bool KNSplashManager::isSplashExistWithId(std::string_view splashId) const {
    const std::filesystem::path folder = splashFolder(splashId);
    return !folder.empty() && base::FileManager::fileExists(folder / "index.html");
}

bool KNSplashManager::hasUnDownloadedSplash() const {
    return std::any_of(splashIdArray_.begin(), splashIdArray_.end(),
                       [this](const std::string& id) { return !isSplashExistWithId(id); });
}

bool KNSplashManager::deleteAllTheSplashResouces() {
    sequence_.check();
    base::assertMainThread();
    std::error_code error;
    // Goes through every direct child of the documents folder, so splashes of users other than the
    // current one are removed too. The error code keeps a folder that cannot be opened from
    // throwing; the loop is then empty. The config and blacklist files go as well, while the
    // fields in memory stay.
    for (const auto& entry : std::filesystem::directory_iterator(KCMainUser::documentPath(), error)) {
        const std::filesystem::path splash = entry.path() / "splash";
        if (base::FileManager::isDirectory(splash)) {
            (void)base::FileManager::remove(splash);
        }
    }
    return true;
}

void KNSplashManager::deleteSplashWithId(const std::string& splashId) {
    sequence_.check();
    // Bundled pages are kept even when the server no longer lists them, because they come with the
    // app and not from a download address.
    const auto& bundled = bundledSplashIds();
    if (std::find(bundled.begin(), bundled.end(), splashId) != bundled.end()) {
        return;
    }
    if (const std::filesystem::path folder = splashFolder(splashId); !folder.empty()) {
        (void)base::FileManager::remove(folder);
    }
}

// --- Packages and the list

void KNSplashManager::initAfterManualLoginSuccessed() {
    sequence_.check();
    base::assertMainThread();
    const std::filesystem::path folder = splashDirectory();
    for (const std::string& id : bundledSplashIds()) {
        const std::filesystem::path bundled = KLBundle::resourcePath() / id;
        // A copy already in place is left alone, as its placeholders may have been filled; copying
        // again would bring the raw page back.
        if (folder.empty() || isSplashExistWithId(id) || !base::FileManager::fileExists(bundled)) {
            continue;
        }
        std::error_code error;
        // Overwriting lets a folder left without index.html by an interrupted copy be completed
        // instead of ending in an error.
        std::filesystem::copy(
            bundled, folder / id,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, error);
        if (!error) {
            (void)replaceParamWithSplashId(id);
        }
    }
    // Runs after the copies, so that by the time the list reply is handled the bundled pages
    // already count as present.
    updateSplashResources();
}

void KNSplashManager::updateSplashResources() {
    sequence_.check();
    const auto user = KCMainUser::sharedInstance();
    // Without a signed-in session nothing is sent. Otherwise the reply comes back through
    // splashRequestSuccessed().
    if (!user->checkLoginInfo()) {
        return;
    }
    requestAssistant_->sendQuery(
        base::Dictionary{{"session_key", base::Value(user->sessionKey())},
                         {"client_ability", base::Value(int64_t{3})},
                         {"client_version", base::Value(KCConfig::globalConfig()->version())},
                         {"misc", base::Value(KNActionLogManager::sharedInstance()->getMiscWithHtf(std::nullopt))}},
        "activity/getSplashListByAbility");
}

// Turns the reply's array into a dictionary keyed by id. A malformed reply gives nullopt and
// changes nothing later on, while an empty list is a valid answer: it gives an empty dictionary,
// and the packages known so far are then removed, bar the bundled ones. Entries without a usable
// id are skipped.
std::optional<base::Dictionary> KNSplashManager::sortOriginalDic(const base::Value& reply) {
    if (!reply.isDictionary() || !reply["splash_list"].isArray()) {
        return std::nullopt;
    }
    base::Dictionary config;
    for (const base::Value& entry : reply["splash_list"].asArray()) {
        const std::string id = entry.isDictionary() ? idText(entry["splash_id"]) : std::string();
        if (isDigitId(id)) {
            config.set(id, entry);
        }
    }
    return config;
}

void KNSplashManager::splashRequestSuccessed(const base::Value& reply) {
    sequence_.check();
    auto config = sortOriginalDic(reply);
    const std::filesystem::path folder = splashDirectory();
    if (!config || folder.empty()) {
        return;
    }
    const auto original = readPlist(folder / "configOriginal");
    // The whole raw reply is compared with the one stored last. When they match, config and pages
    // need no rework: missing packages are tried again, or else just the bundled notices are
    // rebuilt, because those also depend on the profile and the first-run date.
    if (original && *original == reply) {
        if (hasUnDownloadedSplash()) {
            checkAndDownLoadSplashResource();
        } else {
            registerBuildInSplashNotification();
        }
        return;
    }
    (void)writePlist(folder / "configOriginal", reply);
    gotSplashConfigFinishedWithDic(std::move(*config));
}

void KNSplashManager::gotSplashConfigFinishedWithDic(base::Dictionary config) {
    sequence_.check();
    status_ = 1;
    // The config is replaced first while splashIdArray_ still has the former ids, so the loop
    // below can see what was dropped. With ids 1 and 2 before and 2 and 3 now, folder 1 is deleted
    // and the list becomes 2 and 3. If storing fails, the old config stays and nothing is deleted.
    updateSplashConfigDicWithDic(std::move(config));
    for (const std::string& id : splashIdArray_) {
        if (!splashConfigDic_.contains(id)) {
            deleteSplashWithId(id);
        }
    }
    splashIdArray_.clear();
    for (const auto& [key, entry] : splashConfigDic_) {
        splashIdArray_.push_back(key);
    }
    // Pages already on disk get their subscription mark here; ones still to be downloaded get it
    // in replaceParamWithSplashId() after unzipping.
    for (const std::string& id : splashIdArray_) {
        if (Keys::intForKey(splashConfigDic_.find(id), "subscribe", 0) == 1) {
            (void)replaceSubscribeKeyWordsWithId(id);
        }
    }
    // When something is missing, the notices are registered from each download's completion
    // instead, once the page they would open is there.
    if (hasUnDownloadedSplash()) {
        checkAndDownLoadSplashResource();
    } else {
        findAndRegisterLocalNotification();
    }
}

void KNSplashManager::updateSplashConfigDicWithDic(base::Dictionary config) {
    sequence_.check();
    const std::filesystem::path folder = splashDirectory();
    const std::filesystem::path file = folder / "config";
    // Memory follows the disk: if the file cannot be written, the former config is kept in both
    // places.
    if (folder.empty() || !writePlist(file, base::Value(config))) {
        return;
    }
    // Reading the file back gives the entries the same form that the constructor will find at the
    // next start. Should that fail, the dictionary just written is used directly.
    const auto reread = readPlist(file);
    splashConfigDic_ = reread && reread->isDictionary() ? reread->asDictionary() : std::move(config);
}

NetvaneEngine& KNSplashManager::engine() {
    sequence_.check();
    // Made on the first download and dropped by destory(); callers should go through this method
    // and not through the field, which may be null.
    if (!engine_) {
        // No host, no headers of its own; the full constructor gives it the plain operation class.
        engine_ = std::make_shared<NetvaneEngine>(std::nullopt, std::nullopt, std::nullopt);
    }
    return *engine_;
}

void KNSplashManager::checkAndDownLoadSplashResource() {
    sequence_.check();
    for (const std::string& id : splashIdArray_) {
        const std::string url = Keys::stringForKey(splashConfigDic_.find(id), "file_url", "");
        // Packages already on disk are not fetched again, so a changed file_url under the same id
        // has no effect while its index.html exists.
        if (isSplashExistWithId(id) || url.empty()) {
            continue;
        }
        const auto operation = engine().operationWithURLString(url);
        if (!operation) {
            continue;
        }
        // The callback captures the id alone and looks up manager and user folder when the
        // download ends, as both may have changed or gone by then.
        operation->onCompletion(
            [id](const std::shared_ptr<NetvaneOperation>& done) {
                const auto manager = madeManager();
                const auto bytes = done->responseData();
                const std::filesystem::path user = KCMainUser::sharedInstance()->userDocumentPath();
                if (!manager || !bytes || user.empty()) {
                    return;
                }
                // The archive is put beside the "splash" folder, under the bare id, which is where
                // unZipWithSplashId() expects it.
                if (base::AtomicFile::write(user / id, std::span<const uint8_t>(bytes->data(), bytes->size()))) {
                    (void)manager->unZipWithSplashId(id);
                }
                // Runs after every finished download, not just the last one. Each pass cancels and
                // rebuilds the notices and skips packages without an index.html, so the set grows
                // as pages arrive.
                manager->findAndRegisterLocalNotification();
                auto confirm = KCGeneralRequestAssistant::requestAssistant();
                confirm->setOnError([](const KCError&) {});
                confirm->sendQuery(
                    base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                     {"splash_id", base::Value(static_cast<int64_t>(std::stoll(id)))}},
                    "activity/splashDownloaded");
            },
            [](const net::Error&) {});
        engine().enqueueOperation(operation);
    }
}

bool KNSplashManager::unZipWithSplashId(const std::string& splashId) {
    sequence_.check();
    const std::filesystem::path folder = splashFolder(splashId);
    const std::filesystem::path archive = KCMainUser::sharedInstance()->userDocumentPath() / splashId;
    // The empty folder is tested before extraction, which covers both a bad id and a missing user.
    // The archive is removed only after a successful extraction, and the placeholders come last
    // because index.html comes out of the archive. True means unpacked, even if the placeholders
    // must wait for the profile.
    if (folder.empty() || !base::Zip::extractAll(archive, folder)) {
        return false;
    }
    (void)base::FileManager::remove(archive);
    (void)replaceParamWithSplashId(splashId);
    return true;
}

// Writes the member's data into the page in place. All values are collected before anything is
// written: if one is missing the file stays untouched, with its placeholders, and
// updateHtmlKeyWords() can try again. Once replaced, a placeholder is gone, so later runs do not
// change that spot even when the member's data does.
bool KNSplashManager::replaceParamWithSplashId(const std::string& splashId) {
    sequence_.check();
    const std::filesystem::path folder = splashFolder(splashId);
    if (folder.empty()) {
        return false;
    }
    const auto bytes = base::AtomicFile::read(folder / "index.html");
    std::string page = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
    // A page that is empty, missing or not UTF-8 is left as it is; the values inserted are text
    // and the result is written back over the file.
    if (page.empty() || !base::text::isValidUtf8(page)) {
        return false;
    }
    const auto user = KCMainUser::sharedInstance();
    const auto config = KCConfig::globalConfig();
    const std::string userId = user->userId() ? std::to_string(*user->userId()) : std::string();
    const std::string name = user->userName().value_or("");
    const std::string head = user->headurl().value_or("");
    const std::string host = TesselSettings::shareInstance().defaultHost().value_or("");
    if (userId.empty() || name.empty() || head.empty() || config->version().empty() || config->deviceModel().empty() ||
        host.empty()) {
        return false;
    }
    std::vector<std::pair<std::string_view, std::string>> values{{"ksplash_id", splashId},
                                                                 {"kuser_id", userId},
                                                                 {"kuser_name", escapeHtml(name)},
                                                                 {"khead_url", escapeHtml(head)},
                                                                 {"kclient_version", escapeHtml(config->version())},
                                                                 {"kdevice_model", escapeHtml(config->deviceModel())},
                                                                 {"kserver_host", escapeHtml(host)}};
    // The birthday and gender placeholders are filled only when the full profile is loaded.
    // Without it the other values are still written and these stay for a later run; with a loaded
    // but incomplete profile the whole replacement is put off.
    if (const auto& info = user->userInfo(); info && !info->gender().isNull()) {
        const std::string day = valueText(info->birthInfo().userBirthDay());
        const std::string month = valueText(info->birthInfo().userBirthMonth());
        const std::string gender = valueText(info->gender());
        if (day.empty() || month.empty() || gender.empty() || gender == "<null>") {
            return false;
        }
        values.emplace_back("kbirthday_day", twoDigits(info->birthInfo().userBirthDay()));
        values.emplace_back("kbirthday_month", twoDigits(info->birthInfo().userBirthMonth()));
        values.emplace_back("kuser_sex", escapeHtml(gender));
    }
    // When not subscribed, the placeholder is left in the page, so that
    // replaceSubscribeKeyWordsWithId() can still set it later.
    if (Keys::intForKey(splashConfigDic_.find(splashId), "subscribe", 0) == 1) {
        values.emplace_back("ksubscribe_status", "TRUE");
    }
    for (const auto& [placeholder, value] : values) {
        page = replaceIgnoringCase(page, placeholder, value);
    }
    return base::AtomicFile::write(folder / "index.html", page).has_value();
}

// Sets just the subscription mark. Unlike replaceParamWithSplashId() it needs no profile data, so
// it also works before the profile has loaded.
bool KNSplashManager::replaceSubscribeKeyWordsWithId(const std::string& splashId) {
    sequence_.check();
    const std::filesystem::path folder = splashFolder(splashId);
    if (folder.empty()) {
        return false;
    }
    const auto bytes = base::AtomicFile::read(folder / "index.html");
    if (!bytes || bytes->empty()) {
        return false;
    }
    const std::string page =
        replaceIgnoringCase(std::string(bytes->begin(), bytes->end()), "ksubscribe_status", "TRUE");
    return base::AtomicFile::write(folder / "index.html", page).has_value();
}

void KNSplashManager::updateHtmlKeyWords() {
    sequence_.check();
    // Bundled ids are done by name because they may be on disk without being in the server's list.
    // An id in both lists is handled twice; the second run finds the filled placeholders gone.
    for (const std::string& id : bundledSplashIds()) {
        (void)replaceParamWithSplashId(id);
    }
    for (const std::string& id : splashIdArray_) {
        (void)replaceParamWithSplashId(id);
    }
}

// --- Blacklist

bool KNSplashManager::isSplashInBlackListWithId(std::string_view splashId) const {
    return std::find(blacklist_.begin(), blacklist_.end(), splashId) != blacklist_.end();
}

// Rewrites the whole list, so removals are stored too; the constructor reads the same file back.
void KNSplashManager::saveBlacklist() const {
    base::Array list;
    for (const std::string& id : blacklist_) {
        list.push_back(base::Value(id));
    }
    const std::filesystem::path folder = splashDirectory();
    if (!folder.empty()) {
        (void)writePlist(folder / "blacklist", base::Value(std::move(list)));
    }
}

// Adding means the member opts out of a splash, removing means opting in again. The change is made
// in memory first, then stored, reported to the server, and finally applied to the notices. The id
// check at the top also protects the std::stoll calls below.
void KNSplashManager::addSplashToBlackListWithId(const std::string& splashId, bool add) {
    sequence_.check();
    if (!isDigitId(splashId)) {
        return;
    }
    if (add) {
        // A set: blacklisting twice must not outlive one removal.
        if (!isSplashInBlackListWithId(splashId)) {
            blacklist_.push_back(splashId);
        }
    } else {
        if (const auto found = std::find(blacklist_.begin(), blacklist_.end(), splashId); found != blacklist_.end()) {
            blacklist_.erase(found);
            // Logged only when the id was really on the list. The action code is the id plus 7, so
            // 13001 is logged as 13008.
            KNActionLogManager::sharedInstance()->addAnActionWithHtf(std::to_string(std::stoll(splashId) + 7));
        }
        (void)replaceSubscribeKeyWordsWithId(splashId);
    }
    saveBlacklist();
    auto subscribe = KCGeneralRequestAssistant::requestAssistant();
    subscribe->setOnError([](const KCError&) {});
    // Status 2 reports an opt-out and 1 an opt-in, the same values that the list's "subscribe"
    // field uses when splashes are filtered and pages marked.
    subscribe->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                          {"splash_id", base::Value(static_cast<int64_t>(std::stoll(splashId)))},
                                          {"subscribe_status", base::Value(int64_t{add ? 2 : 1})}},
                         "activity/splashSubscribe");
    // Rebuilding at once removes the notices of a splash just blacklisted, or brings them back,
    // without waiting for the next list reply.
    findAndRegisterLocalNotification();
}

// --- Notifications

bool KNSplashManager::canRegisterNotificationWithDate(double date) {
    if (!KNSettingManager::antiDisturbValue()) {
        return true;
    }
    const std::vector<std::string> times = KNSettingManager::antiDisturbTimeValue();
    // Takes the first two characters as the hour, so "23:00" gives 23. A missing start or end
    // falls back to 23 and 9.
    const auto hourOf = [](const std::string& text) {
        return Keys::intForKey(base::Value(base::Dictionary{{"v", base::Value(text.substr(0, 2))}}), "v", 0);
    };
    const int start = times.size() > 0 ? hourOf(times[0]) : 23;
    const int end = times.size() > 1 ? hourOf(times[1]) : 9;
    const int hour = base::Date(date).components().hour;
    // A range that runs past midnight has start above end, so the free hours lie between them.
    // With 23 and 9, hours 10 to 22 pass, while 9 and 23 themselves count as quiet. With 1 and 6,
    // hour 0 and hours 7 to 23 pass.
    return start < end ? (hour > end || hour < start) : (hour > end && hour < start);
}

void KNSplashManager::findAndRegisterLocalNotification() {
    sequence_.check();
    registerBuildInSplashNotification();
    // Everything of this kind is cancelled before scheduling, which makes the method repeatable:
    // calling it after each download or setting change leaves no duplicates.
    KSShellNotifications::get()->cancelAllKNLocalNotifications(kServerSplashKind);
    const double current = now();
    for (const std::string& id : splashIdArray_) {
        const base::Value& entry = splashConfigDic_.find(id);
        // A splash is passed over when the member opted out, here or according to the server, or
        // when its page is not on disk, so that a tapped notice has something to open.
        if (isSplashInBlackListWithId(id) || Keys::intForKey(entry, "subscribe", 0) == 2 || !isSplashExistWithId(id) ||
            !entry.contains("start_time") || !entry.contains("end_time")) {
            continue;
        }
        const double start = Keys::timeIntervalForKey(entry, "start_time", 0) / 1000;
        const double end = Keys::timeIntervalForKey(entry, "end_time", 0) / 1000;
        // Just splashes active now are scheduled; one whose period starts later is picked up by a
        // pass made after that start.
        if (start < current && current < end && (entry.contains("time_list") || entry.contains("repeat_timer"))) {
            registerLocalNotifacationWithSplashDic(entry);
        }
    }
}

void KNSplashManager::registerLocalNotifacationWithSplashDic(const base::Value& entry) {
    sequence_.check();
    // A status of 0 switches the notices off, but an entry without a status counts as on. The
    // bundled notices and the start-up search treat a missing status as off.
    if (entry.contains("status") && Keys::intForKey(entry, "status", 0) == 0) {
        return;
    }
    const double current = now();
    const std::string id = idText(entry["splash_id"]);
    const std::string title = Keys::stringForKey(entry, "push_title", "");
    auto& application = ui::Application::sharedInstance();
    if (entry.contains("time_list")) {
        // "time_list" holds single times in milliseconds, separated by commas. Each is judged
        // alone, so one that is past or in the quiet hours does not stop the others.
        for (const std::string& value : base::text::split(Keys::stringForKey(entry, "time_list", ""), ",")) {
            const double fire =
                Keys::timeIntervalForKey(base::Value(base::Dictionary{{"v", base::Value(value)}}), "v", 0) / 1000;
            if (!value.empty() && fire >= current && canRegisterNotificationWithDate(fire)) {
                application.scheduleLocalNotification(splashNotice(title, id, kServerSplashKind, fire));
            }
        }
    }
    if (entry.contains("repeat_timer")) {
        const double first = Keys::timeIntervalForKey(entry, "repeat_timer", 0) / 1000;
        // The cap bounds the loop, and the number of notices, whatever count the server sends;
        // zero or a negative count schedules nothing.
        const int64_t count = std::min<int64_t>(Keys::longLongForKey(entry, "repeat_count", 0), 3660);
        for (int64_t i = 0; i < count; ++i) {
            // Repeats are one day apart. With a first time two and a half days ago and a count of
            // 5, the steps 0, 1 and 2 are past and the steps 3 and 4 are scheduled.
            const double fire = first + static_cast<double>(i) * 86400;
            if (fire < current) {
                continue;
            }
            if (!canRegisterNotificationWithDate(fire)) {
                // Daily repeats keep their clock hour, apart from clock changes, so once one falls
                // into the quiet hours the later ones would too and the loop can end.
                break;
            }
            application.scheduleLocalNotification(splashNotice(title, id, kServerSplashKind, fire));
        }
    }
}

// Rebuilds the notices of the bundled pages: one for the birthday, which needs a profile request
// and is scheduled when the reply comes, and two hints counted from the first run, which are
// scheduled right away.
void KNSplashManager::registerBuildInSplashNotification() {
    sequence_.check();
    KSShellNotifications::get()->cancelAllKNLocalNotifications(kBundledSplashKind);
    const double current = now();
    // A bundled page is announced only if the server lists it with a status other than 0; having
    // it on disk is not enough.
    const auto enabled = [this](const std::string& id) {
        const base::Value& entry = splashConfigDic_.find(id);
        return entry.isDictionary() && Keys::intForKey(entry, "status", 0) != 0;
    };
    // Captures nothing, so the profile callback can keep a copy and use it after this method has
    // returned, without needing the manager.
    const auto schedule = [](std::string_view alert, const std::string& id, double fire) {
        ui::Application::sharedInstance().scheduleLocalNotification(
            splashNotice(std::string(alert), id, kBundledSplashKind, fire));
    };
    const auto& ids = bundledSplashIds();
    if (enabled(ids[0])) {
        auto profile = KCGeneralRequestAssistant::requestAssistant();
        profile->setOnError([](const KCError&) {});
        profile->setOnCompletion([current, schedule, id = ids[0]](const base::Value& reply) {
            const base::Value& birth = reply["birth"];
            if (!birth.isDictionary() || !birth.contains("month") || !birth.contains("day")) {
                return;
            }
            const int month = Keys::intForKey(birth, "month", 0);
            const int day = Keys::intForKey(birth, "day", 0);
            const int year = base::Date(current).components().year;
            // Takes the next birthday at 10:00: this year's if still ahead, otherwise next year's.
            // For 3 March seen on 1 June, this year's is past and the following year is used. The
            // first date not past decides; if it falls into the quiet hours, no birthday notice is
            // set.
            for (const int candidate : {year, year + 1}) {
                const auto at = base::Date::parse(base::text::format("%04d-%02d-%02d 10:00:00", candidate, month, day),
                                                  "yyyy-MM-dd HH:mm:ss");
                if (!at) {
                    return;
                }
                if (at->timeIntervalSince1970() >= current) {
                    if (canRegisterNotificationWithDate(at->timeIntervalSince1970())) {
                        schedule(kBirthdayAlert, id, at->timeIntervalSince1970());
                    }
                    return;
                }
            }
        });
        profile->sendQuery(base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                                            {"type", base::Value(int64_t{4})}},
                           "profile/getInfo");
    }
    // Without the first-run date (no first run reported yet) the two hints wait.
    const base::Value firstRun =
        base::UserDefaults::standardUserDefaults().objectForKey(KCConfig::globalConfig()->firstRunTag());
    const auto firstRunDate = firstRun.asDouble();
    const std::pair<std::string_view, int> hints[] = {{kCoverAlert, 1}, {kFocusAlert, 6}};
    // Hint i belongs to bundled id i + 1, as id 0 is the birthday page. The hints fall at 11:00 on
    // the first and on the sixth day after the first run; one whose time is past is skipped for
    // good.
    for (size_t i = 0; i < 2 && firstRunDate; ++i) {
        const std::string& id = ids[i + 1];
        const auto fire = dayAtHour(*firstRunDate, hints[i].second, 11);
        if (enabled(id) && fire && canRegisterNotificationWithDate(*fire) && *fire > current) {
            schedule(hints[i].first, id, *fire);
        }
    }
}

// --- Showing

double KNSplashManager::showTimeOf(std::string_view splashId) const {
    // In seconds. A missing entry, a missing field and an explicit 0 all give the default time.
    const int64_t seconds = Keys::longLongForKey(splashConfigDic_.find(splashId), "auto_close_time", 0);
    return seconds != 0 ? static_cast<double>(seconds) : kDefaultShowTime;
}

void KNSplashManager::backgroundToForeground() {
    sequence_.check();
    const double current = now();
    // The first call just starts the clock: the difference below is then 0. Later returns to the
    // foreground lead to a search only when more than the interval has passed since the last one
    // that counted.
    if (lastShowTime_ == 0) {
        lastShowTime_ = current;
    }
    if (current - lastShowTime_ > kStartUpInterval) {
        findIconStartUpSplash(current);
    }
}

void KNSplashManager::findIconStartUpSplash(double current) {
    sequence_.check();
    // Leaves lastShowTime_ alone, so the search is tried again at the next return to the
    // foreground instead of after another full interval.
    if (isSplashShow_) {
        return;
    }
    std::optional<std::string> best;
    double bestStart = 0;
    for (const std::string& id : splashIdArray_) {
        const base::Value& entry = splashConfigDic_.find(id);
        if (isSplashInBlackListWithId(id) || Keys::intForKey(entry, "subscribe", 0) == 2) {
            continue;
        }
        const double start = Keys::timeIntervalForKey(entry, "start_time", 0) / 1000;
        const double end = Keys::timeIntervalForKey(entry, "end_time", 0) / 1000;
        const bool due = start <= current && current <= end && Keys::stringForKey(entry, "level", "") == "H" &&
                         Keys::intForKey(entry, "status", 0) != 0;
        // The splash that started last wins; on equal starts the earlier one in the list stays.
        // With starts 100 and 200, both due, 200 is taken. As bestStart begins at 0, an entry
        // without a start_time is not chosen.
        if (due && start > bestStart) {
            best = id;
            bestStart = start;
        }
    }
    // The chosen splash is still to be downloaded. Returning before the clock is reset means that
    // the next foreground tries again, and an older splash is not shown in its place.
    if (best && !isSplashExistWithId(*best)) {
        return;
    }
    if (best) {
        loadSplashViewWithId(*best, showTimeOf(*best), kTypeStartUp);
    }
    // Also reached when nothing was due, so the next search waits for the interval again.
    lastShowTime_ = current;
}

void KNSplashManager::present(std::shared_ptr<ui::ViewController> screen) {
    sequence_.check();
    // Stored before the pointer is moved into the navigation controller below, after which screen
    // is empty.
    splashViewController_ = screen;
    if (const auto delegate = KSAppDelegate::sharedInstance(); delegate && screen) {
        // In a stack of its own, so that the page can push screens and the splash is the stack's first.
        auto navigation = KNNavigationController::create(std::move(screen));
        navigation->setNavigationBarHidden(true, false);
        delegate->presentModelViewController(navigation, KSModalViewStack::kFade);
    }
}

void KNSplashManager::loadSplashViewWithId(const std::string& splashId, double showTime, int32_t type) {
    sequence_.check();
    const KNControllerClass* screenClass = KNControllerFactory::classNamed(kScreenClass);
    // The screen is built by name through the factory, so the arguments must match the initialiser
    // in order and kind: id, show time, type.
    auto screen = screenClass ? KNControllerFactory::invoke(*screenClass, kScreenInitialiser,
                                                            base::Array{base::Value(splashId), base::Value(showTime),
                                                                        base::Value(int64_t{type})})
                              : nullptr;
    if (!screen) {
        return;
    }
    // Set only once a screen exists. Setting it earlier would, after a failed creation, block
    // findIconStartUpSplash() with nothing on display.
    isSplashShow_ = true;
    present(std::move(screen));
}

void KNSplashManager::loadLocalPushSplashViewWithId(const std::string& splashId) {
    sequence_.check();
    // A notice can outlive its page, for example when the package was deleted meanwhile; then
    // nothing opens.
    if (isSplashExistWithId(splashId)) {
        loadSplashViewWithId(splashId, showTimeOf(splashId), kTypeLocal);
    }
}

// Opens the pushed splash from disk if it is there. Otherwise an empty splash screen is put up at
// once, the package is fetched from the push's own address, and the page is loaded into that
// screen when it has been unpacked. The pushed splash need not be in the stored list.
void KNSplashManager::loadServerPushSplashViewWithSplashDic(const base::Value& payload) {
    sequence_.check();
    const std::string sid = idText(payload["sid"]);
    if (isSplashExistWithId(sid)) {
        loadSplashViewWithId(sid, showTimeOf(sid), kTypePush);
        return;
    }
    const std::string url = Keys::stringForKey(payload, "url", "");
    const KNControllerClass* screenClass = KNControllerFactory::classNamed(kScreenClass);
    if (url.empty() || !screenClass) {
        return;
    }
    const auto operation = engine().operationWithURLString(url);
    auto screen = screenClass->make();
    // Checked before presenting, so an address that yields no operation does not leave an empty
    // screen up.
    if (!operation || !screen) {
        return;
    }
    present(screen);
    const double showTime = static_cast<double>(Keys::longLongForKey(payload, "act", 0));
    // Held weakly so that the download does not keep a screen alive that the member has closed;
    // the package is still stored for the next time.
    const std::weak_ptr<ui::ViewController> shown = screen;
    operation->onCompletion(
        [sid, showTime, shown](const std::shared_ptr<NetvaneOperation>& done) {
            const auto manager = madeManager();
            const auto bytes = done->responseData();
            const std::filesystem::path user = KCMainUser::sharedInstance()->userDocumentPath();
            // The sid comes straight from the push, so it is checked here before it becomes a file
            // name and a number.
            if (!manager || !bytes || user.empty() || !isDigitId(sid)) {
                return;
            }
            if (base::AtomicFile::write(user / sid, std::span<const uint8_t>(bytes->data(), bytes->size())) &&
                manager->unZipWithSplashId(sid)) {
                // Loaded only after unzipping, which also tries to fill the placeholders, so the
                // screen does not read the page before that. A closed screen gives null here and
                // is skipped.
                if (auto* splash = dynamic_cast<KNSplashScreen*>(shown.lock().get())) {
                    splash->loadNewURLString((splashFolder(sid) / "index.html").string(), showTime);
                }
            }
            auto confirm = KCGeneralRequestAssistant::requestAssistant();
            confirm->setOnError([](const KCError&) {});
            confirm->sendQuery(
                base::Dictionary{
                    {"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())},
                    {"splash_id", base::Value(static_cast<int64_t>(std::stoll(sid)))},
                    {"misc", base::Value(KNActionLogManager::sharedInstance()->getMiscWithHtf(std::nullopt))}},
                "activity/splashDownloaded");
        },
        [](const net::Error&) {});
    engine().enqueueOperation(operation);
}
