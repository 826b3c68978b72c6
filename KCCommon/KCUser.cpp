/*
 * Loads a user's record in two chained requests, keeps it in memory and archives its id and
 * display texts. loadInfo stores the first reply and starts loadProfile, whose success tells the
 * delegate that loading is done; a failure of either request goes to the same delegate. The id and
 * user name sit in an immutable snapshot that is replaced under a mutex, so a reader on another
 * thread sees one consistent version. Changes to the head URL and network name mark the record
 * dirty.
 */
#include "KCCommon/KCUser.h"

#include "KCCommon/KCUserLoader.h"

#include "KLBaseLibs/Categories/NSStringEx.h"

#include "platform/base/Log.h"
#include "platform/base/MainThread.h"
#include "platform/base/NotificationCenter.h"

namespace {

const base::ArchiveRegistration userRegistration("KCUser", [](base::KeyedUnarchiver& coder) {
    auto user = std::make_shared<KCUser>();
    user->decodeWithCoder(coder);
    return user;
});

// Sets a field by the rule of setHeadurl: an equal text changes nothing, anything else marks the record.
void assign(std::optional<std::string>& field, std::optional<std::string> value, std::atomic<bool>& dirty) {
    // An absent value does not take this return, so clearing a field that is already empty still
    // marks the record.
    if (value && field == value) {
        return;
    }
    field = std::move(value);
    dirty = true;
}

// A JSON null empties the field (and marks the record); a text is set by the rule above.
void assign(std::optional<std::string>& field, const base::Value& value, std::atomic<bool>& dirty) {
    if (value.isNull()) {
        field.reset();
        dirty = true;
        return;
    }
    // A value that is neither null nor text ends up as an absent text and so empties the field.
    auto text = value.asString();
    assign(field, text ? std::optional<std::string>(*text) : std::nullopt, dirty);
}

} // namespace

// The snapshot exists from construction on, so it can be dereferenced without a null test.
KCUser::KCUser() : identity_(std::make_shared<const Identity>()) {}

KCUser::KCUser(int64_t userId) : identity_(std::make_shared<const Identity>(Identity{.userId = userId})) {
    dirty_ = true;
    lockName_ = false;
}

KCUser::~KCUser() = default;

// The caller shares ownership of the snapshot, which stays valid and unchanged after a later
// change replaces it.
std::shared_ptr<const KCUser::Identity> KCUser::identity() const {
    std::lock_guard lock(identityMutex_);
    return identity_;
}

// The copy is taken inside the lock, so two threads changing different fields do not lose each
// other's change. The callback runs with the mutex held and should work on its argument, not go
// back through identity().
void KCUser::changeIdentity(const std::function<void(Identity&)>& change) {
    std::lock_guard lock(identityMutex_);
    auto next = std::make_shared<Identity>(*identity_);
    change(*next);
    identity_ = std::move(next);
}

std::shared_ptr<KCUser> KCUser::retainedSelf() {
    auto self = weak_from_this().lock();
    if (!self) {
        base::fatalMisuse("a user must be held by std::shared_ptr before it loads");
    }
    return self;
}

// A missing id gives empty text rather than "0", which would look like a real id.
std::string KCUser::userIdText() const {
    const auto id = userId();
    return id ? std::to_string(*id) : std::string();
}

// The load methods call this after retainedSelf has proved shared ownership, which
// shared_from_this needs. Without a delegate the failure goes unreported.
void KCUser::reportLoadFailure() {
    if (auto delegate = userLoadDelegate()) {
        delegate->userLoadFailed(shared_from_this());
    }
}

void KCUser::loadInfo() {
    sequence_.check();
    base::assertMainThread();
    // The handlers capture this pointer, so the user stays alive until the loader lets go of them.
    auto self = retainedSelf();
    auto loader = KCUserLoader::current();
    if (!loader) {
        base::log(base::LogLevel::Warning, "no user loader installed: the user cannot load");
        reportLoadFailure();
        return;
    }
    loader->getUserInfo(
        userIdText(), kUserInfoAllSections,
        [self](const KCUserLoader::UserInfo& info) {
            self->setUserInfo(info.record);
            // A reply without a head URL leaves the known one alone; passing the absent value on
            // would clear it.
            if (info.headURL) {
                self->setHeadurl(info.headURL);
            }
            // The profile request starts before the notification is posted, so observers must not
            // count on the profile fields being there yet.
            self->loadProfile();
            base::NotificationCenter::defaultCenter().post(kNotificationGetUserInfoSuccess, self);
        },
        [self](const KCError&) { self->reportLoadFailure(); });
}

void KCUser::loadProfile() {
    sequence_.check();
    base::assertMainThread();
    auto self = retainedSelf();
    auto loader = KCUserLoader::current();
    if (!loader) {
        reportLoadFailure();
        return;
    }
    loader->getProfileInfo(
        userIdText(), kProfileAllSections,
        [self](const KCUserLoader::ProfileInfo& profile) {
            // The fields are set before the delegate is called, so it can read the finished
            // profile from the user.
            self->setProfileInfo(profile.record);
            self->setTinyurl(profile.tinyURL);
            self->setMainurl(profile.mainURL);
            self->setUserName(profile.userName);
            if (auto delegate = self->userLoadDelegate()) {
                delegate->userLoadSuccess(self);
            }
        },
        [self](const KCError&) { self->reportLoadFailure(); });
}

bool KCUser::isPageUser(int64_t userId) {
    // The whole id: a member above 2^32 whose low half falls in the range is a person.
    return userId >= 600000000 && userId < 700000000;
}

bool KCUser::isPageUser(std::string_view userId) {
    // Text goes through the number form: "650000000" becomes a number, then an integer inside the
    // range. Text that is no number becomes 0, which is outside it.
    const auto number = NSStringEx::stringToNumber(userId);
    return isPageUser(number ? *number : base::Value(0));
}

bool KCUser::isPageUser(const base::Value& userId) {
    if (auto text = userId.asString()) {
        return isPageUser(*text);
    }
    // A number beyond the 64-bit range counts as none.
    return isPageUser(userId.asInt64().value_or(0));
}

void KCUser::setNetworkName(std::optional<std::string> name) {
    assign(networkName_, std::move(name), dirty_);
}

void KCUser::setNetworkName(const base::Value& name) {
    assign(networkName_, name, dirty_);
}

void KCUser::setHeadurl(std::optional<std::string> url) {
    assign(headurl_, std::move(url), dirty_);
}

void KCUser::setHeadurl(const base::Value& url) {
    assign(headurl_, url, dirty_);
}

void KCUser::encodeWithCoder(base::KeyedArchiver& coder) const {
    // One snapshot serves both the id and the name, so a change made meanwhile cannot mix two
    // versions in the archive.
    const auto identity = this->identity();
    if (identity->userId) {
        coder.encodeInt64(*identity->userId, "userId");
    }
    const std::pair<const std::optional<std::string>*, std::string_view> texts[] = {{&identity->userName, "userName"},
                                                                                    {&pinyinName_, "pinyinName"},
                                                                                    {&tinyurl_, "tinyurl"},
                                                                                    {&headurl_, "headURL"},
                                                                                    {&mainurl_, "mainurl"},
                                                                                    {&networkName_, "networkName"}};
    // Absent texts get no key. The keys must match those in decodeWithCoder, including "headURL",
    // whose spelling differs from the field's.
    for (const auto& [field, key] : texts) {
        if (*field) {
            coder.encodeString(**field, key);
        }
    }
}

void KCUser::decodeWithCoder(base::KeyedUnarchiver& coder) {
    // The test keeps a user archived without an id from gaining one on decoding.
    if (coder.containsValueForKey("userId")) {
        setUserId(coder.decodeInt64ForKey("userId"));
    }
    setUserName(coder.decodeStringForKey("userName"));
    setPinyinName(coder.decodeStringForKey("pinyinName"));
    setTinyurl(coder.decodeStringForKey("tinyurl"));
    // This setter and the network name's follow the dirty rule, so decoding into a new user marks
    // the record even when the key is missing.
    setHeadurl(coder.decodeStringForKey("headURL"));
    setMainurl(coder.decodeStringForKey("mainurl"));
    setNetworkName(coder.decodeStringForKey("networkName"));
}
