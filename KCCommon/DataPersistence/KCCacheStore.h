#pragma once
// The per-user store's archived caches: lists a screen fetched from the server and wants to show again at
// once (friends, special-focus friends, public accounts, location-based groups and messages, @-mention lists,
// covers, chat backgrounds, the school, recent comments, address-book matches, splash adverts). Each is a
// keyed archive in a file of the member's folder, or of <Documents> for the few shared by everyone on the
// device; the location-based lists are property-list dictionaries. The friend list, the recent @-list, the
// public-page list, the adverts, the chat background info and the offered backgrounds (an archive in the user
// defaults under <uid>"kChatBackgroundList") are also held in memory.
//
// Not for: notices, red dots, counters or chat files (their own classes beside this one).
//
// Any thread. Each in-memory copy has its own lock; files are written without further locking (the last
// writer wins).

#include "KCCommon/DataPersistence/KCMemoryCopy.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <optional>
#include <string_view>

class KCCacheStore {
public:
    static constexpr size_t kMaxComments = 20;

    void saveFriendList(const base::Value& list);
    base::Value getFriendList();
    void clearFriendListCache();
    void saveFriendsListUpdateTimestamp(const base::Value& date);
    base::Value getFriendsListUpdateTimestamp();

    void saveRecentlyAttedFriendsList(const base::Value& list);
    base::Value getRecentlyAttedFriendsList();
    void clearRecentlyAttedFriendsListCache();
    bool isRecentlyAttedFriendsListCacheFileAvaliable();
    void saveRecentlyAttedFriendsListUpdateTimestamp(const base::Value& date);
    base::Value getRecentlyAttedFriendsListUpdateTimestamp();

    void savePublicPageFriendsList(const base::Value& list);
    base::Value getPublicPageFriendsList();
    void clearPublicPageFriendsListCache();
    void savePublicPageFriendsListUpdateTimestamp(const base::Value& date);
    base::Value getPublicPageFriendsListUpdateTimestamp();

    void saveFocusFriendsList(const base::Value& list);
    base::Value getFocusFriendsList();
    void saveAddressBookFriends(const base::Value& list);
    base::Value getAddressBookFriends();
    void savePublicAccount(const base::Value& list);
    base::Value getPublicAccount();

    // A null dictionary is not saved.
    void saveLBSGroupList(const base::Value& dictionary);
    base::Value getLBSGroupList();
    void clearLBSGroupList();
    void saveLBSMessageList(const base::Value& dictionary);
    base::Value getLBSMessageList();
    void clearLBSMessage();

    void saveAdertisementList(const base::Value& list);
    base::Value getAdertisementList();
    void clearAdvertisementListCache();

    void saveCoverInfo(const base::Value& info);
    base::Value getCoverInfo();
    void saveCoverLastUpdateTimestamp(const base::Value& timeStamp);
    base::Value getCoverLastUpdateTimestamp();
    void saveCoverInfoWithUserId(int64_t userId, const base::Value& coverInfoDic);
    base::Value getCoverInfoWithUserId(int64_t userId);
    void saveCoverLastUpdateTimestampWithUserId(int64_t userId, const base::Value& timeStamp);
    base::Value getCoverLastUpdateTimestampWithUserId(int64_t userId);

    void saveChatBackgroundInfo(const base::Value& info);
    base::Value getChatBackgroundInfo();
    void clearChatBackgroundInfoCache();
    void saveChatBackgroundImage(std::string_view key, const base::Bytes& data);
    std::optional<base::Bytes> getChatBackgroundImageForKey(std::string_view key);
    void saveChatBackgroundImageList(const base::Value& list);
    base::Value getChatBackgroundImageList();
    void clearChatBackgroundImageListCache();

    void saveSchoolName(const base::Value& name);
    base::Value getSchoolName();

    void saveCommentList(const base::Value& list);
    base::Value getCommentList();
    // Puts the comment first and keeps at most kMaxComments; a null comment saves nothing.
    void addOneComment(const base::Value& comment);

private:
    KCMemoryCopy friendList_;
    KCMemoryCopy recentlyAttedList_;
    KCMemoryCopy publicPageList_;
    KCMemoryCopy advertisementList_;
    KCMemoryCopy chatBackgroundInfo_;
    KCMemoryCopy chatBackgroundImageList_;
};
