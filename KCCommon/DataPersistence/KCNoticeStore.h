#pragma once
// The message centre's lists of the signed-in member: notices about his content (the reply list), tips,
// friend requests and birthday reminders, each a keyed archive of an array of dictionaries in the member's
// folder, newest first; the time and id of the newest notice, so that the next download asks only for newer
// ones. Adds, merges a notice into an older one about the same object, deletes, marks as seen or handled,
// and records the answers to friend requests. The reply and friend-request lists are also held in memory for
// the member they were read for. Records and the id matching rules: KCNoticeRecord.
//
// Not for: red-dot sets or unread counters (KCRedDotStore, KCUserCounters), though adding a notice counts it.
//
// Any thread: the screens call it on the main thread, the notice download on its own queue. Every operation
// is one read-modify-write of a whole list file and takes the notice lock (one for all the lists) for it.

#include "KCCommon/DataPersistence/KCUserCounters.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class KCNoticeStore {
public:
    // The list a marking or deleting operation works on.
    enum ReplyListType : int { kReplyList = 0, kTipsList = 1 };
    // Answers to a friend request (setFriendRequestClicked) and the `click` codes they leave.
    enum FriendRequestAccept : int { kAcceptDeny = 0, kAcceptAgree = 1, kAcceptAddBack = 2 };

    static constexpr size_t kMaxReplyMessages = 100;
    static constexpr size_t kMaxMergedUsers = 5;
    static constexpr int64_t kPhotoNoticeType = 543;

    // Reads the member's reply and friend-request lists into memory.
    explicit KCNoticeStore(KCUserCounters& counters);

    // While one lives, each list file is read once for its member and what was read is kept, until the store
    // writes that list again: a filing looks at the stored lists for every notice of a download. Nests.
    class ReadOnce {
    public:
        explicit ReadOnce(KCNoticeStore& store);
        ~ReadOnce();
        ReadOnce(const ReadOnce&) = delete;
        ReadOnce& operator=(const ReadOnce&) = delete;

    private:
        KCNoticeStore& store_;
    };

    void saveReplyMessageList(const base::Value& list);
    base::Value getReplyMessageList();
    // A null list is not saved.
    void saveTipsList(const base::Value& list);
    base::Value getTipsList();
    void saveFriendRequestList(const base::Value& list);
    base::Value getFriendRequestList();
    void saveBirthdayReminderList(const base::Value& list);
    base::Value getBirthdayReminderList();
    // The newest notice's time and id (number or decimal text); kept only when newer than the stored one.
    void saveLastMessageTimestamp(const base::Value& time);
    std::optional<std::string> getLastMessageTimestamp();
    void saveLastMessageNID(const base::Value& noticeId);
    // 0 when nothing is stored.
    int64_t lastMessageNID();
    void saveBirthdayReminderRequestTimestamp(const base::Value& date);
    base::Value getBirthdayReminderRequestTimestamp();

    // The in-memory lists, filled from the files when empty.
    base::Array getReplayMessagelistFromMemory();
    base::Array getFriendListFromMemory();
    // The in-memory lists as they stand (empty after clearCacheData).
    base::Array replyList();
    base::Array friendRequestList();
    // The reply (tips) records not yet handled.
    base::Array getUnreadMessageList();
    base::Array getUnreadTipsList();
    // Drops the in-memory lists; the files stay.
    void clearCacheData();

    // Merges the notice into a stored one about the same object, or puts it first (at most kMaxReplyMessages),
    // keeps its time and counts it unread.
    void addOneReplyMessage(const base::Value& notice);
    void addOneFriendRequest(const base::Value& request);
    void addOneBirthdayReminder(const base::Value& reminder);
    // True when merged into a stored notice (which moves first and becomes unhandled) and saved.
    bool mergeReplyMessageListbySourceId(const base::Value& notice);
    // The stored list merged with a downloaded batch; nothing is saved.
    base::Array mergeReplyMessageList(const base::Array& notices);

    void deleteOneReplyMessage(const base::Value& notice, int type);
    void deleteOneBirthdayReminder(const base::Value& reminder);
    bool deleteOneFriendRequest(const base::Value& request);
    // From the friend-request and reply lists (not the tips).
    void setMessageRemoveByMessageIds(const std::vector<int64_t>& ids);

    bool haveTheSameFriendRequest(const base::Value& request, bool replace, bool keepStatus);
    bool isUnneedDealFriendRequest(const base::Value& request);
    bool isNeedDealFriendRequest(int64_t userId);
    void setFriendRequestClicked(const base::Value& request, int accept);
    void setFriendRequestClickedByUserid(int64_t userId, int accept);

    void setReplyMessageRead();
    void setFriendRequestRead();
    void setAllMessageRead();
    void recordLastMessageTime();
    void setReplyMessageReadForSourceid(int64_t sourceId);
    void setFriendRequestProcessedForSourceid(int64_t sourceId);
    void setFriendRequestReadForSourceid(int64_t sourceId);
    void setAllReplyMessageProcessed();
    // How many notices of that type and source went from new to handled.
    int setReplyMessageProcessed(int64_t sourceId, int replyType, bool needSort, int64_t messageType);
    void setMessageReadByMessageIds(const std::vector<int64_t>& ids);
    void setMessageReadByMessageId(int64_t noticeId);
    // The `source_id` of the first reply record among the ids; null when none.
    base::Value getSourceIdByMessageID(const std::vector<int64_t>& ids);

private:
    enum class NoticeFile { Reply, Tips, FriendRequest, Birthday };

    // Callers hold mutex_ where the list may change meanwhile.
    static std::string_view noticeFileName(NoticeFile list);
    base::Array readNoticeList(NoticeFile list);
    void saveNoticeList(NoticeFile list, const base::Value& value);
    // Puts a record first in the list (no length limit).
    void insertFirst(NoticeFile list, const base::Value& record);
    void saveNewestText(std::string_view fileName, const base::Value& value);
    // Marks the first friend request whose `user_id` matches by rule B as answered with the click code.
    void markFriendRequest(const base::Value& userId, int64_t click);
    // Drops the in-memory lists when they were read for another member.
    void refreshNoticeOwner();

    KCUserCounters& counters_;
    // Recursive: operations are made of other operations (adding a notice merges, then saves).
    std::recursive_mutex mutex_;
    base::Array replyList_;
    base::Array friendRequestList_;
    int64_t noticeOwner_ = 0;
    // ReadOnce: how many live, and the lists read meanwhile with the member they were read for.
    struct KeptList {
        NoticeFile list;
        int64_t owner;
        base::Array records;
    };
    int readOnce_ = 0;
    std::vector<KeptList> kept_;
};
