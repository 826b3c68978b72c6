#pragma once
// A person of the network as the client holds one in memory: id, names, head-image URLs, some counts and
// relation flags, and the member's details and profile summary from the server. It can load itself
// ("user/getInfo", then "profile/getInfo") and tell its delegate and the rest of the client when it has.
// Archivable with a small set of keys; the signed-in member (KCMainUser) derives from it.
//
// Always held by std::shared_ptr (loading keeps the user alive until both calls have answered). Main thread.

#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Value.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

class KCUser;
class KCUserInfo;
class KCProfileInfo;

// Posted when "user/getInfo" succeeded for a user (before its profile loads); object: the KCUser.
inline constexpr std::string_view kNotificationGetUserInfoSuccess = "notificationGetUserInfoSuccess";

// Hears the end of KCUser::loadInfo.
class KCUserLoadDelegate {
public:
    virtual ~KCUserLoadDelegate() = default;
    // Both requests succeeded.
    virtual void userLoadSuccess(const std::shared_ptr<KCUser>& user) = 0;
    // Either failed.
    virtual void userLoadFailed(const std::shared_ptr<KCUser>& user) = 0;
};

class KCUser : public base::Archivable, public std::enable_shared_from_this<KCUser> {
public:
    // The type masks of loading: all 24 sections of the details, all 16 of the profile.
    static constexpr int32_t kUserInfoAllSections = 16777215;
    static constexpr int32_t kProfileAllSections = 65535;

    KCUser();
    // initWithUserId: the record is dirty (to be loaded) and its name not locked.
    explicit KCUser(int64_t userId);
    ~KCUser() override;

    // Loads the details, then the profile; the delegate hears the end. Returns at once.
    void loadInfo();
    // The second half of loadInfo, also callable alone.
    void loadProfile();

    virtual bool isMainUser() const { return false; }
    // Whether an id belongs to a public page: it lies in 600000000 to 699999999. A text is read as a number
    // first (no number counts as 0); any other value is no page.
    static bool isPageUser(int64_t userId);
    static bool isPageUser(std::string_view userId);
    static bool isPageUser(const base::Value& userId);

    // Who the record is, as one copy that any thread may keep: the id and the name, and for the signed-in member
    // the session's keys too, so that a reader never sees one member's id with the next one's key. Each change
    // replaces it whole.
    struct Identity {
        std::optional<int64_t> userId;
        std::optional<std::string> userName;
        std::string sessionKey;
        std::optional<std::string> userSecretKey;
        std::optional<std::string> sessionId;
        // A session key and a user secret key, both non-empty.
        bool hasLoginInfo() const { return !sessionKey.empty() && userSecretKey && !userSecretKey->empty(); }
    };
    // The record as of the last change; any thread.
    std::shared_ptr<const Identity> identity() const;

    // --- Fields
    std::optional<int64_t> userId() const { return identity()->userId; }
    void setUserId(std::optional<int64_t> userId) {
        changeIdentity([&userId](Identity& identity) { identity.userId = userId; });
    }
    const std::shared_ptr<KCUserInfo>& userInfo() const { return userInfo_; }
    void setUserInfo(std::shared_ptr<KCUserInfo> info) { userInfo_ = std::move(info); }
    const std::shared_ptr<KCProfileInfo>& profileInfo() const { return profileInfo_; }
    void setProfileInfo(std::shared_ptr<KCProfileInfo> info) { profileInfo_ = std::move(info); }
    const std::optional<std::string>& pinyinName() const { return pinyinName_; }
    void setPinyinName(std::optional<std::string> name) { pinyinName_ = std::move(name); }
    const std::optional<std::string>& networkName() const { return networkName_; }
    // A null value empties the field; a text equal to the current one changes nothing; anything else is
    // taken and marks the record dirty.
    void setNetworkName(std::optional<std::string> name);
    void setNetworkName(const base::Value& name);
    const std::optional<std::string>& tinyurl() const { return tinyurl_; }
    void setTinyurl(std::optional<std::string> url) { tinyurl_ = std::move(url); }
    const std::optional<std::string>& headurl() const { return headurl_; }
    // As setNetworkName.
    void setHeadurl(std::optional<std::string> url);
    void setHeadurl(const base::Value& url);
    const std::optional<std::string>& mainurl() const { return mainurl_; }
    void setMainurl(std::optional<std::string> url) { mainurl_ = std::move(url); }
    const std::optional<std::string>& flexurl() const { return flexurl_; }
    void setFlexurl(std::optional<std::string> url) { flexurl_ = std::move(url); }
    std::optional<std::string> userName() const { return identity()->userName; }
    void setUserName(std::optional<std::string> name) {
        changeIdentity([&name](Identity& identity) { identity.userName = std::move(name); });
    }
    const std::optional<std::string>& usererror() const { return usererror_; }
    void setUsererror(std::optional<std::string> text) { usererror_ = std::move(text); }
    int32_t apiType() const { return apiType_; }
    void setApiType(int32_t type) { apiType_ = type; }
    int32_t star() const { return star_; }
    void setStar(int32_t star) { star_ = star; }
    const std::optional<std::string>& vip_click_url() const { return vipClickUrl_; }
    virtual void setVip_click_url(std::optional<std::string> url) { vipClickUrl_ = std::move(url); }
    std::shared_ptr<KCUserLoadDelegate> userLoadDelegate() const { return userLoadDelegate_.lock(); }
    void setUserLoadDelegate(const std::shared_ptr<KCUserLoadDelegate>& delegate) { userLoadDelegate_ = delegate; }

    // Atomic accessors.
    int32_t online() const { return online_; }
    void setOnline(int32_t value) { online_ = value; }
    bool dirty() const { return dirty_; }
    void setDirty(bool value) { dirty_ = value; }
    bool lockName() const { return lockName_; }
    void setLockName(bool value) { lockName_ = value; }
    bool isChecked() const { return isChecked_; }
    void setIsChecked(bool value) { isChecked_ = value; }
    int32_t gossipCount() const { return gossipCount_; }
    void setGossipCount(int32_t value) { gossipCount_ = value; }
    int32_t albumCount() const { return albumCount_; }
    void setAlbumCount(int32_t value) { albumCount_ = value; }
    int32_t blogCount() const { return blogCount_; }
    void setBlogCount(int32_t value) { blogCount_ = value; }
    int32_t friendCount() const { return friendCount_; }
    void setFriendCount(int32_t value) { friendCount_ = value; }
    int32_t shareFriendsCount() const { return shareFriendsCount_; }
    void setShareFriendsCount(int32_t value) { shareFriendsCount_ = value; }
    bool isFriend() const { return isFriend_; }
    void setIsFriend(bool value) { isFriend_ = value; }
    bool isFocusFriend() const { return isFocusFriend_; }
    void setIsFocusFriend(bool value) { isFocusFriend_ = value; }
    bool inBlockList() const { return inBlockList_; }
    void setInBlockList(bool value) { inBlockList_ = value; }

    // --- Archive: "userId", "userName", "pinyinName", "tinyurl", "headURL", "mainurl", "networkName"
    std::string archiveClassName() const override { return "KCUser"; }
    void encodeWithCoder(base::KeyedArchiver& coder) const override;
    // initWithCoder: on a freshly made record, through the setters (so "headURL" and "networkName" mark it
    // dirty). The archive factories call it.
    void decodeWithCoder(base::KeyedUnarchiver& coder);

protected:
    // Replaces the identity with a changed copy.
    void changeIdentity(const std::function<void(Identity&)>& change);

private:
    std::shared_ptr<KCUser> retainedSelf();
    void reportLoadFailure();
    std::string userIdText() const;

    std::shared_ptr<KCUserInfo> userInfo_;
    std::shared_ptr<KCProfileInfo> profileInfo_;
    std::optional<std::string> pinyinName_;
    std::optional<std::string> networkName_;
    std::optional<std::string> tinyurl_;
    std::optional<std::string> headurl_;
    std::optional<std::string> mainurl_;
    std::optional<std::string> flexurl_;
    mutable std::mutex identityMutex_;
    std::shared_ptr<const Identity> identity_;
    std::atomic<int32_t> online_{0};
    std::atomic<bool> dirty_{false};
    std::atomic<bool> lockName_{false};
    std::optional<std::string> usererror_;
    std::atomic<bool> isChecked_{false};
    int32_t apiType_ = 0;
    std::weak_ptr<KCUserLoadDelegate> userLoadDelegate_;
    std::atomic<int32_t> gossipCount_{0};
    std::atomic<int32_t> albumCount_{0};
    std::atomic<int32_t> blogCount_{0};
    std::atomic<int32_t> friendCount_{0};
    std::atomic<int32_t> shareFriendsCount_{0};
    int32_t star_ = 0;
    std::atomic<bool> isFriend_{false};
    std::atomic<bool> isFocusFriend_{false};
    std::atomic<bool> inBlockList_{false};
    std::optional<std::string> vipClickUrl_;
    base::SequenceChecker sequence_;
};
