/*
 * Keeps the signed-in member's record in one process-wide slot and moves it between memory and
 * three stores. sharedInstance() fills the slot from the id in the user defaults, through
 * readFromDisk(), which joins the archive in the member's folder with the secrets in the keychain.
 * persist() writes to the three stores and logout() removes those entries again, while the object
 * itself stays in the slot for whoever holds it. The member's id ties the stores together: it is
 * the value in the defaults, the folder's name and the name of the keychain item.
 */
#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/KLUtility.h"
#include "core/KCConfig.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/FileManager.h"
#include "platform/base/Keychain.h"
#include "platform/base/MainThread.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/ValueCodec.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/ui/Application.h"

namespace {

// The mutex guards the pointer alone, not the fields of the member it points to.
struct MainUserSlot {
    std::mutex mutex;
    std::shared_ptr<KCMainUser> user;
};

// Built on first use and not destroyed at exit, so a thread still running then can take the lock.
// The same first use registers the reset hook.
MainUserSlot& mainUserSlot() {
    static base::NoDestructor<MainUserSlot> shared;
    static const base::ResetRegistry::Registration reset("KCMainUser", [] { KCMainUser::resetForTesting(); });
    return *shared;
}

std::filesystem::path createdFolder(std::filesystem::path folder) {
    (void)base::FileManager::createDirectories(folder); // a failure shows when the file is written
    return folder;
}

// An absent value writes no key at all, so decoding gives back nothing rather than an empty text.
void encodeText(base::KeyedArchiver& coder, const std::optional<std::string>& value, std::string_view key) {
    if (value) {
        coder.encodeString(*value, key);
    }
}

// The session's secrets live in the keychain, one item per member, not in the archive beside the profile.
constexpr std::string_view kSecretsService = "KCMainUser.session";

// The text is copied into a string of its own, so the result may outlive the decoded dictionary.
std::optional<std::string> textOf(const base::Value& secrets, std::string_view key) {
    const auto text = secrets[key].asString();
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

} // namespace

// Ties the class name in an archive to its decoder during static initialisation. The name has to
// match archiveClassName(), or archives already on disk no longer find fromArchive().
const base::ArchiveRegistration KCMainUser::registration_("KCMainUser", [](base::KeyedUnarchiver& coder) {
    return KCMainUser::fromArchive(coder);
});

// Zero counts as an id here; having none is nullopt, as after logout(). A fresh member therefore
// has the folder "0", while a logged-out one gets an empty path from userDocumentPath().
KCMainUser::KCMainUser(base::PassKey<KCMainUser>) {
    setUserId(0);
}

std::shared_ptr<KCMainUser> KCMainUser::sharedInstance() {
    // Held across the disk read, so that two first callers cannot build two members. The mutex is
    // not recursive: nothing that readFromDisk() runs may call sharedInstance().
    std::lock_guard lock(mainUserSlot().mutex);
    if (mainUserSlot().user) {
        return mainUserSlot().user;
    }
    const base::Value lastUserId = base::UserDefaults::standardUserDefaults().objectForKey(kLastLoginUserIdKey);
    if (auto userId = lastUserId.asInt64()) {
        mainUserSlot().user = readFromDisk(*userId);
    }
    // Reached with an empty slot when the defaults hold no integer id or when the archive gave
    // nothing. Once filled, the slot answers later calls without touching the disk.
    if (!mainUserSlot().user) {
        mainUserSlot().user = std::make_shared<KCMainUser>(base::PassKey<KCMainUser>());
    }
    return mainUserSlot().user;
}

// Only the slot's reference is dropped; a caller that still holds the pointer keeps the old
// object, and the next sharedInstance() reads the stores again.
void KCMainUser::resetForTesting() {
    std::lock_guard lock(mainUserSlot().mutex);
    mainUserSlot().user.reset();
}

void KCMainUser::setIdentity(std::optional<int64_t> userId, std::optional<std::string> userName,
                             std::optional<std::string> sessionKey, std::optional<std::string> userSecretKey) {
    base::assertMainThread();
    // The lambda moves out of the arguments, so it can deliver the values only once. A missing
    // session key becomes the empty text, whereas a missing user secret key stays nothing.
    changeIdentity([&](Identity& identity) {
        identity.userId = userId;
        identity.userName = std::move(userName);
        identity.sessionKey = std::move(sessionKey).value_or(std::string());
        identity.userSecretKey = std::move(userSecretKey);
    });
}

void KCMainUser::setSessionKey(std::optional<std::string> value) {
    changeIdentity([&value](Identity& identity) { identity.sessionKey = std::move(value).value_or(std::string()); });
}

void KCMainUser::setUserSecretKey(std::optional<std::string> value) {
    changeIdentity([&value](Identity& identity) { identity.userSecretKey = std::move(value); });
}

void KCMainUser::setSessionId(std::optional<std::string> value) {
    changeIdentity([&value](Identity& identity) { identity.sessionId = std::move(value); });
}

std::shared_ptr<KCMainUser> KCMainUser::fromArchive(base::KeyedUnarchiver& coder) {
    auto user = std::make_shared<KCMainUser>(base::PassKey<KCMainUser>());
    // The base class's fields come first and replace the id 0 that the constructor set.
    user->decodeWithCoder(coder);
    user->ticket_ = coder.decodeStringForKey("mticket");
    user->setSessionKey(coder.decodeStringForKey("msessionKey"));
    user->setUserSecretKey(coder.decodeStringForKey("mprivateSecretKey"));
    user->loginAccount_ = coder.decodeStringForKey("loginAccount");
    user->md5Password_ = coder.decodeStringForKey("md5Password");
    user->checkIsNewUser_ = coder.decodeBoolForKey("checkIsNewUser");
    user->isGuide_ = coder.decodeBoolForKey("isGuide");
    user->isFeedTextMode_ = coder.decodeBoolForKey("isFeedTextMode");
    user->isUINightMode_ = coder.decodeBoolForKey("isUINightMode");
    user->sample_ = static_cast<int32_t>(coder.decodeInt64ForKey("sample"));
    user->webTicket_ = coder.decodeStringForKey("web_ticket");
    return user;
}

void KCMainUser::encodeWithCoder(base::KeyedArchiver& coder) const {
    // The session's secrets are not archived: persist() keeps them in the keychain. fromArchive() still reads
    // them, from the archives of earlier clients.
    KCUser::encodeWithCoder(coder);
    // These keys are the ones fromArchive() reads, so both sides change together. The login date,
    // count and status are not among them and start at 0 after a restart.
    encodeText(coder, loginAccount_, "loginAccount");
    coder.encodeBool(checkIsNewUser_, "checkIsNewUser");
    coder.encodeBool(isGuide_, "isGuide");
    coder.encodeBool(isFeedTextMode_, "isFeedTextMode");
    coder.encodeBool(isUINightMode_, "isUINightMode");
    coder.encodeInt64(sample_, "sample");
}

// Without an archive the keychain is not consulted: the secrets alone do not make a member.
std::shared_ptr<KCMainUser> KCMainUser::readFromDisk(int64_t userId) {
    auto user = base::KeyedUnarchiver::unarchiveObjectWithFile<KCMainUser>(persistPath(userId));
    if (!user) {
        return nullptr;
    }
    const auto stored = base::Keychain::sharedInstance().passwordData(kSecretsService, std::to_string(userId));
    // A missing keychain item is turned into a failed result, so the test below handles it like an
    // item that cannot be decoded.
    const auto secrets =
        stored ? base::ValueCodec::decode(*stored) : base::fail(base::kFileDomain, ENOENT, "no stored secrets");
    // A readable dictionary wins over the archive as a whole: a secret it lacks is set to nothing,
    // even if the archive had one.
    if (secrets && secrets->isDictionary()) {
        user->ticket_ = textOf(*secrets, "ticket");
        user->setSessionKey(textOf(*secrets, "session_key"));
        user->setUserSecretKey(textOf(*secrets, "secret_key"));
        user->md5Password_ = textOf(*secrets, "md5_password");
        user->webTicket_ = textOf(*secrets, "web_ticket");
    } else if (const auto identity = user->identity(); user->ticket_ || !identity->sessionKey.empty() ||
                                                       identity->userSecretKey || user->md5Password_ ||
                                                       user->webTicket_) {
        // The archive of an earlier client holds them: they move to the keychain once, and the member stays
        // signed in.
        user->persist();
    }
    return user;
}

std::filesystem::path KCMainUser::persistPath(int64_t userId) {
    return createdFolder(documentPath() / std::to_string(userId)) / kArchiveFileName;
}

std::filesystem::path KCMainUser::persistPathLowerV5(int64_t userId) {
    return documentPath() / ("kv_persistence_" + std::to_string(userId) + "_object_kKVUserKey");
}

// The mere presence of the file is the answer, so it turns false once clearLowerV5Cache() has
// removed it.
bool KCMainUser::isNeedUpdateLowerV5(int64_t userId) {
    return base::FileManager::fileExists(persistPathLowerV5(userId));
}

void KCMainUser::clearLowerV5Cache(int64_t userId) {
    (void)base::FileManager::remove(persistPathLowerV5(userId));
}

std::filesystem::path KCMainUser::documentPath() {
    return base::FileLocations::sharedInstance().documents();
}

std::filesystem::path KCMainUser::commonPath() {
    return createdFolder(documentPath() / "common");
}

// Without an image, without a member id, or when PNG encoding fails, the file already in the
// folder is left as it was.
void KCMainUser::saveDefultUserDefaultHead(const gfx::ImagePtr& image) {
    if (!image) {
        return;
    }
    const auto folder = sharedInstance()->userDocumentPath();
    if (folder.empty()) {
        return;
    }
    if (auto png = gfx::ImageEncoder::png(*image)) {
        (void)base::AtomicFile::write(folder / kNewUserDefaultHeadFileName, std::span<const uint8_t>(*png));
    }
}

// No member, no file and a failed read all give nothing; the caller cannot tell them apart.
std::optional<base::Bytes> KCMainUser::getNewUserDefaulHeadData() {
    const auto folder = sharedInstance()->userDocumentPath();
    if (folder.empty()) {
        return std::nullopt;
    }
    return base::optionalOf(base::AtomicFile::read(folder / kNewUserDefaultHeadFileName));
}

void KCMainUser::clearNewUserDefaultHeadData() {
    const auto folder = sharedInstance()->userDocumentPath();
    if (!folder.empty()) {
        (void)base::FileManager::remove(folder / kNewUserDefaultHeadFileName);
    }
}

std::optional<std::string> KCMainUser::transFormIDTo50HeadUrl(const base::Value& text) {
    return transFormIDToHeadUrl(text, "50");
}

std::optional<std::string> KCMainUser::transFormIDTo100HeadUrl(const base::Value& text) {
    return transFormIDToHeadUrl(text, "100");
}

// One length serves as both width and height. The text "abc" with length "50" gives
// "/gn?op=resize&w=50&h=50&p=abc" on the resize host; a value that is not text gives nothing.
std::optional<std::string> KCMainUser::transFormIDToHeadUrl(const base::Value& text, std::string_view length) {
    const auto value = text.asString();
    if (!value || value->empty()) {
        return std::nullopt;
    }
    const std::string side(length);
    return KCConfig::urlOn(KCConfig::host("headResize"),
                           "/gn?op=resize&w=" + side + "&h=" + side + "&p=" + std::string(*value));
}

void KCMainUser::persist() {
    auto& defaults = base::UserDefaults::standardUserDefaults();
    const auto id = userId();
    // A null value stands for no id, so the next start does not restore a member.
    defaults.setObject(id ? base::Value(*id) : base::Value(), kLastLoginUserIdKey);
    (void)defaults.synchronize();
    if (id) {
        base::Value secrets{base::Dictionary()};
        const auto put = [&secrets](std::string_view key, const std::optional<std::string>& value) {
            if (value) {
                secrets.set(std::string(key), base::Value(*value));
            }
        };
        // Both keys are taken from one snapshot, so they belong together even if another thread
        // changes the identity meanwhile.
        const auto identity = this->identity();
        put("ticket", ticket_);
        // The session key is plain text, so it is stored even when empty; the optional secrets are
        // left out when absent. Reading an empty one back again means no session.
        put("session_key", identity->sessionKey);
        put("secret_key", identity->userSecretKey);
        put("md5_password", md5Password_);
        put("web_ticket", webTicket_);
        (void)base::Keychain::sharedInstance().setPasswordData(base::ValueCodec::encode(secrets), kSecretsService,
                                                               std::to_string(*id));
        (void)base::KeyedArchiver::archiveRootObject(*this, persistPath(*id), 0600);
    }
}

void KCMainUser::clear() {
    // The keys go first: no reader sees them with a member half cleared.
    changeIdentity([](Identity& identity) {
        identity.sessionKey.clear();
        identity.userSecretKey.reset();
        identity.sessionId.reset();
    });
    // The id is deliberately not among the fields reset here, because logout() still needs it to
    // find the archive and the keychain item.
    setUserInfo(nullptr);
    setProfileInfo(nullptr);
    setPinyinName(std::nullopt);
    setNetworkName(std::optional<std::string>());
    setTinyurl(std::nullopt);
    setHeadurl(std::optional<std::string>());
    setMainurl(std::nullopt);
    setFlexurl(std::nullopt);
    setUserName(std::nullopt);
    loginAccount_.reset();
    md5Password_.reset();
    ticket_.reset();
    webTicket_.reset();
    lastLoginDate_ = 0;
    checkIsNewUser_ = false;
    isGuide_ = false;
    // A cleared member has 1, a newly constructed one 0, and a restored one the archived number.
    sample_ = 1;
    isFeedTextMode_ = false;
    isUINightMode_ = false;
}

void KCMainUser::logout() {
    // Orders logout() calls among themselves. A second call finds no id, skips the deletions and
    // merely removes the defaults key again.
    std::lock_guard lock(logoutMutex_);
    clear();
    // Read before the id is dropped, since the archive and the keychain item are named by it.
    const auto oldId = userId();
    setUserId(std::nullopt);
    // The path is put together by hand because persistPath() would create the folder just to
    // delete a file from it.
    if (oldId) {
        // The folder stays: other subsystems keep their files in it.
        (void)base::FileManager::remove(documentPath() / std::to_string(*oldId) / kArchiveFileName);
        (void)base::Keychain::sharedInstance().deleteItem(kSecretsService, std::to_string(*oldId));
    }
    auto& defaults = base::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(kLastLoginUserIdKey);
    (void)defaults.synchronize();
}

void KCMainUser::registerPushNotification() {
    // The sum of the platform's type bits: badge 1, sound 2, alert 4.
    constexpr uint32_t kBadgeSoundAlert = 7;
    ui::Application::sharedInstance().registerForRemoteNotificationTypes(kBadgeSoundAlert);
}

// For member 42, no id and 42 give true and 7 gives false; after logout() 42 gives false as well.
bool KCMainUser::isMainUserId(std::optional<int64_t> otherId) const {
    if (!otherId) {
        return true;
    }
    return userId() && *userId() == *otherId;
}

std::filesystem::path KCMainUser::userDocumentPath() const {
    // The send queue's store asks from its own queue.
    const auto id = identity()->userId;
    // The id comes from a single snapshot, so the test and the folder name use the same one even
    // during a logout(). An empty path must be checked by the caller before a file name is
    // appended.
    return id ? createdFolder(documentPath() / std::to_string(*id)) : std::filesystem::path();
}

void KCMainUser::statisticFreshFunction(const std::optional<std::string>& functionName, base::Date date,
                                        bool endl) const {
    KLUtility::statisticFunction(functionName, date, endl);
}

void KCMainUser::setVip_click_url(std::optional<std::string> url) {
    // Stored before the text is moved into the base class below. No URL leaves the one remembered
    // earlier in the defaults.
    if (url) {
        auto& defaults = base::UserDefaults::standardUserDefaults();
        defaults.setObject(base::Value(*url), kVipClickUrlKey);
        (void)defaults.synchronize();
    }
    KCUser::setVip_click_url(std::move(url));
}
