/*
 * Saves and rereads lists for the screens, choosing for each a file, a format and whether a copy
 * stays in memory. A typical call is one line: Files::userFile or Files::sharedFile turns a name
 * into a path, and writeArchive, readArchive or a KCMemoryCopy does the rest. The location-based
 * lists go through savePropertyList and readPropertyList instead, and the offered chat backgrounds
 * go into the defaults under a key built from the member's id. A save and its matching read must
 * keep the same name, folder, format and owner id, or the read misses what was saved.
 */
#include "KCCommon/DataPersistence/KCCacheStore.h"

#include "KCCommon/DataPersistence/KCPersistenceFiles.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/KLPropertyList.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"

namespace {

// The names are part of the on-disk format: after a rename, data already saved under the old name
// is no longer found, so odd spellings such as kChatBackgroundeInfo have to stay.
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
// This name and the next serve twice: as they stand in the member's own folder, and behind an id
// prefix in the shared folder.
constexpr std::string_view kCoverInfoFile = "coverInfo.dat";
constexpr std::string_view kCoverTimestampFile = "coverUpdateTimestamp.dat";
constexpr std::string_view kChatBackgroundInfoFile = "kChatBackgroundeInfo";
constexpr std::string_view kSchoolFile = "schoolInfo.dat";
constexpr std::string_view kCommentListFile = "commentList.dat";
constexpr std::string_view kChatBackgroundListKey = "kChatBackgroundList";

// Shared caches have no owner.
constexpr int64_t kSharedOwner = 0;

using Files = KCPersistenceFiles;

// Covers of different members share one folder, so the id keeps them apart: user 42 and
// coverInfo.dat give 42_coverInfo.dat.
std::string otherUserFileName(int64_t userId, std::string_view name) {
    return std::to_string(userId) + "_" + std::string(name);
}

// The one per-member key with the id first.
std::optional<std::string> chatBackgroundListKey(int64_t userId) {
    // Id 0 stands for no member, so there is no key and saveChatBackgroundImageList saves nothing;
    // id 42 gives 42kChatBackgroundList.
    if (userId == 0) {
        return std::nullopt;
    }
    return std::to_string(userId) + std::string(kChatBackgroundListKey);
}

// A missing path or a null dictionary leaves the earlier file untouched, so saving null is no way
// to clear it; removal goes through clearLBSGroupList or clearLBSMessage. A failure to convert or
// to write is not reported to the caller.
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
    // A property list may also have an array or a plain value at its root. Callers expect a
    // dictionary, so such a file reads as null, just as an unreadable one does.
    return value && value->isDictionary() ? std::move(*value) : base::Value();
}

} // namespace

// The owner id goes with the list on save and read alike, so both sides must pass the same one;
// the recent @-list and the public pages follow the same pattern.
void KCCacheStore::saveFriendList(const base::Value& list) {
    friendList_.save(Files::userFile(kFriendListFile), list, Files::currentUserId());
}

base::Value KCCacheStore::getFriendList() {
    return friendList_.read(Files::userFile(kFriendListFile), Files::currentUserId());
}

// Calls drop() on the in-memory copy and hands it no path, unlike clearLBSGroupList, which removes
// a file.
void KCCacheStore::clearFriendListCache() {
    friendList_.drop();
}

// Lies in a file of its own with no in-memory copy. Saving the list does not touch it, so the
// caller has to save both.
void KCCacheStore::saveFriendsListUpdateTimestamp(const base::Value& date) {
    Files::writeArchive(Files::userFile(kFriendListTimestampFile), date);
}

base::Value KCCacheStore::getFriendsListUpdateTimestamp() {
    return Files::readArchive(Files::userFile(kFriendListTimestampFile));
}

void KCCacheStore::saveRecentlyAttedFriendsList(const base::Value& list) {
    recentlyAttedList_.save(Files::userFile(kRecentlyAttedFile), list, Files::currentUserId());
}

base::Value KCCacheStore::getRecentlyAttedFriendsList() {
    return recentlyAttedList_.read(Files::userFile(kRecentlyAttedFile), Files::currentUserId());
}

void KCCacheStore::clearRecentlyAttedFriendsListCache() {
    recentlyAttedList_.drop();
}

// Looks at the file alone, so a list held only in memory does not count; with no path for the
// member the answer is false.
bool KCCacheStore::isRecentlyAttedFriendsListCacheFileAvaliable() {
    const auto file = Files::userFile(kRecentlyAttedFile);
    return file && base::FileManager::fileExists(*file);
}

void KCCacheStore::saveRecentlyAttedFriendsListUpdateTimestamp(const base::Value& date) {
    Files::writeArchive(Files::userFile(kRecentlyAttedTimestampFile), date);
}

base::Value KCCacheStore::getRecentlyAttedFriendsListUpdateTimestamp() {
    return Files::readArchive(Files::userFile(kRecentlyAttedTimestampFile));
}

void KCCacheStore::savePublicPageFriendsList(const base::Value& list) {
    publicPageList_.save(Files::userFile(kPublicPageFile), list, Files::currentUserId());
}

base::Value KCCacheStore::getPublicPageFriendsList() {
    return publicPageList_.read(Files::userFile(kPublicPageFile), Files::currentUserId());
}

void KCCacheStore::clearPublicPageFriendsListCache() {
    publicPageList_.drop();
}

void KCCacheStore::savePublicPageFriendsListUpdateTimestamp(const base::Value& date) {
    Files::writeArchive(Files::userFile(kPublicPageTimestampFile), date);
}

base::Value KCCacheStore::getPublicPageFriendsListUpdateTimestamp() {
    return Files::readArchive(Files::userFile(kPublicPageTimestampFile));
}

void KCCacheStore::saveFocusFriendsList(const base::Value& list) {
    Files::writeArchive(Files::userFile(kFocusFriendFile), list);
}

base::Value KCCacheStore::getFocusFriendsList() {
    return Files::readArchive(Files::userFile(kFocusFriendFile));
}

// Lies in the shared folder, so whoever is signed in on the device reads the same list.
void KCCacheStore::saveAddressBookFriends(const base::Value& list) {
    Files::writeArchive(Files::sharedFile(kAddressBookFile), list);
}

base::Value KCCacheStore::getAddressBookFriends() {
    return Files::readArchive(Files::sharedFile(kAddressBookFile));
}

void KCCacheStore::savePublicAccount(const base::Value& list) {
    Files::writeArchive(Files::userFile(kPublicAccountFile), list);
}

base::Value KCCacheStore::getPublicAccount() {
    return Files::readArchive(Files::userFile(kPublicAccountFile));
}

void KCCacheStore::saveLBSGroupList(const base::Value& dictionary) {
    savePropertyList(Files::userFile(kLBSGroupFile), dictionary);
}

base::Value KCCacheStore::getLBSGroupList() {
    return readPropertyList(Files::userFile(kLBSGroupFile));
}

void KCCacheStore::clearLBSGroupList() {
    Files::removeFile(Files::userFile(kLBSGroupFile));
}

void KCCacheStore::saveLBSMessageList(const base::Value& dictionary) {
    savePropertyList(Files::userFile(kLBSMessageFile), dictionary);
}

base::Value KCCacheStore::getLBSMessageList() {
    return readPropertyList(Files::userFile(kLBSMessageFile));
}

void KCCacheStore::clearLBSMessage() {
    Files::removeFile(Files::userFile(kLBSMessageFile));
}

// Adverts belong to no member: the shared file is paired with the fixed owner 0 on save and read,
// so a change of member does not alter the owner passed.
void KCCacheStore::saveAdertisementList(const base::Value& list) {
    advertisementList_.save(Files::sharedFile(kAdvertisementFile), list, kSharedOwner);
}

base::Value KCCacheStore::getAdertisementList() {
    return advertisementList_.read(Files::sharedFile(kAdvertisementFile), kSharedOwner);
}

void KCCacheStore::clearAdvertisementListCache() {
    advertisementList_.drop();
}

void KCCacheStore::saveCoverInfo(const base::Value& info) {
    Files::writeArchive(Files::userFile(kCoverInfoFile), info);
}

base::Value KCCacheStore::getCoverInfo() {
    return Files::readArchive(Files::userFile(kCoverInfoFile));
}

void KCCacheStore::saveCoverLastUpdateTimestamp(const base::Value& timeStamp) {
    Files::writeArchive(Files::userFile(kCoverTimestampFile), timeStamp);
}

base::Value KCCacheStore::getCoverLastUpdateTimestamp() {
    return Files::readArchive(Files::userFile(kCoverTimestampFile));
}

// The id only forms the file name and is not compared with the signed-in member, whose own cover
// saveCoverInfo keeps separately.
void KCCacheStore::saveCoverInfoWithUserId(int64_t userId, const base::Value& coverInfoDic) {
    Files::writeArchive(Files::sharedFile(otherUserFileName(userId, kCoverInfoFile)), coverInfoDic);
}

base::Value KCCacheStore::getCoverInfoWithUserId(int64_t userId) {
    return Files::readArchive(Files::sharedFile(otherUserFileName(userId, kCoverInfoFile)));
}

void KCCacheStore::saveCoverLastUpdateTimestampWithUserId(int64_t userId, const base::Value& timeStamp) {
    Files::writeArchive(Files::sharedFile(otherUserFileName(userId, kCoverTimestampFile)), timeStamp);
}

base::Value KCCacheStore::getCoverLastUpdateTimestampWithUserId(int64_t userId) {
    return Files::readArchive(Files::sharedFile(otherUserFileName(userId, kCoverTimestampFile)));
}

void KCCacheStore::saveChatBackgroundInfo(const base::Value& info) {
    chatBackgroundInfo_.save(Files::userFile(kChatBackgroundInfoFile), info, Files::currentUserId());
}

base::Value KCCacheStore::getChatBackgroundInfo() {
    return chatBackgroundInfo_.read(Files::userFile(kChatBackgroundInfoFile), Files::currentUserId());
}

void KCCacheStore::clearChatBackgroundInfoCache() {
    chatBackgroundInfo_.drop();
}

void KCCacheStore::saveChatBackgroundImage(std::string_view key, const base::Bytes& data) {
    // The key is hashed so that one with characters unfit for a file name, a slash for instance,
    // can still name a file. Saving and loading must hash alike; without a hash nothing is saved.
    if (auto name = NSStringEx::md5(key)) {
        Files::writeArchive(Files::userFile(*name), base::Value(data));
    }
}

std::optional<base::Bytes> KCCacheStore::getChatBackgroundImageForKey(std::string_view key) {
    auto name = NSStringEx::md5(key);
    if (!name) {
        return std::nullopt;
    }
    base::Value data = Files::readArchive(Files::userFile(*name));
    // Any value that is not bytes, null included, counts as no picture.
    if (!data.isBytes()) {
        return std::nullopt;
    }
    return std::move(data).asBytes();
}

void KCCacheStore::saveChatBackgroundImageList(const base::Value& list) {
    // Read once, so that the key and the owner name the same member even if another signs in
    // between the two uses.
    const int64_t userId = Files::currentUserId();
    if (const auto key = chatBackgroundListKey(userId)) {
        chatBackgroundImageList_.saveArchivedDefaults(*key, list, userId);
    }
}

base::Value KCCacheStore::getChatBackgroundImageList() {
    const int64_t userId = Files::currentUserId();
    return chatBackgroundImageList_.readDefaults(chatBackgroundListKey(userId), userId, true);
}

void KCCacheStore::clearChatBackgroundImageListCache() {
    chatBackgroundImageList_.drop();
}

void KCCacheStore::saveSchoolName(const base::Value& name) {
    Files::writeArchive(Files::userFile(kSchoolFile), name);
}

base::Value KCCacheStore::getSchoolName() {
    return Files::readArchive(Files::userFile(kSchoolFile));
}

void KCCacheStore::saveCommentList(const base::Value& list) {
    Files::writeArchive(Files::userFile(kCommentListFile), list);
}

base::Value KCCacheStore::getCommentList() {
    return Files::readArchive(Files::userFile(kCommentListFile));
}

void KCCacheStore::addOneComment(const base::Value& comment) {
    if (comment.isNull()) {
        return;
    }
    base::Array list = getCommentList().asArray();
    // The newest comment goes first, so the one at the end is the oldest: with 20 stored, the
    // insert makes 21 and pop_back brings the list back to 20.
    list.insert(list.begin(), comment);
    if (list.size() > kMaxComments) {
        list.pop_back();
    }
    saveCommentList(base::Value(std::move(list)));
}
