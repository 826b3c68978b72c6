#pragma once
// The signed-in member's small caches: lists a screen fetched and wants to show again at once (friends,
// special-focus friends, public accounts, location-based groups, @-mention lists, covers, chat backgrounds),
// the message centre's notices and friend requests, red dots and unread counters, a few per-member choices in
// the user defaults, and the layout of the chat voice files. Not for records that need queries: those live in
// the per-user databases.
//
// Where things live:
//   - per-member files in the member's folder <Documents>/<uid> (KCMainUser::userDocumentPath), keyed archives;
//   - a few caches shared by everyone on the device in <Documents> itself (address-book matches, splash
//     adverts, other members' covers), and version-stamped caches in the user defaults that hold only while
//     the client version they were saved with is the current one;
//   - per-member user-defaults keys: the key text followed by the decimal user id ("kUnreadTipsNumber42"),
//     except the chat background list, whose key puts the id first ("42kChatBackgroundList").
// Nothing of a member lands anywhere while nobody is signed in (no user id, or id 0): saves do nothing and
// reads find nothing. Values are base::Value (a null value is "nothing stored"); objects go in as
// base::KeyedArchiver::encodedValue and come out through base::KeyedUnarchiver::decodeObject.
//
// In-memory copies (friend list, recent @-list, public-page list, adverts, chat background info and list,
// system-message keys, the notice lists, the head-URL map) belong to the member they were read for: a
// different member never sees them, even before the sign-out clean-up has dropped them.
//
// Sign-in and sign-out:
//   - after a successful sign-in: bulidfriendsHeadUrls(base::Value()) rebuilds the head-URL map in the
//     background from the stored friend list;
//   - at sign-out, at its place in the sequence: clearForUserLogout() (the in-memory copies; files and
//     defaults stay, so the member finds them again at the next sign-in).
//
// The store is a facade: each topic is a class of its own beside this one, with its own lock or queue
// (KCCacheStore, KCVersionStampedCaches, KCFriendDirectory, KCNoticeStore, KCRedDotStore, KCUserCounters,
// KCChatFileStore); callers use the names here.
//
// Threads: any thread. The notice files are changed under one lock, each red-dot update under another, the
// counters under a third; red-dot changes run in order on the red-dot queue, head-URL builds on the friend
// directory's. "navRedDotNotification" is posted on the thread that made the change.

#include "KCCommon/DataPersistence/KCCacheStore.h"
#include "KCCommon/DataPersistence/KCChatFileStore.h"
#include "KCCommon/DataPersistence/KCFriendDirectory.h"
#include "KCCommon/DataPersistence/KCNoticeStore.h"
#include "KCCommon/DataPersistence/KCRedDotStore.h"
#include "KCCommon/DataPersistence/KCUserCounters.h"
#include "KCCommon/DataPersistence/KCVersionStampedCaches.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The chat file paths and the version-stamped caches keep no state: their operations are the store's own
// (KCDataPersistenceAssistant::chatFileDir(), ::getLocationCache(), ...).
class KCDataPersistenceAssistant : public KCChatFileStore, public KCVersionStampedCaches {
    struct Token {
        explicit Token() = default;
    };

public:
    // Red-dot sources. Other numbers are further sets of their own.
    using RedDotSourceType = KCRedDotStore::RedDotSourceType;
    static constexpr RedDotSourceType kRedDotChat = KCRedDotStore::kRedDotChat;
    static constexpr RedDotSourceType kRedDotReplyMessage = KCRedDotStore::kRedDotReplyMessage;
    static constexpr RedDotSourceType kRedDotTips = KCRedDotStore::kRedDotTips;
    static constexpr RedDotSourceType kRedDotFriendRequest = KCRedDotStore::kRedDotFriendRequest;
    // The list a marking or deleting operation works on.
    using ReplyListType = KCNoticeStore::ReplyListType;
    static constexpr ReplyListType kReplyList = KCNoticeStore::kReplyList;
    static constexpr ReplyListType kTipsList = KCNoticeStore::kTipsList;
    // Answers to a friend request (setFriendRequestClicked) and the `click` codes they leave.
    using FriendRequestAccept = KCNoticeStore::FriendRequestAccept;
    static constexpr FriendRequestAccept kAcceptDeny = KCNoticeStore::kAcceptDeny;
    static constexpr FriendRequestAccept kAcceptAgree = KCNoticeStore::kAcceptAgree;
    static constexpr FriendRequestAccept kAcceptAddBack = KCNoticeStore::kAcceptAddBack;

    static constexpr size_t kMaxReplyMessages = KCNoticeStore::kMaxReplyMessages;
    static constexpr size_t kMaxMergedUsers = KCNoticeStore::kMaxMergedUsers;
    static constexpr size_t kMaxComments = KCCacheStore::kMaxComments;
    static constexpr size_t kFocusFriendLimit = KCFriendDirectory::kFocusFriendLimit;
    static constexpr int64_t kMaxBadgeNumber = KCUserCounters::kMaxBadgeNumber;
    static constexpr int64_t kPhotoNoticeType = KCNoticeStore::kPhotoNoticeType;

    // Only sharedInstance() makes one.
    explicit KCDataPersistenceAssistant(Token);
    ~KCDataPersistenceAssistant();
    KCDataPersistenceAssistant(const KCDataPersistenceAssistant&) = delete;
    KCDataPersistenceAssistant& operator=(const KCDataPersistenceAssistant&) = delete;

    // The one store, made on first use with the signed-in member's reply and friend-request lists in memory.
    static std::shared_ptr<KCDataPersistenceAssistant> sharedInstance();
    // For tests: finishes queued work and forgets the store, as a restart of the process does.
    static void resetForTesting();
    // For tests: waits until the red-dot changes and head-URL builds queued so far have run.
    static void drainBackgroundWorkForTesting();

    // While one lives, the notice lists are read from their files once (KCNoticeStore::ReadOnce), for a filing
    // that looks at them for every notice of a download. It keeps the store it was made with.
    class NoticeListsReadOnce {
    public:
        NoticeListsReadOnce();

    private:
        std::shared_ptr<KCDataPersistenceAssistant> store_;
        KCNoticeStore::ReadOnce readOnce_;
    };

    // The whole sign-out clean-up of in-memory state, in order: clearCacheData, clearFriendListCache,
    // clearChatBackgroundInfoCache, clearSystemMsgKeyListCache, removeFriendHeadUrls.
    static void clearForUserLogout();

    // ===== Archived caches (a read gives the saved value, or null) =====
    static void saveFriendList(const base::Value& list);
    static base::Value getFriendList();
    static void clearFriendListCache();
    static void saveFriendsListUpdateTimestamp(const base::Value& date);
    static base::Value getFriendsListUpdateTimestamp();

    static void saveRecentlyAttedFriendsList(const base::Value& list);
    static base::Value getRecentlyAttedFriendsList();
    static void clearRecentlyAttedFriendsListCache();
    static bool isRecentlyAttedFriendsListCacheFileAvaliable();
    static void saveRecentlyAttedFriendsListUpdateTimestamp(const base::Value& date);
    static base::Value getRecentlyAttedFriendsListUpdateTimestamp();

    static void savePublicPageFriendsList(const base::Value& list);
    static base::Value getPublicPageFriendsList();
    static void clearPublicPageFriendsListCache();
    static void savePublicPageFriendsListUpdateTimestamp(const base::Value& date);
    static base::Value getPublicPageFriendsListUpdateTimestamp();

    static void saveFocusFriendsList(const base::Value& list);
    static base::Value getFocusFriendsList();
    // Shared by everyone on the device.
    static void saveAddressBookFriends(const base::Value& list);
    static base::Value getAddressBookFriends();
    static void savePublicAccount(const base::Value& list);
    static base::Value getPublicAccount();

    // Property-list dictionaries; a null value is not saved.
    static void saveLBSGroupList(const base::Value& dictionary);
    static base::Value getLBSGroupList();
    static void clearLBSGroupList();
    static void saveLBSMessageList(const base::Value& dictionary);
    static base::Value getLBSMessageList();
    static void clearLBSMessage();

    // Splash advert strategies, shared by everyone on the device.
    static void saveAdertisementList(const base::Value& list);
    static base::Value getAdertisementList();
    static void clearAdvertisementListCache();

    static void saveCoverInfo(const base::Value& info);
    static base::Value getCoverInfo();
    static void saveCoverLastUpdateTimestamp(const base::Value& timeStamp);
    static base::Value getCoverLastUpdateTimestamp();
    // Another member's cover, in <Documents>/<uid>_coverInfo.dat (shared).
    static void saveCoverInfoWithUserId(int64_t userId, const base::Value& coverInfoDic);
    static base::Value getCoverInfoWithUserId(int64_t userId);
    static void saveCoverLastUpdateTimestampWithUserId(int64_t userId, const base::Value& timeStamp);
    static base::Value getCoverLastUpdateTimestampWithUserId(int64_t userId);

    static void saveChatBackgroundInfo(const base::Value& info);
    static base::Value getChatBackgroundInfo();
    static void clearChatBackgroundInfoCache();
    // One background picture, in a file named by the MD5 of the key.
    static void saveChatBackgroundImage(std::string_view key, const base::Bytes& data);
    static std::optional<base::Bytes> getChatBackgroundImageForKey(std::string_view key);
    // The offered background pictures, in the user defaults under <uid>"kChatBackgroundList".
    static void saveChatBackgroundImageList(const base::Value& list);
    static base::Value getChatBackgroundImageList();
    static void clearChatBackgroundImageListCache();

    static void saveSchoolName(const base::Value& name);
    static base::Value getSchoolName();

    // Recent comments of the mini publisher, newest first.
    static void saveCommentList(const base::Value& list);
    static base::Value getCommentList();
    // Puts the comment first and keeps at most kMaxComments; a null comment saves nothing.
    static void addOneComment(const base::Value& comment);

    // ===== Friend-list queries =====
    // False when some friend's `user_id`, as text, equals the text.
    static bool isStranger(std::string_view userId);
    // A copy of the friend record with that id; null when none.
    static base::Value getOneFriendInfo(int64_t userId);
    static bool isFocusFriend(int64_t userId);
    // The special-focus list is full (kFocusFriendLimit).
    static bool isFoucsFriendOverLimit();

    // ===== Head-URL map: friend id -> head picture URL =====
    // Builds the map in the background from the list, or from the stored friend list for a null or empty one.
    static void bulidfriendsHeadUrls(const base::Value& friends);
    // From the map while there is one (no further search), else the friend's `user_urls`.`main_url`.
    static std::optional<std::string> loadFriendHeadUrlsWithID(int64_t userId);
    static void removeFriendHeadUrls();

    // ===== Notice lists (records are dictionaries; lists are newest first) =====
    static void saveReplyMessageList(const base::Value& list);
    static base::Value getReplyMessageList();
    // A null list is not saved.
    static void saveTipsList(const base::Value& list);
    static base::Value getTipsList();
    static void saveFriendRequestList(const base::Value& list);
    static base::Value getFriendRequestList();
    static void saveBirthdayReminderList(const base::Value& list);
    static base::Value getBirthdayReminderList();
    // The newest notice's time and id (number or decimal text); kept only when newer than the stored one.
    static void saveLastMessageTimestamp(const base::Value& time);
    static std::optional<std::string> getLastMessageTimestamp();
    static void saveLastMessageNID(const base::Value& noticeId);
    // 0 when nothing is stored.
    static int64_t lastMessageNID();
    static void saveBirthdayReminderRequestTimestamp(const base::Value& date);
    static base::Value getBirthdayReminderRequestTimestamp();

    // The in-memory lists, filled from the files when empty.
    base::Array getReplayMessagelistFromMemory();
    base::Array getFriendListFromMemory();
    // The in-memory lists as they stand (empty after the sign-out clean-up).
    base::Array replyList();
    base::Array friendRequestList();
    // The reply (tips) records not yet handled.
    base::Array getUnreadMessageList();
    base::Array getUnreadTipsList();

    // Merges the notice into a stored one about the same object, or puts it first (at most kMaxReplyMessages),
    // keeps its time and counts it unread.
    static void addOneReplyMessage(const base::Value& notice);
    static void addOneFriendRequest(const base::Value& request);
    static void addOneBirthdayReminder(const base::Value& reminder);
    // True when merged into a stored notice (which moves first and becomes unhandled) and saved.
    static bool mergeReplyMessageListbySourceId(const base::Value& notice);
    // The stored list merged with a downloaded batch; nothing is saved.
    static base::Array mergeReplyMessageList(const base::Array& notices);

    static void deleteOneReplyMessage(const base::Value& notice, int type);
    static void deleteOneBirthdayReminder(const base::Value& reminder);
    static bool deleteOneFriendRequest(const base::Value& request);
    // From the friend-request and reply lists (not the tips).
    static void setMessageRemoveByMessageIds(const std::vector<int64_t>& ids);

    // ===== Notice marking and friend-request answers =====
    static bool haveTheSameFriendRequest(const base::Value& request, bool replace, bool keepStatus = true);
    static bool isUnneedDealFriendRequest(const base::Value& request);
    static bool isNeedDealFriendRequest(int64_t userId);
    static void setFriendRequestClicked(const base::Value& request, int accept);
    static void setFriendRequestClickedByUserid(int64_t userId, int accept);

    static void setReplyMessageRead();
    static void setFriendRequestRead();
    static void setAllMessageRead();
    static void recordLastMessageTime();
    static void setReplyMessageReadForSourceid(int64_t sourceId);
    static void setFriendRequestProcessedForSourceid(int64_t sourceId);
    static void setFriendRequestReadForSourceid(int64_t sourceId);
    static void setAllReplyMessageProcessed();
    // How many notices of that type and source went from new to handled.
    static int setReplyMessageProcessed(int64_t sourceId, int replyType, bool needSort, int64_t messageType);
    static void setMessageReadByMessageIds(const std::vector<int64_t>& ids);
    static void setMessageReadByMessageId(int64_t noticeId);
    // The `source_id` of the first reply record among the ids; null when none.
    static base::Value getSourceIdByMessageID(const std::vector<int64_t>& ids);

    // ===== Red dots (sets of texts per source, in the member's folder) =====
    base::Value getRedDotValueArray(int type);
    // Queued; return at once.
    void addRedDotValue(const std::string& value, int type);
    void removeRedDotValue(const std::string& value, int type);
    void removeAllRedDotValue(int type);
    // Runs at once.
    void addRedDotValueWithArray(const base::Array& values, int type);
    void postNotificationToShowRedDot(int type);
    int64_t getChatRedDotNum();
    int64_t getTipsRedDotNum();
    int64_t getFriendRequestRedDotNum();
    // Chat and notice sets together.
    int64_t getRedDotNum();
    // Not a red-dot set: the reply records not yet handled.
    int64_t getMessageRedDotNum();

    // ===== Counters (never below 0) and per-member flags in the user defaults =====
    static void setUnreadReplyMessageNumber(int64_t number, bool needAdd);
    static void setUnreadTipSNumber(int64_t number, bool needAdd);
    static void setUnreadFriendRequestNumber(int64_t number, bool needAdd);
    // Adds to the three notice counters in one durable write (the counters of one notice download).
    static void addUnreadNotices(int64_t replies, int64_t tips, int64_t friendRequests);
    static int64_t getUnreadReplyMessageNumber();
    static int64_t getUnreadTipsNumber();
    static int64_t getUnreadFriendRequestNumber();
    static int64_t getUnreadReplyAndFriendRequestNumber();
    // Unread notices, friend requests and chat messages, at most kMaxBadgeNumber.
    static int64_t getAppIconBadgeNumber();
    static void setBirReminderTag(bool tag);
    static bool getBirReminderTag();

    static void updateOpenNameDisplay(int64_t groupId, bool isOn);
    static bool getNameDisplayStatus(int64_t groupId);
    static void addForbidStrangerToast(int64_t userId);
    static bool getForbidStrangerToastStatus(int64_t userId);
    static void updatePublicAccountActivationStatus(const std::optional<std::string>& accountId, bool activated);
    static bool getPublicAccountActivationStatus(const std::optional<std::string>& accountId);
    static void addMsgKey(std::string_view key);
    static bool isNewSystemMsg(std::string_view key);
    void clearSystemMsgKeyListCache();

    // Instance half of the sign-out clean-up: drops the notice lists, the chat background list copy, and the
    // recent @-list and public-page list copies.
    void clearCacheData();

private:
    std::shared_ptr<KCCacheStore> caches_;
    std::shared_ptr<KCFriendDirectory> friends_;
    KCUserCounters counters_;
    KCNoticeStore notices_;
    std::shared_ptr<KCRedDotStore> redDots_;
};
