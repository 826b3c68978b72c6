// The facade of the per-user store: the one instance and its topic objects, the sign-out clean-up, the few
// answers made of two topics, and one forwarding call per operation.

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"

#include "platform/base/NoDestructor.h"
#include "platform/base/ResetRegistry.h"

#include <mutex>

namespace {

// Holds the store and the lock that guards the pointer. The lock covers building, handing out and
// taking away the store, not the calls made on it, so the topic objects have to lock for
// themselves.
struct StoreInstance {
    std::mutex mutex;
    std::shared_ptr<KCDataPersistenceAssistant> store;
};

StoreInstance& storeInstance() {
    // NoDestructor keeps the mutex and the pointer alive to the end of the process, so work that
    // still runs during exit can ask for the store.
    static base::NoDestructor<StoreInstance> shared;
    // Being static, this registers once, on first use; a process that never asks for the store
    // registers no reset. The lambda captures no store, so it acts on whichever one exists when it
    // runs.
    static const base::ResetRegistry::Registration reset("KCDataPersistenceAssistant",
                                                         [] { KCDataPersistenceAssistant::resetForTesting(); });
    return *shared;
}

} // namespace

// ===== Store object =====

KCDataPersistenceAssistant::KCDataPersistenceAssistant(Token)
    : caches_(std::make_shared<KCCacheStore>()), friends_(std::make_shared<KCFriendDirectory>(caches_)),
      notices_(counters_), redDots_(std::make_shared<KCRedDotStore>()) {}

KCDataPersistenceAssistant::~KCDataPersistenceAssistant() = default;

// The pointer comes back by value, so a caller keeps the store alive for as long as it holds it.
// In the forwarding calls below the temporary lasts to the end of the statement, even if
// resetForTesting lets go of the store meanwhile.
std::shared_ptr<KCDataPersistenceAssistant> KCDataPersistenceAssistant::sharedInstance() {
    std::lock_guard lock(storeInstance().mutex);
    // Test and creation happen under one lock, or two threads could each build a store with its
    // own counters and red dots. The constructor therefore runs with the mutex held, and a topic
    // must not call sharedInstance() while it is being built.
    if (!storeInstance().store) {
        storeInstance().store = std::make_shared<KCDataPersistenceAssistant>(Token{});
    }
    return storeInstance().store;
}

// Takes the store out, so that the next sharedInstance() builds a fresh one, and then drains the
// old one's background work. Whoever still holds the old pointer keeps the old store and its
// in-memory data.
void KCDataPersistenceAssistant::resetForTesting() {
    std::shared_ptr<KCDataPersistenceAssistant> store;
    {
        std::lock_guard lock(storeInstance().mutex);
        // The move leaves the shared pointer empty, which is what sharedInstance() tests for.
        // Draining comes after the lock is released, since background work that asked for the
        // store would otherwise block on this mutex while the drain waited for it.
        store = std::move(storeInstance().store);
    }
    if (store) {
        store->redDots_->drainForTesting();
        store->friends_->drainForTesting();
    }
}

void KCDataPersistenceAssistant::drainBackgroundWorkForTesting() {
    // Unlike resetForTesting this keeps the store in place, and it builds one if there was none.
    auto store = sharedInstance();
    store->redDots_->drainForTesting();
    store->friends_->drainForTesting();
}

// readOnce_ works on the notices of the store that store_ holds, so store_ has to be initialised
// first and outlive it. Members are initialised in the order the class declares them, not in the
// order written here, and destroyed in reverse.
KCDataPersistenceAssistant::NoticeListsReadOnce::NoticeListsReadOnce()
    : store_(sharedInstance()), readOnce_(store_->notices_) {}

// Clears the departing member's in-memory data topic by topic. Two calls go through the store
// pointer because they act on the object's own members; the others look up the shared store
// themselves. The adverts are left alone, as they are kept under the shared owner.
void KCDataPersistenceAssistant::clearForUserLogout() {
    auto store = sharedInstance();
    store->clearCacheData();
    clearFriendListCache();
    clearChatBackgroundInfoCache();
    store->clearSystemMsgKeyListCache();
    removeFriendHeadUrls();
}

// Acts on this object rather than on the shared one. It covers the notices and three in-memory
// lists; the friend list and the chat background info are cleared by clearForUserLogout, so this
// call alone is not a full sign-out.
void KCDataPersistenceAssistant::clearCacheData() {
    notices_.clearCacheData();
    caches_->clearChatBackgroundImageListCache();
    // The @-mention model drops these when it goes; a member signing out with it open must not hand them on.
    caches_->clearRecentlyAttedFriendsListCache();
    caches_->clearPublicPageFriendsListCache();
}

// ===== Answers made of two topics =====

int64_t KCDataPersistenceAssistant::getChatRedDotNum() {
    // The figure comes from redDots_, not from the unread numbers in counters_, so the two need
    // not agree.
    return redDots_->count(kRedDotChat);
}

int64_t KCDataPersistenceAssistant::getTipsRedDotNum() {
    return redDots_->count(kRedDotTips);
}

int64_t KCDataPersistenceAssistant::getFriendRequestRedDotNum() {
    return redDots_->count(kRedDotFriendRequest);
}

// Covers chat and replies only: with 3 for chat, 2 for replies and 4 for tips the result is 5. The
// two counts are separate calls, so a change between them can show in one and not in the other.
int64_t KCDataPersistenceAssistant::getRedDotNum() {
    return redDots_->count(kRedDotChat) + redDots_->count(kRedDotReplyMessage);
}

// Despite its name this does not ask redDots_: it takes the length of the unread notice list, 0
// when that is empty. The whole list is fetched to count it, so a caller that needs the entries as
// well can take getUnreadMessageList and count those.
int64_t KCDataPersistenceAssistant::getMessageRedDotNum() {
    return static_cast<int64_t>(notices_.getUnreadMessageList().size());
}

// ===== Forwarding =====

void KCDataPersistenceAssistant::saveFriendList(const base::Value& list) {
    // Calls written this way look up the shared store anew and add no check of their own; what
    // null or an empty list does is settled in the topic object. The list is saved for the member
    // who is signed in at the moment of the call.
    sharedInstance()->caches_->saveFriendList(list);
}

base::Value KCDataPersistenceAssistant::getFriendList() {
    return sharedInstance()->caches_->getFriendList();
}

void KCDataPersistenceAssistant::clearFriendListCache() {
    sharedInstance()->caches_->clearFriendListCache();
}

void KCDataPersistenceAssistant::saveFriendsListUpdateTimestamp(const base::Value& date) {
    sharedInstance()->caches_->saveFriendsListUpdateTimestamp(date);
}

base::Value KCDataPersistenceAssistant::getFriendsListUpdateTimestamp() {
    return sharedInstance()->caches_->getFriendsListUpdateTimestamp();
}

void KCDataPersistenceAssistant::saveRecentlyAttedFriendsList(const base::Value& list) {
    sharedInstance()->caches_->saveRecentlyAttedFriendsList(list);
}

base::Value KCDataPersistenceAssistant::getRecentlyAttedFriendsList() {
    return sharedInstance()->caches_->getRecentlyAttedFriendsList();
}

void KCDataPersistenceAssistant::clearRecentlyAttedFriendsListCache() {
    sharedInstance()->caches_->clearRecentlyAttedFriendsListCache();
}

// True says only that a file exists, not that it can be read or is up to date; the time of the
// last update is a separate call.
bool KCDataPersistenceAssistant::isRecentlyAttedFriendsListCacheFileAvaliable() {
    return sharedInstance()->caches_->isRecentlyAttedFriendsListCacheFileAvaliable();
}

void KCDataPersistenceAssistant::saveRecentlyAttedFriendsListUpdateTimestamp(const base::Value& date) {
    sharedInstance()->caches_->saveRecentlyAttedFriendsListUpdateTimestamp(date);
}

base::Value KCDataPersistenceAssistant::getRecentlyAttedFriendsListUpdateTimestamp() {
    return sharedInstance()->caches_->getRecentlyAttedFriendsListUpdateTimestamp();
}

void KCDataPersistenceAssistant::savePublicPageFriendsList(const base::Value& list) {
    sharedInstance()->caches_->savePublicPageFriendsList(list);
}

base::Value KCDataPersistenceAssistant::getPublicPageFriendsList() {
    return sharedInstance()->caches_->getPublicPageFriendsList();
}

void KCDataPersistenceAssistant::clearPublicPageFriendsListCache() {
    sharedInstance()->caches_->clearPublicPageFriendsListCache();
}

void KCDataPersistenceAssistant::savePublicPageFriendsListUpdateTimestamp(const base::Value& date) {
    sharedInstance()->caches_->savePublicPageFriendsListUpdateTimestamp(date);
}

base::Value KCDataPersistenceAssistant::getPublicPageFriendsListUpdateTimestamp() {
    return sharedInstance()->caches_->getPublicPageFriendsListUpdateTimestamp();
}

// Has no in-memory copy, unlike the friend list, so each save and read goes to the file; a caller
// that asks often does better to keep the result.
void KCDataPersistenceAssistant::saveFocusFriendsList(const base::Value& list) {
    sharedInstance()->caches_->saveFocusFriendsList(list);
}

base::Value KCDataPersistenceAssistant::getFocusFriendsList() {
    return sharedInstance()->caches_->getFocusFriendsList();
}

void KCDataPersistenceAssistant::saveAddressBookFriends(const base::Value& list) {
    sharedInstance()->caches_->saveAddressBookFriends(list);
}

base::Value KCDataPersistenceAssistant::getAddressBookFriends() {
    return sharedInstance()->caches_->getAddressBookFriends();
}

void KCDataPersistenceAssistant::savePublicAccount(const base::Value& list) {
    sharedInstance()->caches_->savePublicAccount(list);
}

base::Value KCDataPersistenceAssistant::getPublicAccount() {
    return sharedInstance()->caches_->getPublicAccount();
}

// A null dictionary is ignored and the former file stays. A value of another type does not come
// back either, since getLBSGroupList returns null for anything but a dictionary.
void KCDataPersistenceAssistant::saveLBSGroupList(const base::Value& dictionary) {
    sharedInstance()->caches_->saveLBSGroupList(dictionary);
}

base::Value KCDataPersistenceAssistant::getLBSGroupList() {
    return sharedInstance()->caches_->getLBSGroupList();
}

// The way to be rid of the stored list, since saving null does nothing. It deletes the file, where
// clearFriendListCache and its like only call drop() on an in-memory copy.
void KCDataPersistenceAssistant::clearLBSGroupList() {
    sharedInstance()->caches_->clearLBSGroupList();
}

void KCDataPersistenceAssistant::saveLBSMessageList(const base::Value& dictionary) {
    sharedInstance()->caches_->saveLBSMessageList(dictionary);
}

base::Value KCDataPersistenceAssistant::getLBSMessageList() {
    return sharedInstance()->caches_->getLBSMessageList();
}

void KCDataPersistenceAssistant::clearLBSMessage() {
    sharedInstance()->caches_->clearLBSMessage();
}

// Kept under the shared owner, so the adverts are the same whichever member is signed in.
void KCDataPersistenceAssistant::saveAdertisementList(const base::Value& list) {
    sharedInstance()->caches_->saveAdertisementList(list);
}

base::Value KCDataPersistenceAssistant::getAdertisementList() {
    return sharedInstance()->caches_->getAdertisementList();
}

void KCDataPersistenceAssistant::clearAdvertisementListCache() {
    sharedInstance()->caches_->clearAdvertisementListCache();
}

void KCDataPersistenceAssistant::saveCoverInfo(const base::Value& info) {
    sharedInstance()->caches_->saveCoverInfo(info);
}

base::Value KCDataPersistenceAssistant::getCoverInfo() {
    return sharedInstance()->caches_->getCoverInfo();
}

void KCDataPersistenceAssistant::saveCoverLastUpdateTimestamp(const base::Value& timeStamp) {
    sharedInstance()->caches_->saveCoverLastUpdateTimestamp(timeStamp);
}

base::Value KCDataPersistenceAssistant::getCoverLastUpdateTimestamp() {
    return sharedInstance()->caches_->getCoverLastUpdateTimestamp();
}

// The member's own id works too, but names another file than saveCoverInfo does: for 42 this call
// writes 42_coverInfo.dat in the shared folder, the other coverInfo.dat in the member's.
void KCDataPersistenceAssistant::saveCoverInfoWithUserId(int64_t userId, const base::Value& coverInfoDic) {
    sharedInstance()->caches_->saveCoverInfoWithUserId(userId, coverInfoDic);
}

base::Value KCDataPersistenceAssistant::getCoverInfoWithUserId(int64_t userId) {
    return sharedInstance()->caches_->getCoverInfoWithUserId(userId);
}

// Cover and time are two files written by two calls, so between them a reader can meet the new
// cover with the old time.
void KCDataPersistenceAssistant::saveCoverLastUpdateTimestampWithUserId(int64_t userId, const base::Value& timeStamp) {
    sharedInstance()->caches_->saveCoverLastUpdateTimestampWithUserId(userId, timeStamp);
}

base::Value KCDataPersistenceAssistant::getCoverLastUpdateTimestampWithUserId(int64_t userId) {
    return sharedInstance()->caches_->getCoverLastUpdateTimestampWithUserId(userId);
}

void KCDataPersistenceAssistant::saveChatBackgroundInfo(const base::Value& info) {
    sharedInstance()->caches_->saveChatBackgroundInfo(info);
}

base::Value KCDataPersistenceAssistant::getChatBackgroundInfo() {
    return sharedInstance()->caches_->getChatBackgroundInfo();
}

void KCDataPersistenceAssistant::clearChatBackgroundInfoCache() {
    sharedInstance()->caches_->clearChatBackgroundInfoCache();
}

void KCDataPersistenceAssistant::saveChatBackgroundImage(std::string_view key, const base::Bytes& data) {
    sharedInstance()->caches_->saveChatBackgroundImage(key, data);
}

// Empty when the key gives no hash or when the file holds no bytes; the caller cannot tell the two
// cases apart.
std::optional<base::Bytes> KCDataPersistenceAssistant::getChatBackgroundImageForKey(std::string_view key) {
    return sharedInstance()->caches_->getChatBackgroundImageForKey(key);
}

// With no member, id 0, the list is not saved and nothing is reported, because its key in the
// defaults begins with the id.
void KCDataPersistenceAssistant::saveChatBackgroundImageList(const base::Value& list) {
    sharedInstance()->caches_->saveChatBackgroundImageList(list);
}

base::Value KCDataPersistenceAssistant::getChatBackgroundImageList() {
    return sharedInstance()->caches_->getChatBackgroundImageList();
}

void KCDataPersistenceAssistant::clearChatBackgroundImageListCache() {
    sharedInstance()->caches_->clearChatBackgroundImageListCache();
}

void KCDataPersistenceAssistant::saveSchoolName(const base::Value& name) {
    sharedInstance()->caches_->saveSchoolName(name);
}

base::Value KCDataPersistenceAssistant::getSchoolName() {
    return sharedInstance()->caches_->getSchoolName();
}

void KCDataPersistenceAssistant::saveCommentList(const base::Value& list) {
    sharedInstance()->caches_->saveCommentList(list);
}

base::Value KCDataPersistenceAssistant::getCommentList() {
    return sharedInstance()->caches_->getCommentList();
}

// Reads the whole list, puts the comment in front and writes everything back, so adding many one
// at a time rewrites the file each time; saveCommentList stores a batch in one write.
void KCDataPersistenceAssistant::addOneComment(const base::Value& comment) {
    sharedInstance()->caches_->addOneComment(comment);
}

// friends_ was built with the same caches_ object, so it shares the lists that saveFriendList and
// its neighbours keep instead of having a second set.
bool KCDataPersistenceAssistant::isStranger(std::string_view userId) {
    return sharedInstance()->friends_->isStranger(userId);
}

base::Value KCDataPersistenceAssistant::getOneFriendInfo(int64_t userId) {
    return sharedInstance()->friends_->getOneFriendInfo(userId);
}

bool KCDataPersistenceAssistant::isFocusFriend(int64_t userId) {
    return sharedInstance()->friends_->isFocusFriend(userId);
}

bool KCDataPersistenceAssistant::isFoucsFriendOverLimit() {
    return sharedInstance()->friends_->isFoucsFriendOverLimit();
}

// Works from the list passed in. saveFriendList does not start this, so the caller has to ask for
// it when the head URLs are to follow a new list.
void KCDataPersistenceAssistant::bulidfriendsHeadUrls(const base::Value& friends) {
    sharedInstance()->friends_->bulidfriendsHeadUrls(friends);
}

// The result is optional and has to be tested before use, not least after removeFriendHeadUrls,
// which the sign-out clean-up calls.
std::optional<std::string> KCDataPersistenceAssistant::loadFriendHeadUrlsWithID(int64_t userId) {
    return sharedInstance()->friends_->loadFriendHeadUrlsWithID(userId);
}

void KCDataPersistenceAssistant::removeFriendHeadUrls() {
    sharedInstance()->friends_->removeFriendHeadUrls();
}

void KCDataPersistenceAssistant::saveReplyMessageList(const base::Value& list) {
    sharedInstance()->notices_.saveReplyMessageList(list);
}

base::Value KCDataPersistenceAssistant::getReplyMessageList() {
    return sharedInstance()->notices_.getReplyMessageList();
}

void KCDataPersistenceAssistant::saveTipsList(const base::Value& list) {
    sharedInstance()->notices_.saveTipsList(list);
}

base::Value KCDataPersistenceAssistant::getTipsList() {
    return sharedInstance()->notices_.getTipsList();
}

void KCDataPersistenceAssistant::saveFriendRequestList(const base::Value& list) {
    sharedInstance()->notices_.saveFriendRequestList(list);
}

base::Value KCDataPersistenceAssistant::getFriendRequestList() {
    return sharedInstance()->notices_.getFriendRequestList();
}

void KCDataPersistenceAssistant::saveBirthdayReminderList(const base::Value& list) {
    sharedInstance()->notices_.saveBirthdayReminderList(list);
}

base::Value KCDataPersistenceAssistant::getBirthdayReminderList() {
    return sharedInstance()->notices_.getBirthdayReminderList();
}

void KCDataPersistenceAssistant::saveLastMessageTimestamp(const base::Value& time) {
    sharedInstance()->notices_.saveLastMessageTimestamp(time);
}

// The saver takes a Value, but the answer here is text or nothing, so a caller must not expect
// back the type it saved.
std::optional<std::string> KCDataPersistenceAssistant::getLastMessageTimestamp() {
    return sharedInstance()->notices_.getLastMessageTimestamp();
}

void KCDataPersistenceAssistant::saveLastMessageNID(const base::Value& noticeId) {
    sharedInstance()->notices_.saveLastMessageNID(noticeId);
}

int64_t KCDataPersistenceAssistant::lastMessageNID() {
    return sharedInstance()->notices_.lastMessageNID();
}

void KCDataPersistenceAssistant::saveBirthdayReminderRequestTimestamp(const base::Value& date) {
    sharedInstance()->notices_.saveBirthdayReminderRequestTimestamp(date);
}

base::Value KCDataPersistenceAssistant::getBirthdayReminderRequestTimestamp() {
    return sharedInstance()->notices_.getBirthdayReminderRequestTimestamp();
}

// Works on this object's notices_ without asking for the shared store, so it needs a store in
// hand, as do the list calls that follow down to getUnreadTipsList.
base::Array KCDataPersistenceAssistant::getReplayMessagelistFromMemory() {
    return notices_.getReplayMessagelistFromMemory();
}

// Despite the name this asks notices_, not the friend list that caches_ keeps; getFriendList is
// the call for that one.
base::Array KCDataPersistenceAssistant::getFriendListFromMemory() {
    return notices_.getFriendListFromMemory();
}

base::Array KCDataPersistenceAssistant::replyList() {
    return notices_.replyList();
}

base::Array KCDataPersistenceAssistant::friendRequestList() {
    return notices_.friendRequestList();
}

base::Array KCDataPersistenceAssistant::getUnreadMessageList() {
    return notices_.getUnreadMessageList();
}

base::Array KCDataPersistenceAssistant::getUnreadTipsList() {
    return notices_.getUnreadTipsList();
}

void KCDataPersistenceAssistant::addOneReplyMessage(const base::Value& notice) {
    sharedInstance()->notices_.addOneReplyMessage(notice);
}

void KCDataPersistenceAssistant::addOneFriendRequest(const base::Value& request) {
    sharedInstance()->notices_.addOneFriendRequest(request);
}

void KCDataPersistenceAssistant::addOneBirthdayReminder(const base::Value& reminder) {
    sharedInstance()->notices_.addOneBirthdayReminder(reminder);
}

// Takes one notice and answers yes or no; the plural form below takes an array and returns an
// array, which the caller has to pick up.
bool KCDataPersistenceAssistant::mergeReplyMessageListbySourceId(const base::Value& notice) {
    return sharedInstance()->notices_.mergeReplyMessageListbySourceId(notice);
}

base::Array KCDataPersistenceAssistant::mergeReplyMessageList(const base::Array& notices) {
    return sharedInstance()->notices_.mergeReplyMessageList(notices);
}

void KCDataPersistenceAssistant::deleteOneReplyMessage(const base::Value& notice, int type) {
    sharedInstance()->notices_.deleteOneReplyMessage(notice, type);
}

void KCDataPersistenceAssistant::deleteOneBirthdayReminder(const base::Value& reminder) {
    sharedInstance()->notices_.deleteOneBirthdayReminder(reminder);
}

// Reports a result, unlike deleteOneReplyMessage and deleteOneBirthdayReminder, which return
// nothing to their callers.
bool KCDataPersistenceAssistant::deleteOneFriendRequest(const base::Value& request) {
    return sharedInstance()->notices_.deleteOneFriendRequest(request);
}

void KCDataPersistenceAssistant::setMessageRemoveByMessageIds(const std::vector<int64_t>& ids) {
    sharedInstance()->notices_.setMessageRemoveByMessageIds(ids);
}

// Two bools stand side by side, replace before keepStatus, and swapping them still compiles. The
// name reads like a plain question, but replace is passed along too, so do not take the call for a
// mere test.
bool KCDataPersistenceAssistant::haveTheSameFriendRequest(const base::Value& request, bool replace, bool keepStatus) {
    return sharedInstance()->notices_.haveTheSameFriendRequest(request, replace, keepStatus);
}

bool KCDataPersistenceAssistant::isUnneedDealFriendRequest(const base::Value& request) {
    return sharedInstance()->notices_.isUnneedDealFriendRequest(request);
}

bool KCDataPersistenceAssistant::isNeedDealFriendRequest(int64_t userId) {
    return sharedInstance()->notices_.isNeedDealFriendRequest(userId);
}

void KCDataPersistenceAssistant::setFriendRequestClicked(const base::Value& request, int accept) {
    sharedInstance()->notices_.setFriendRequestClicked(request, accept);
}

void KCDataPersistenceAssistant::setFriendRequestClickedByUserid(int64_t userId, int accept) {
    sharedInstance()->notices_.setFriendRequestClickedByUserid(userId, accept);
}

void KCDataPersistenceAssistant::setReplyMessageRead() {
    sharedInstance()->notices_.setReplyMessageRead();
}

void KCDataPersistenceAssistant::setFriendRequestRead() {
    sharedInstance()->notices_.setFriendRequestRead();
}

void KCDataPersistenceAssistant::setAllMessageRead() {
    sharedInstance()->notices_.setAllMessageRead();
}

void KCDataPersistenceAssistant::recordLastMessageTime() {
    sharedInstance()->notices_.recordLastMessageTime();
}

void KCDataPersistenceAssistant::setReplyMessageReadForSourceid(int64_t sourceId) {
    sharedInstance()->notices_.setReplyMessageReadForSourceid(sourceId);
}

void KCDataPersistenceAssistant::setFriendRequestProcessedForSourceid(int64_t sourceId) {
    sharedInstance()->notices_.setFriendRequestProcessedForSourceid(sourceId);
}

void KCDataPersistenceAssistant::setFriendRequestReadForSourceid(int64_t sourceId) {
    sharedInstance()->notices_.setFriendRequestReadForSourceid(sourceId);
}

void KCDataPersistenceAssistant::setAllReplyMessageProcessed() {
    sharedInstance()->notices_.setAllReplyMessageProcessed();
}

// int, bool and int64_t convert into one another without a cast, so arguments in the wrong order
// still compile; keep to sourceId, replyType, needSort, messageType.
int KCDataPersistenceAssistant::setReplyMessageProcessed(int64_t sourceId, int replyType, bool needSort,
                                                         int64_t messageType) {
    return sharedInstance()->notices_.setReplyMessageProcessed(sourceId, replyType, needSort, messageType);
}

void KCDataPersistenceAssistant::setMessageReadByMessageIds(const std::vector<int64_t>& ids) {
    sharedInstance()->notices_.setMessageReadByMessageIds(ids);
}

void KCDataPersistenceAssistant::setMessageReadByMessageId(int64_t noticeId) {
    sharedInstance()->notices_.setMessageReadByMessageId(noticeId);
}

base::Value KCDataPersistenceAssistant::getSourceIdByMessageID(const std::vector<int64_t>& ids) {
    return sharedInstance()->notices_.getSourceIdByMessageID(ids);
}

// The red-dot calls from here to postNotificationToShowRedDot use this object's redDots_. A
// pointer kept across resetForTesting therefore goes on working with the old store's dots, while
// sharedInstance() hands out a new store.
base::Value KCDataPersistenceAssistant::getRedDotValueArray(int type) {
    return redDots_->getRedDotValueArray(type);
}

void KCDataPersistenceAssistant::addRedDotValue(const std::string& value, int type) {
    redDots_->addRedDotValue(value, type);
}

void KCDataPersistenceAssistant::removeRedDotValue(const std::string& value, int type) {
    redDots_->removeRedDotValue(value, type);
}

void KCDataPersistenceAssistant::removeAllRedDotValue(int type) {
    redDots_->removeAllRedDotValue(type);
}

void KCDataPersistenceAssistant::addRedDotValueWithArray(const base::Array& values, int type) {
    redDots_->addRedDotValueWithArray(values, type);
}

void KCDataPersistenceAssistant::postNotificationToShowRedDot(int type) {
    redDots_->postNotificationToShowRedDot(type);
}

// Both arguments are handed on unchanged; there is no range check here, so a negative number
// reaches counters_ as it is.
void KCDataPersistenceAssistant::setUnreadReplyMessageNumber(int64_t number, bool needAdd) {
    sharedInstance()->counters_.setUnreadReplyMessageNumber(number, needAdd);
}

void KCDataPersistenceAssistant::setUnreadTipSNumber(int64_t number, bool needAdd) {
    sharedInstance()->counters_.setUnreadTipSNumber(number, needAdd);
}

void KCDataPersistenceAssistant::setUnreadFriendRequestNumber(int64_t number, bool needAdd) {
    sharedInstance()->counters_.setUnreadFriendRequestNumber(number, needAdd);
}

// All three are int64_t, so a swapped pair compiles unnoticed: replies come first, then tips, then
// friend requests.
void KCDataPersistenceAssistant::addUnreadNotices(int64_t replies, int64_t tips, int64_t friendRequests) {
    sharedInstance()->counters_.addUnreadNotices(replies, tips, friendRequests);
}

int64_t KCDataPersistenceAssistant::getUnreadReplyMessageNumber() {
    return sharedInstance()->counters_.getUnreadReplyMessageNumber();
}

int64_t KCDataPersistenceAssistant::getUnreadTipsNumber() {
    return sharedInstance()->counters_.getUnreadTipsNumber();
}

int64_t KCDataPersistenceAssistant::getUnreadFriendRequestNumber() {
    return sharedInstance()->counters_.getUnreadFriendRequestNumber();
}

int64_t KCDataPersistenceAssistant::getUnreadReplyAndFriendRequestNumber() {
    return sharedInstance()->counters_.getUnreadReplyAndFriendRequestNumber();
}

// Answered by counters_ alone; the figures of getRedDotNum come from redDots_ and are not added
// here.
int64_t KCDataPersistenceAssistant::getAppIconBadgeNumber() {
    return sharedInstance()->counters_.getAppIconBadgeNumber();
}

void KCDataPersistenceAssistant::setBirReminderTag(bool tag) {
    sharedInstance()->counters_.setBirReminderTag(tag);
}

bool KCDataPersistenceAssistant::getBirReminderTag() {
    return sharedInstance()->counters_.getBirReminderTag();
}

void KCDataPersistenceAssistant::updateOpenNameDisplay(int64_t groupId, bool isOn) {
    sharedInstance()->counters_.updateOpenNameDisplay(groupId, isOn);
}

bool KCDataPersistenceAssistant::getNameDisplayStatus(int64_t groupId) {
    return sharedInstance()->counters_.getNameDisplayStatus(groupId);
}

void KCDataPersistenceAssistant::addForbidStrangerToast(int64_t userId) {
    sharedInstance()->counters_.addForbidStrangerToast(userId);
}

bool KCDataPersistenceAssistant::getForbidStrangerToastStatus(int64_t userId) {
    return sharedInstance()->counters_.getForbidStrangerToastStatus(userId);
}

// An empty optional passes through unchanged; what a missing id means is left to counters_, for
// setting and asking alike.
void KCDataPersistenceAssistant::updatePublicAccountActivationStatus(const std::optional<std::string>& accountId,
                                                                     bool activated) {
    sharedInstance()->counters_.updatePublicAccountActivationStatus(accountId, activated);
}

bool KCDataPersistenceAssistant::getPublicAccountActivationStatus(const std::optional<std::string>& accountId) {
    return sharedInstance()->counters_.getPublicAccountActivationStatus(accountId);
}

void KCDataPersistenceAssistant::addMsgKey(std::string_view key) {
    sharedInstance()->counters_.addMsgKey(key);
}

bool KCDataPersistenceAssistant::isNewSystemMsg(std::string_view key) {
    return sharedInstance()->counters_.isNewSystemMsg(key);
}

// Acts on this object's counters_, while addMsgKey and isNewSystemMsg use the shared store.
// clearForUserLogout therefore calls it on the pointer it got from sharedInstance(), so that it
// reaches the counters_ those two work with.
void KCDataPersistenceAssistant::clearSystemMsgKeyListCache() {
    counters_.clearSystemMsgKeyListCache();
}
