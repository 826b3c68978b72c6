// The store object, its folders and archived caches, the version-stamped defaults, the friend-list queries
// and the head-URL map. Notices, red dots and chat files are in the files beside this one.

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"

#include "KCCommon/DataPersistence/KCNoticeRecord.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/Categories/NSObjectKNAdditions.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLPropertyList.h"
#include "core/KCConfig.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"
#include "platform/base/KeyedArchiver.h"
#include "platform/base/KeyedUnarchiver.h"
#include "platform/base/NoDestructor.h"
#include "platform/base/UserDefaults.h"

namespace {

struct Instance {
    std::mutex mutex;
    std::shared_ptr<KCDataPersistenceAssistant> store;
};

Instance& instance() {
    static base::NoDestructor<Instance> shared;
    return *shared;
}

// Archived caches.
constexpr std::string_view kFriendListFile = "friendsList.dat";
constexpr std::string_view kFriendListTimestampFile = "friendsListTimestamp.dat";
constexpr std::string_view kRecentlyAttedFile = "recentlyAttedFriendsList.dat";
constexpr std::string_view kRecentlyAttedTimestampFile = "recentlyAttedFriendsListTimestamp.dat";
constexpr std::string_view kPublicPageFile = "publicPageFriendsList.dat";
constexpr std::string_view kPublicPageTimestampFile = "publicPageFriendsListTimestamp.dat";
constexpr std::string_view kFocusFriendFile = "focusFriendList.dat";
constexpr std::string_view kAddressBookFile = "kkAddressBookFriendsList";
constexpr std::string_view kPublicAccountFile = "publicAccountsList.dat";
constexpr std::string_view kLBSGroupFile = "lbs_group_list.dat";
constexpr std::string_view kLBSMessageFile = "lbs_group_message_list.dat";
constexpr std::string_view kAdvertisementFile = "advertisementstrategyinfo.dat";
constexpr std::string_view kCoverInfoFile = "coverInfo.dat";
constexpr std::string_view kCoverTimestampFile = "coverUpdateTimestamp.dat";
constexpr std::string_view kChatBackgroundInfoFile = "kChatBackgroundeInfo";
constexpr std::string_view kSchoolFile = "schoolInfo.dat";
constexpr std::string_view kCommentListFile = "commentList.dat";
constexpr std::string_view kChatBackgroundListKey = "kChatBackgroundList";

// Version-stamped defaults.
constexpr std::string_view kCurrentLocationPOIKey = "currentLocationPOICache";
constexpr std::string_view kCurrentLocationPOIVersionKey = "currentLocationPOICacheDataVersion";
constexpr std::string_view kPhotoLocationPOIKey = "photoLocationPOICache";
constexpr std::string_view kPhotoLocationPOIVersionKey = "photoLocationPOICacheDataVersion";
constexpr std::string_view kLocationCacheKey = "locationCache";
constexpr std::string_view kLocationCacheVersionKey = "locationCacheDataVersion";
constexpr std::string_view kEmotionListKey = "emotionlist";
constexpr std::string_view kEmotionListVersionKey = "emotionListVersion";

// Shared caches have no owner.
constexpr int64_t kSharedOwner = 0;

base::UserDefaults& defaults() {
    return base::UserDefaults::standardUserDefaults();
}

std::string otherUserFileName(int64_t userId, std::string_view name) {
    return std::to_string(userId) + "_" + std::string(name);
}

// The head picture a friend record names: `user_urls`.`main_url`, else `user_urls`.`head_url`, else the
// record's own `head_url`.
std::optional<std::string> headUrlOfFriend(const base::Value& record) {
    const base::Value& urls = record["user_urls"];
    const base::Value* url = &urls["main_url"];
    if (url->isNull()) {
        url = &urls["head_url"];
    }
    if (url->isNull()) {
        url = &record["head_url"];
    }
    auto text = url->asString();
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return std::string(*text);
}

const base::Value* findFriend(const base::Value& list, int64_t userId) {
    for (const auto& record : list.asArray()) {
        if (KCNoticeRecord::idValue(record["user_id"]) == userId) {
            return &record;
        }
    }
    return nullptr;
}

} // namespace

// ===== Store object =====

KCDataPersistenceAssistant::KCDataPersistenceAssistant(Token)
    : queue_(base::DispatchQueue::createSerial("KCDataPersistenceAssistant")) {
    noticeOwner_ = currentUserId();
    replyList_ = readNoticeList(NoticeFile::Reply);
    friendRequestList_ = readNoticeList(NoticeFile::FriendRequest);
}

KCDataPersistenceAssistant::~KCDataPersistenceAssistant() = default;

std::shared_ptr<KCDataPersistenceAssistant> KCDataPersistenceAssistant::getInstance() {
    std::lock_guard lock(instance().mutex);
    if (!instance().store) {
        instance().store = std::make_shared<KCDataPersistenceAssistant>(Token{});
    }
    return instance().store;
}

void KCDataPersistenceAssistant::resetForTesting() {
    std::shared_ptr<KCDataPersistenceAssistant> store;
    {
        std::lock_guard lock(instance().mutex);
        store = std::move(instance().store);
    }
    if (store) {
        store->queue_.drain();
    }
}

void KCDataPersistenceAssistant::drainBackgroundWorkForTesting() {
    getInstance()->queue_.drain();
}

void KCDataPersistenceAssistant::clearForUserLogout() {
    auto store = getInstance();
    store->clearCacheData();
    clearFriendListCache();
    clearChatBackgroundInfoCache();
    store->clearSystemMsgKeyListCache();
    removeFriendHeadUrls();
}

void KCDataPersistenceAssistant::clearCacheData() {
    {
        std::lock_guard lock(noticeMutex_);
        replyList_.clear();
        friendRequestList_.clear();
    }
    dropCopy(chatBackgroundImageList_);
    // The @-mention model drops these when it goes; a member signing out with it open must not hand them on.
    dropCopy(recentlyAttedList_);
    dropCopy(publicPageList_);
}

// ===== Folders, files and keys =====

int64_t KCDataPersistenceAssistant::currentUserId() {
    return KCMainUser::getInstance()->userId().value_or(0);
}

std::optional<std::filesystem::path> KCDataPersistenceAssistant::userFile(std::string_view name) {
    const int64_t userId = currentUserId();
    if (userId == 0) {
        return std::nullopt;
    }
    const auto folder = KCMainUser::documentPath() / std::to_string(userId);
    (void)base::FileManager::createDirectories(folder); // a failure shows as a failed write, which is not reported
    return folder / name;
}

std::filesystem::path KCDataPersistenceAssistant::sharedFile(std::string_view name) {
    const auto folder = KCMainUser::documentPath();
    (void)base::FileManager::createDirectories(folder);
    return folder / name;
}

base::Value KCDataPersistenceAssistant::readArchive(const std::optional<std::filesystem::path>& file) {
    if (!file) {
        return base::Value();
    }
    return base::KeyedUnarchiver::unarchiveValueWithFile(*file).value_or(base::Value());
}

void KCDataPersistenceAssistant::writeArchive(const std::optional<std::filesystem::path>& file,
                                              const base::Value& value) {
    if (file) {
        (void)base::KeyedArchiver::archiveRootObject(value, *file);
    }
}

std::optional<std::string> KCDataPersistenceAssistant::userKey(std::string_view key) {
    const int64_t userId = currentUserId();
    if (userId == 0) {
        return std::nullopt;
    }
    return std::string(key) + std::to_string(userId);
}

// ===== In-memory copies =====

void KCDataPersistenceAssistant::saveWithCopy(MemoryCopy& copy, const std::optional<std::filesystem::path>& file,
                                              const base::Value& value, int64_t owner) {
    if (!file) {
        return;
    }
    {
        std::lock_guard lock(copy.mutex);
        copy.present = !value.isNull();
        copy.value = value;
        copy.owner = owner;
    }
    writeArchive(file, value);
}

base::Value KCDataPersistenceAssistant::readWithCopy(MemoryCopy& copy, const std::optional<std::filesystem::path>& file,
                                                     int64_t owner) {
    std::lock_guard lock(copy.mutex);
    if (copy.present && copy.owner == owner) {
        return copy.value;
    }
    copy.present = false;
    copy.value = readArchive(file);
    if (!copy.value.isNull()) {
        copy.present = true;
        copy.owner = owner;
    }
    return copy.value;
}

base::Value KCDataPersistenceAssistant::readDefaultsWithCopy(MemoryCopy& copy, const std::optional<std::string>& key,
                                                             int64_t owner, bool archived) {
    std::lock_guard lock(copy.mutex);
    if (copy.present && copy.owner == owner) {
        return copy.value;
    }
    copy.value = base::Value();
    if (key) {
        copy.value = defaults().objectForKey(*key);
        if (archived) {
            copy.value =
                copy.value.isBytes()
                    ? base::KeyedUnarchiver::unarchiveValueWithData(copy.value.asBytes()).value_or(base::Value())
                    : base::Value();
        }
    }
    copy.present = !copy.value.isNull();
    copy.owner = owner;
    return copy.value;
}

void KCDataPersistenceAssistant::dropCopy(MemoryCopy& copy) {
    std::lock_guard lock(copy.mutex);
    copy.present = false;
    copy.value = base::Value();
}

// ===== Archived caches =====

void KCDataPersistenceAssistant::saveFriendList(const base::Value& list) {
    saveWithCopy(getInstance()->friendList_, userFile(kFriendListFile), list, currentUserId());
}

base::Value KCDataPersistenceAssistant::getFriendList() {
    return readWithCopy(getInstance()->friendList_, userFile(kFriendListFile), currentUserId());
}

void KCDataPersistenceAssistant::clearFriendListCache() {
    dropCopy(getInstance()->friendList_);
}

void KCDataPersistenceAssistant::saveFriendsListUpdateTimestamp(const base::Value& date) {
    writeArchive(userFile(kFriendListTimestampFile), date);
}

base::Value KCDataPersistenceAssistant::getFriendsListUpdateTimestamp() {
    return readArchive(userFile(kFriendListTimestampFile));
}

void KCDataPersistenceAssistant::saveRecentlyAttedFriendsList(const base::Value& list) {
    saveWithCopy(getInstance()->recentlyAttedList_, userFile(kRecentlyAttedFile), list, currentUserId());
}

base::Value KCDataPersistenceAssistant::getRecentlyAttedFriendsList() {
    return readWithCopy(getInstance()->recentlyAttedList_, userFile(kRecentlyAttedFile), currentUserId());
}

void KCDataPersistenceAssistant::clearRecentlyAttedFriendsListCache() {
    dropCopy(getInstance()->recentlyAttedList_);
}

bool KCDataPersistenceAssistant::isRecentlyAttedFriendsListCacheFileAvaliable() {
    const auto file = userFile(kRecentlyAttedFile);
    return file && base::FileManager::fileExists(*file);
}

void KCDataPersistenceAssistant::saveRecentlyAttedFriendsListUpdateTimestamp(const base::Value& date) {
    writeArchive(userFile(kRecentlyAttedTimestampFile), date);
}

base::Value KCDataPersistenceAssistant::getRecentlyAttedFriendsListUpdateTimestamp() {
    return readArchive(userFile(kRecentlyAttedTimestampFile));
}

void KCDataPersistenceAssistant::savePublicPageFriendsList(const base::Value& list) {
    saveWithCopy(getInstance()->publicPageList_, userFile(kPublicPageFile), list, currentUserId());
}

base::Value KCDataPersistenceAssistant::getPublicPageFriendsList() {
    return readWithCopy(getInstance()->publicPageList_, userFile(kPublicPageFile), currentUserId());
}

void KCDataPersistenceAssistant::clearPublicPageFriendsListCache() {
    dropCopy(getInstance()->publicPageList_);
}

void KCDataPersistenceAssistant::savePublicPageFriendsListUpdateTimestamp(const base::Value& date) {
    writeArchive(userFile(kPublicPageTimestampFile), date);
}

base::Value KCDataPersistenceAssistant::getPublicPageFriendsListUpdateTimestamp() {
    return readArchive(userFile(kPublicPageTimestampFile));
}

void KCDataPersistenceAssistant::saveFocusFriendsList(const base::Value& list) {
    writeArchive(userFile(kFocusFriendFile), list);
}

base::Value KCDataPersistenceAssistant::getFocusFriendsList() {
    return readArchive(userFile(kFocusFriendFile));
}

void KCDataPersistenceAssistant::saveAddressBookFriends(const base::Value& list) {
    writeArchive(sharedFile(kAddressBookFile), list);
}

base::Value KCDataPersistenceAssistant::getAddressBookFriends() {
    return readArchive(sharedFile(kAddressBookFile));
}

void KCDataPersistenceAssistant::savePublicAccount(const base::Value& list) {
    writeArchive(userFile(kPublicAccountFile), list);
}

base::Value KCDataPersistenceAssistant::getPublicAccount() {
    return readArchive(userFile(kPublicAccountFile));
}

namespace {

void savePropertyList(const std::optional<std::filesystem::path>& file, const base::Value& dictionary) {
    if (!file || dictionary.isNull()) {
        return;
    }
    if (auto xml = KLPropertyList::write(dictionary)) {
        (void)base::AtomicFile::write(*file, *xml);
    }
}

base::Value readPropertyList(const std::optional<std::filesystem::path>& file) {
    if (!file) {
        return base::Value();
    }
    auto value = KLPropertyList::readFile(*file);
    return value && value->isDictionary() ? std::move(*value) : base::Value();
}

void removeFile(const std::optional<std::filesystem::path>& file) {
    if (file) {
        (void)base::FileManager::remove(*file);
    }
}

} // namespace

void KCDataPersistenceAssistant::saveLBSGroupList(const base::Value& dictionary) {
    savePropertyList(userFile(kLBSGroupFile), dictionary);
}

base::Value KCDataPersistenceAssistant::getLBSGroupList() {
    return readPropertyList(userFile(kLBSGroupFile));
}

void KCDataPersistenceAssistant::clearLBSGroupList() {
    removeFile(userFile(kLBSGroupFile));
}

void KCDataPersistenceAssistant::saveLBSMessageList(const base::Value& dictionary) {
    savePropertyList(userFile(kLBSMessageFile), dictionary);
}

base::Value KCDataPersistenceAssistant::getLBSMessageList() {
    return readPropertyList(userFile(kLBSMessageFile));
}

void KCDataPersistenceAssistant::clearLBSMessage() {
    removeFile(userFile(kLBSMessageFile));
}

void KCDataPersistenceAssistant::saveAdertisementList(const base::Value& list) {
    saveWithCopy(getInstance()->advertisementList_, sharedFile(kAdvertisementFile), list, kSharedOwner);
}

base::Value KCDataPersistenceAssistant::getAdertisementList() {
    return readWithCopy(getInstance()->advertisementList_, sharedFile(kAdvertisementFile), kSharedOwner);
}

void KCDataPersistenceAssistant::clearAdvertisementListCache() {
    dropCopy(getInstance()->advertisementList_);
}

void KCDataPersistenceAssistant::saveCoverInfo(const base::Value& info) {
    writeArchive(userFile(kCoverInfoFile), info);
}

base::Value KCDataPersistenceAssistant::getCoverInfo() {
    return readArchive(userFile(kCoverInfoFile));
}

void KCDataPersistenceAssistant::saveCoverLastUpdateTimestamp(const base::Value& timeStamp) {
    writeArchive(userFile(kCoverTimestampFile), timeStamp);
}

base::Value KCDataPersistenceAssistant::getCoverLastUpdateTimestamp() {
    return readArchive(userFile(kCoverTimestampFile));
}

void KCDataPersistenceAssistant::saveCoverInfoWithUserId(int64_t userId, const base::Value& coverInfoDic) {
    writeArchive(sharedFile(otherUserFileName(userId, kCoverInfoFile)), coverInfoDic);
}

base::Value KCDataPersistenceAssistant::getCoverInfoWithUserId(int64_t userId) {
    return readArchive(sharedFile(otherUserFileName(userId, kCoverInfoFile)));
}

void KCDataPersistenceAssistant::saveCoverLastUpdateTimestampWithUserId(int64_t userId, const base::Value& timeStamp) {
    writeArchive(sharedFile(otherUserFileName(userId, kCoverTimestampFile)), timeStamp);
}

base::Value KCDataPersistenceAssistant::getCoverLastUpdateTimestampWithUserId(int64_t userId) {
    return readArchive(sharedFile(otherUserFileName(userId, kCoverTimestampFile)));
}

void KCDataPersistenceAssistant::saveChatBackgroundInfo(const base::Value& info) {
    saveWithCopy(getInstance()->chatBackgroundInfo_, userFile(kChatBackgroundInfoFile), info, currentUserId());
}

base::Value KCDataPersistenceAssistant::getChatBackgroundInfo() {
    return readWithCopy(getInstance()->chatBackgroundInfo_, userFile(kChatBackgroundInfoFile), currentUserId());
}

void KCDataPersistenceAssistant::clearChatBackgroundInfoCache() {
    dropCopy(getInstance()->chatBackgroundInfo_);
}

void KCDataPersistenceAssistant::saveChatBackgroundImage(std::string_view key, const base::Bytes& data) {
    if (auto name = NSStringEx::md5(key)) {
        writeArchive(userFile(*name), base::Value(data));
    }
}

std::optional<base::Bytes> KCDataPersistenceAssistant::getChatBackgroundImageForKey(std::string_view key) {
    auto name = NSStringEx::md5(key);
    if (!name) {
        return std::nullopt;
    }
    base::Value data = readArchive(userFile(*name));
    if (!data.isBytes()) {
        return std::nullopt;
    }
    return std::move(data).asBytes();
}

namespace {

// The one per-member key with the id first.
std::optional<std::string> chatBackgroundListKey(int64_t userId) {
    if (userId == 0) {
        return std::nullopt;
    }
    return std::to_string(userId) + std::string(kChatBackgroundListKey);
}

} // namespace

void KCDataPersistenceAssistant::saveChatBackgroundImageList(const base::Value& list) {
    const int64_t userId = currentUserId();
    const auto key = chatBackgroundListKey(userId);
    if (!key) {
        return;
    }
    MemoryCopy& copy = getInstance()->chatBackgroundImageList_;
    std::lock_guard lock(copy.mutex);
    copy.present = !list.isNull();
    copy.value = list;
    copy.owner = userId;
    defaults().setObject(base::Value(base::KeyedArchiver::archivedData(list)), *key);
}

base::Value KCDataPersistenceAssistant::getChatBackgroundImageList() {
    const int64_t userId = currentUserId();
    return readDefaultsWithCopy(getInstance()->chatBackgroundImageList_, chatBackgroundListKey(userId), userId, true);
}

void KCDataPersistenceAssistant::clearChatBackgroundImageListCache() {
    dropCopy(getInstance()->chatBackgroundImageList_);
}

void KCDataPersistenceAssistant::saveSchoolName(const base::Value& name) {
    writeArchive(userFile(kSchoolFile), name);
}

base::Value KCDataPersistenceAssistant::getSchoolName() {
    return readArchive(userFile(kSchoolFile));
}

void KCDataPersistenceAssistant::saveCommentList(const base::Value& list) {
    writeArchive(userFile(kCommentListFile), list);
}

base::Value KCDataPersistenceAssistant::getCommentList() {
    return readArchive(userFile(kCommentListFile));
}

void KCDataPersistenceAssistant::addOneComment(const base::Value& comment) {
    if (comment.isNull()) {
        return;
    }
    base::Array list = getCommentList().asArray();
    list.insert(list.begin(), comment);
    if (list.size() > kMaxComments) {
        list.pop_back();
    }
    saveCommentList(base::Value(std::move(list)));
}

// ===== Version-stamped caches =====

void KCDataPersistenceAssistant::saveVersionStamped(std::string_view dataKey, std::string_view versionKey,
                                                    const base::Value& value, bool synchronize) {
    auto& store = defaults();
    store.setObject(base::Value(KCConfig::globalConfig()->version()), versionKey);
    store.setObject(base::Value(base::KeyedArchiver::archivedData(value)), dataKey);
    if (synchronize) {
        (void)store.synchronize();
    }
}

base::Value KCDataPersistenceAssistant::getVersionStamped(std::string_view dataKey, std::string_view versionKey) {
    auto& store = defaults();
    const auto version = store.stringForKey(versionKey);
    if (!version || *version != KCConfig::globalConfig()->version()) {
        store.removeObjectForKey(dataKey);
        return base::Value();
    }
    const auto data = store.dataForKey(dataKey);
    if (!data) {
        return base::Value();
    }
    return base::KeyedUnarchiver::unarchiveValueWithData(*data).value_or(base::Value());
}

void KCDataPersistenceAssistant::saveCurrentLocationPOICache(const base::Value& cache) {
    saveVersionStamped(kCurrentLocationPOIKey, kCurrentLocationPOIVersionKey, cache, true);
}

base::Value KCDataPersistenceAssistant::getCurrentLocationPOICache() {
    return getVersionStamped(kCurrentLocationPOIKey, kCurrentLocationPOIVersionKey);
}

void KCDataPersistenceAssistant::savePhotoLocationPOICache(const base::Value& cache) {
    saveVersionStamped(kPhotoLocationPOIKey, kPhotoLocationPOIVersionKey, cache, true);
}

base::Value KCDataPersistenceAssistant::getPhotoLocationPOICache() {
    return getVersionStamped(kPhotoLocationPOIKey, kPhotoLocationPOIVersionKey);
}

void KCDataPersistenceAssistant::saveLocationCache(const base::Value& cache) {
    saveVersionStamped(kLocationCacheKey, kLocationCacheVersionKey, cache, true);
}

base::Value KCDataPersistenceAssistant::getLocationCache() {
    return getVersionStamped(kLocationCacheKey, kLocationCacheVersionKey);
}

void KCDataPersistenceAssistant::saveDefauleEmotion(const base::Value& list) {
    saveVersionStamped(kEmotionListKey, kEmotionListVersionKey, list, false);
}

base::Value KCDataPersistenceAssistant::getDefauleEmotionList() {
    return getVersionStamped(kEmotionListKey, kEmotionListVersionKey);
}

void KCDataPersistenceAssistant::clearAllData() {
    auto& store = defaults();
    for (auto key : {kCurrentLocationPOIKey, kPhotoLocationPOIKey, kLocationCacheKey, kEmotionListKey}) {
        store.removeObjectForKey(key);
    }
}

// ===== Friend-list queries =====

bool KCDataPersistenceAssistant::isStranger(std::string_view userId) {
    const base::Value list = getFriendList();
    for (const auto& record : list.asArray()) {
        const base::Value& id = record["user_id"];
        if (!id.isNull() && NSObjectKNAdditions::description(id) == userId) {
            return false;
        }
    }
    return true;
}

// Ids are compared as 64-bit values: a 32-bit comparison would take a friend 4294967397 for a friend 101.
base::Value KCDataPersistenceAssistant::getOneFriendInfo(int64_t userId) {
    const base::Value list = getFriendList();
    const base::Value* record = findFriend(list, userId);
    return record ? *record : base::Value();
}

bool KCDataPersistenceAssistant::isFocusFriend(int64_t userId) {
    return findFriend(getFocusFriendsList(), userId) != nullptr;
}

bool KCDataPersistenceAssistant::isFoucsFriendOverLimit() {
    const base::Value list = getFocusFriendsList();
    return list.isArray() && list.size() >= kFocusFriendLimit;
}

// ===== Head-URL map =====

void KCDataPersistenceAssistant::bulidfriendsHeadUrls(const base::Value& friends) {
    base::Value list = friends.isArray() && friends.size() > 0 ? friends : getFriendList();
    if (!list.isArray() || list.size() == 0) {
        return;
    }
    auto store = getInstance();
    const int64_t owner = currentUserId();
    store->queue_.async([store, list = std::move(list), owner] {
        std::map<int64_t, std::string> urls;
        for (const auto& record : list.asArray()) {
            const auto id = KCNoticeRecord::idValue(record["user_id"]);
            auto url = headUrlOfFriend(record);
            if (id && url) {
                urls[*id] = std::move(*url);
            }
        }
        std::lock_guard lock(store->headUrlMutex_);
        store->headUrls_ = std::move(urls);
        store->headUrlOwner_ = owner;
    });
}

std::optional<std::string> KCDataPersistenceAssistant::loadFriendHeadUrlsWithID(int64_t userId) {
    auto store = getInstance();
    const int64_t owner = currentUserId();
    {
        std::lock_guard lock(store->headUrlMutex_);
        if (store->headUrls_ && store->headUrlOwner_ == owner) {
            auto found = store->headUrls_->find(userId);
            if (found == store->headUrls_->end()) {
                return std::nullopt;
            }
            return found->second;
        }
    }
    const base::Value list = getFriendList();
    const base::Value* record = findFriend(list, userId);
    if (!record) {
        return std::nullopt;
    }
    auto url = (*record)["user_urls"]["main_url"].asString();
    return url ? std::optional<std::string>(*url) : std::nullopt;
}

void KCDataPersistenceAssistant::removeFriendHeadUrls() {
    auto store = getInstance();
    std::lock_guard lock(store->headUrlMutex_);
    store->headUrls_.reset();
}
