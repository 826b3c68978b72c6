#pragma once
// The member signed in on this device: one process-wide person record with the session's credentials
// (session key, ticket, user secret key), the account and password digest used to sign in, a few per-user
// flags, and the per-user folder under which the other subsystems store their files.
//
// It is archived to "<Documents>/<uid>/user", and the user defaults name whose archive to read at the next
// start ("kLastLoginUserId"). Signing in fills this same object and persists it; logout() clears it, deletes
// its archive and forgets the key, but never replaces the object.
//
// Main thread owns it, except sharedInstance() and logout(), which take locks, and what the chat core reads from
// its own queues: identity() and the session's credentials (session key, user secret key, chat session id),
// which live in KCUser's identity beside the id and the name, an immutable snapshot that each change replaces
// whole.

#include "KCCommon/KCUser.h"

#include "platform/base/Date.h"
#include "platform/base/PassKey.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class KCMainUser final : public KCUser {
public:
    static constexpr std::string_view kLastLoginUserIdKey = "kLastLoginUserId";
    static constexpr std::string_view kVipClickUrlKey = "vip_click_url";
    static constexpr std::string_view kArchiveFileName = "user";
    static constexpr std::string_view kNewUserDefaultHeadFileName = "newUserDefaultHeadData";

    // Only sharedInstance() and the archive make one.
    explicit KCMainUser(base::PassKey<KCMainUser>);

    // The one instance: restored from the archive that "kLastLoginUserId" names, else a fresh signed-out
    // member (id 0) when there is no key, no file or an unreadable file.
    static std::shared_ptr<KCMainUser> sharedInstance();
    // For tests: forgets the instance, as a restart of the process does.
    static void resetForTesting();

    // The archived member of that id; nothing when the file is missing or unreadable.
    static std::shared_ptr<KCMainUser> readFromDisk(int64_t userId);
    // "<Documents>/<uid>/user"; creates the folder.
    static std::filesystem::path persistPath(int64_t userId);
    // The file of the earlier client, "<Documents>/kv_persistence_<uid>_object_kKVUserKey"; nothing reads it.
    static std::filesystem::path persistPathLowerV5(int64_t userId);
    static bool isNeedUpdateLowerV5(int64_t userId);
    static void clearLowerV5Cache(int64_t userId);
    static std::filesystem::path documentPath();
    // "<Documents>/common", shared by all members; created when missing.
    static std::filesystem::path commonPath();
    // The head image a new member chose, as PNG in "newUserDefaultHeadData" of the member's folder.
    static void saveDefultUserDefaultHead(const gfx::ImagePtr& image);
    static std::optional<base::Bytes> getNewUserDefaulHeadData();
    static void clearNewUserDefaultHeadData();
    // "http://<head resize host>/gn?op=resize&w=<n>&h=<n>&p=<text>" for a non-empty text; nothing otherwise.
    static std::optional<std::string> transFormIDTo50HeadUrl(const base::Value& text);
    static std::optional<std::string> transFormIDTo100HeadUrl(const base::Value& text);
    static std::optional<std::string> transFormIDToHeadUrl(const base::Value& text, std::string_view length);

    // Stores "kLastLoginUserId" (removes it without an id) and archives the member under its id.
    void persist();
    // Empties every field but the id: no session, sample 1, both modes off.
    void clear();
    // clear(), forgets the id, deletes the archive (the folder stays) and the defaults key.
    void logout();
    // A session key and a user secret key, both non-empty. Any thread.
    bool checkLoginInfo() const { return identity()->hasLoginInfo(); }
    // A sign-in's id, name and keys in one change, so that no reader sees the last member's id with the new
    // member's keys; the chat session id stays until the chat logs in again.
    void setIdentity(std::optional<int64_t> userId, std::optional<std::string> userName,
                     std::optional<std::string> sessionKey, std::optional<std::string> userSecretKey);
    // Asks the platform for badge, sound and alert pushes (type mask 7); the application delegate hears the
    // device token. Main thread.
    static void registerPushNotification();
    bool isMainUser() const override { return true; }
    // True for no id; false while this member has none; else whether they are equal.
    bool isMainUserId(std::optional<int64_t> userId) const;
    // "<Documents>/<uid>", created when missing; an empty path while there is no id, so that nothing of one
    // member lands in the shared documents folder. Any thread.
    std::filesystem::path userDocumentPath() const;
    // The start-up timing trace of KLUtility::statisticFunction.
    void statisticFreshFunction(const std::optional<std::string>& functionName, base::Date date, bool endl) const;

    // --- Fields
    const std::optional<std::string>& loginAccount() const { return loginAccount_; }
    void setLoginAccount(std::optional<std::string> value) { loginAccount_ = std::move(value); }
    const std::optional<std::string>& md5Password() const { return md5Password_; }
    void setMd5Password(std::optional<std::string> value) { md5Password_ = std::move(value); }
    const std::optional<std::string>& ticket() const { return ticket_; }
    void setTicket(std::optional<std::string> value) { ticket_ = std::move(value); }
    // Never nothing: the empty text while there is no session. Any thread, as the key and the chat session id.
    std::string sessionKey() const { return identity()->sessionKey; }
    void setSessionKey(std::optional<std::string> value);
    std::optional<std::string> userSecretKey() const { return identity()->userSecretKey; }
    void setUserSecretKey(std::optional<std::string> value);
    double lastLoginDate() const { return lastLoginDate_; }
    void setLastLoginDate(double value) { lastLoginDate_ = value; }
    uint32_t loginCount() const { return loginCount_; }
    void setLoginCount(uint32_t value) { loginCount_ = value; }
    int32_t loginStatus() const { return loginStatus_; }
    void setLoginStatus(int32_t value) { loginStatus_ = value; }
    bool checkIsNewUser() const { return checkIsNewUser_; }
    void setCheckIsNewUser(bool value) { checkIsNewUser_ = value; }
    bool isGuide() const { return isGuide_; }
    void setIsGuide(bool value) { isGuide_ = value; }
    // Set by the chat login on the socket's queue.
    std::optional<std::string> sessionId() const { return identity()->sessionId; }
    void setSessionId(std::optional<std::string> value);
    bool isFeedTextMode() const { return isFeedTextMode_; }
    void setIsFeedTextMode(bool value) { isFeedTextMode_ = value; }
    bool isUINightMode() const { return isUINightMode_; }
    void setIsUINightMode(bool value) { isUINightMode_ = value; }
    const std::optional<base::Date>& currentLogDateTime() const { return currentLogDateTime_; }
    void setCurrentLogDateTime(std::optional<base::Date> value) { currentLogDateTime_ = value; }
    bool socialGraphicFresh() const { return socialGraphicFresh_; }
    void setSocialGraphicFresh(bool value) { socialGraphicFresh_ = value; }
    int32_t sample() const { return sample_; }
    void setSample(int32_t value) { sample_ = value; }
    const std::optional<std::string>& web_ticket() const { return webTicket_; }
    void setWeb_ticket(std::optional<std::string> value) { webTicket_ = std::move(value); }
    // Also remembers a URL in the user defaults under "vip_click_url" for the screens with the VIP badge.
    void setVip_click_url(std::optional<std::string> url) override;

    std::string archiveClassName() const override { return "KCMainUser"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;

private:
    static std::shared_ptr<KCMainUser> fromArchive(base::KeyedUnarchiver& coder);
    static const base::ArchiveRegistration registration_;

    std::optional<std::string> loginAccount_;
    std::optional<std::string> md5Password_;
    std::optional<std::string> ticket_;
    double lastLoginDate_ = 0;
    uint32_t loginCount_ = 0;
    std::atomic<int32_t> loginStatus_{0};
    bool checkIsNewUser_ = false;
    bool isGuide_ = false;
    bool isFeedTextMode_ = false;
    bool isUINightMode_ = false;
    std::optional<base::Date> currentLogDateTime_;
    bool socialGraphicFresh_ = false;
    std::atomic<int32_t> sample_{0}; // read by the statistics from network threads
    std::optional<std::string> webTicket_;
    std::mutex logoutMutex_;
};
