#pragma once
// One person as the lists and pickers show it, made from one entry of a friend-list reply or of the stored list
// when its row is shown or opened. Lists keep the entries themselves; the record is thrown away with the row.
// Replies are outside data: a number may come as digits and a text as a number, so every field is coerced
// (an id that is neither gives 0, a text field that is no text or number stays empty).

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct KCFriendItem {
    std::string status;
    std::string group;
    bool selected = false;
    bool fromAt = false;
    std::string gender;
    std::string userName;
    bool alreadyAdd = false;
    std::string networkName;
    bool isFriend = false;
    bool onLine = false;
    std::string flexUrl;
    int32_t shareFriendsCount = 0;
    std::string headURL;
    int64_t uid = 0;
    std::string vipIconUrl;

    // An entry of "friends/getFriends", "getOnlineFriends", "getFocusFriends", "getSharedFriends" or the cache.
    static KCFriendItem itemWithDicInfo(const base::Value& entry);
    // An entry of the friend recommendations: tiny_url as both heads, explain as the network.
    static KCFriendItem itemWithIntroduceFriends(const base::Value& entry);
    std::string description() const;

    // The user id of an entry, 0 when it has none.
    static int64_t uidOf(const base::Value& entry);
    // A value as the phone's integer conversion reads it: numbers, booleans and leading digits of a text.
    static int64_t integerOf(const base::Value& value);
    // A text, or a number written out; anything else is empty.
    static std::string textOf(const base::Value& value);
};

// A friend wrapped as a table row object.
class KNFriendsTableItem {
public:
    static std::shared_ptr<KNFriendsTableItem> itemWithFriendItem(KCFriendItem item) {
        auto row = std::make_shared<KNFriendsTableItem>();
        row->friendItem_ = std::move(item);
        return row;
    }
    const KCFriendItem& friendItem() const { return friendItem_; }
    void setUserName(std::string name) { friendItem_.userName = std::move(name); }

private:
    KCFriendItem friendItem_;
};
