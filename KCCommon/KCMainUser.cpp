#include "KCCommon/KCMainUser.h"

#include "KLBaseLibs/KLUtility.h"
#include "core/KCConfig.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileLocations.h"
#include "platform/base/FileManager.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/ui/Application.h"

namespace {

struct MainUserSlot {
    std::mutex mutex;
    std::shared_ptr<KCMainUser> user;
};

MainUserSlot& mainUserSlot() {
    static base::NoDestructor<MainUserSlot> shared;
    static const base::ResetRegistry::Registration reset("KCMainUser", [] { KCMainUser::resetForTesting(); });
    return *shared;
}

std::filesystem::path createdFolder(std::filesystem::path folder) {
    (void)base::FileManager::createDirectories(folder); // a failure shows when the file is written
    return folder;
}

void encodeText(base::KeyedArchiver& coder, const std::optional<std::string>& value, std::string_view key) {
    if (value) {
        coder.encodeString(*value, key);
    }
}

} // namespace

const base::ArchiveRegistration KCMainUser::registration_("KCMainUser", [](base::KeyedUnarchiver& coder) {
    return KCMainUser::fromArchive(coder);
});

KCMainUser::KCMainUser(base::PassKey<KCMainUser>) {
    setUserId(0);
}

std::shared_ptr<KCMainUser> KCMainUser::getInstance() {
    std::lock_guard lock(mainUserSlot().mutex);
    if (mainUserSlot().user) {
        return mainUserSlot().user;
    }
    const base::Value lastUserId = base::UserDefaults::standardUserDefaults().objectForKey(kLastLoginUserIdKey);
    if (auto userId = lastUserId.asInt64()) {
        mainUserSlot().user = readFromDisk(*userId);
    }
    if (!mainUserSlot().user) {
        mainUserSlot().user = std::make_shared<KCMainUser>(base::PassKey<KCMainUser>());
    }
    return mainUserSlot().user;
}

void KCMainUser::resetForTesting() {
    std::lock_guard lock(mainUserSlot().mutex);
    mainUserSlot().user.reset();
}

std::shared_ptr<KCMainUser> KCMainUser::fromArchive(base::KeyedUnarchiver& coder) {
    auto user = std::make_shared<KCMainUser>(base::PassKey<KCMainUser>());
    user->decodeWithCoder(coder);
    user->ticket_ = coder.decodeStringForKey("mticket");
    user->sessionKey_ = coder.decodeStringForKey("msessionKey").value_or(std::string());
    user->userSecretKey_ = coder.decodeStringForKey("mprivateSecretKey");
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
    KCUser::encodeWithCoder(coder);
    encodeText(coder, ticket_, "mticket");
    coder.encodeString(sessionKey_, "msessionKey");
    encodeText(coder, userSecretKey_, "mprivateSecretKey");
    encodeText(coder, loginAccount_, "loginAccount");
    encodeText(coder, md5Password_, "md5Password");
    coder.encodeBool(checkIsNewUser_, "checkIsNewUser");
    coder.encodeBool(isGuide_, "isGuide");
    coder.encodeBool(isFeedTextMode_, "isFeedTextMode");
    coder.encodeBool(isUINightMode_, "isUINightMode");
    coder.encodeInt64(sample_, "sample");
    encodeText(coder, webTicket_, "web_ticket");
}

std::shared_ptr<KCMainUser> KCMainUser::readFromDisk(int64_t userId) {
    return base::KeyedUnarchiver::unarchiveObjectWithFile<KCMainUser>(persistPath(userId));
}

std::filesystem::path KCMainUser::persistPath(int64_t userId) {
    return createdFolder(documentPath() / std::to_string(userId)) / kArchiveFileName;
}

std::filesystem::path KCMainUser::persistPathLowerV5(int64_t userId) {
    return documentPath() / ("kv_persistence_" + std::to_string(userId) + "_object_kKVUserKey");
}

bool KCMainUser::isNeedUpdateLowerV5(int64_t userId) {
    return base::FileManager::fileExists(persistPathLowerV5(userId));
}

void KCMainUser::clearLowerV5Cache(int64_t userId) {
    (void)base::FileManager::remove(persistPathLowerV5(userId));
}

std::filesystem::path KCMainUser::documentPath() {
    return base::FileLocations::shared().documents();
}

std::filesystem::path KCMainUser::commonPath() {
    return createdFolder(documentPath() / "common");
}

void KCMainUser::saveDefultUserDefaultHead(const gfx::ImagePtr& image) {
    if (!image) {
        return;
    }
    const auto folder = getInstance()->userDocumentPath();
    if (folder.empty()) {
        return;
    }
    if (auto png = gfx::ImageEncoder::png(*image)) {
        (void)base::AtomicFile::write(folder / kNewUserDefaultHeadFileName, std::span<const uint8_t>(*png));
    }
}

std::optional<base::Bytes> KCMainUser::getNewUserDefaulHeadData() {
    const auto folder = getInstance()->userDocumentPath();
    return folder.empty() ? std::nullopt : base::AtomicFile::read(folder / kNewUserDefaultHeadFileName);
}

void KCMainUser::clearNewUserDefaultHeadData() {
    const auto folder = getInstance()->userDocumentPath();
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
    defaults.setObject(id ? base::Value(*id) : base::Value(), kLastLoginUserIdKey);
    (void)defaults.synchronize();
    if (id) {
        (void)base::KeyedArchiver::archiveRootObject(*this, persistPath(*id));
    }
}

void KCMainUser::clear() {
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
    sessionKey_.clear();
    userSecretKey_.reset();
    lastLoginDate_ = 0;
    checkIsNewUser_ = false;
    isGuide_ = false;
    sample_ = 1;
    sessionId_.reset();
    isFeedTextMode_ = false;
    isUINightMode_ = false;
}

void KCMainUser::logout() {
    std::lock_guard lock(logoutMutex_);
    clear();
    const auto oldId = userId();
    setUserId(std::nullopt);
    if (oldId) {
        // The folder stays: other subsystems keep their files in it.
        (void)base::FileManager::remove(documentPath() / std::to_string(*oldId) / kArchiveFileName);
    }
    auto& defaults = base::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey(kLastLoginUserIdKey);
    (void)defaults.synchronize();
}

void KCMainUser::registerPushNotification() {
    constexpr uint32_t kBadgeSoundAlert = 7;
    ui::Application::shared().registerForRemoteNotificationTypes(kBadgeSoundAlert);
}

bool KCMainUser::checkLoginInfo() const {
    return !sessionKey_.empty() && userSecretKey_ && !userSecretKey_->empty();
}

bool KCMainUser::isMainUserId(std::optional<int64_t> otherId) const {
    if (!otherId) {
        return true;
    }
    return userId() && *userId() == *otherId;
}

std::filesystem::path KCMainUser::userDocumentPath() const {
    const auto id = userId();
    return id ? createdFolder(documentPath() / std::to_string(*id)) : std::filesystem::path();
}

void KCMainUser::statisticFreshFunction(const std::optional<std::string>& functionName, base::Date date,
                                        bool endl) const {
    KLUtility::statisticFunction(functionName, date, endl);
}

void KCMainUser::setVip_click_url(std::optional<std::string> url) {
    if (url) {
        auto& defaults = base::UserDefaults::standardUserDefaults();
        defaults.setObject(base::Value(*url), kVipClickUrlKey);
        (void)defaults.synchronize();
    }
    KCUser::setVip_click_url(std::move(url));
}
