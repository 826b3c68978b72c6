// One member signs out and another signs in, in one process: the second sees nothing of the first one's
// per-member data, what belongs to the device stays, and the first finds his own data again.

#include "tests/KCCommon/DataPersistenceFixture.h"

#include "platform/base/KeyedArchiver.h"

#include <string>

namespace {

using base::Array;
using base::Dictionary;
using base::Value;

class KCDataPersistenceSignOutTest : public testsupport::DataPersistenceFixture {
protected:
    const Value friends{
        Array{Value(Dictionary{{"user_id", Value(int64_t{200000002})},
                               {"user_urls", Value(Dictionary{{"main_url", Value("http://img/lina.jpg")}})}})}};
    const Value notices{Array{Value(Dictionary{{"id", Value(int64_t{1})},
                                               {"source_id", Value(int64_t{77})},
                                               {"user_id", Value(int64_t{200000002})},
                                               {"user_name", Value("李娜")},
                                               {"head_url", Value("h")},
                                               {"processed", Value(int64_t{0})}})}};
    const Value requests{Array{Value(Dictionary{{"user_id", Value(int64_t{200000003})}})}};

    // Everything a member leaves behind: files, defaults keys and in-memory copies.
    void fillFirstMembersData() {
        auto store = Store::sharedInstance();
        Store::saveFriendList(friends);
        Store::bulidfriendsHeadUrls(Value());
        drain();
        Store::saveRecentlyAttedFriendsList(Value(Array{Value("recent")}));
        Store::savePublicPageFriendsList(Value(Array{Value("page")}));
        Store::saveChatBackgroundInfo(Value("background"));
        Store::saveChatBackgroundImageList(Value(Array{Value("bg.png")}));
        Store::saveFocusFriendsList(friends);
        Store::saveCoverInfo(Value("cover"));
        Store::saveReplyMessageList(notices);
        Store::saveFriendRequestList(requests);
        Store::saveLastMessageNID(Value(int64_t{1234}));
        Store::setUnreadReplyMessageNumber(5, false);
        Store::setUnreadTipSNumber(6, false);
        Store::setUnreadFriendRequestNumber(7, false);
        Store::setBirReminderTag(true);
        Store::updateOpenNameDisplay(9, true);
        Store::addForbidStrangerToast(9);
        Store::updatePublicAccountActivationStatus("600100001", true);
        Store::addMsgKey("sys-1");
        EXPECT_FALSE(Store::isNewSystemMsg("sys-1")); // now held in memory
        store->addRedDotValueWithArray(Array{Value("chat")}, Store::kRedDotChat);
        store->addRedDotValueWithArray(Array{Value("notice")}, Store::kRedDotReplyMessage);
        EXPECT_EQ(store->getReplayMessagelistFromMemory().size(), 1u);
        EXPECT_EQ(store->getFriendListFromMemory().size(), 1u);

        // Kept for the device.
        Store::saveAdertisementList(Value(Array{Value("splash")}));
        Store::saveAddressBookFriends(Value(Array{Value("contact")}));
        Store::saveCoverInfoWithUserId(200000002, Value("her cover"));
        Store::saveLocationCache(Value("place"));
    }

    void expectNothingOfTheFirstMember() {
        auto store = Store::sharedInstance();
        EXPECT_TRUE(Store::getFriendList().isNull());
        EXPECT_TRUE(Store::isStranger("200000002"));
        EXPECT_EQ(Store::loadFriendHeadUrlsWithID(200000002), std::nullopt);
        EXPECT_TRUE(Store::getRecentlyAttedFriendsList().isNull());
        EXPECT_TRUE(Store::getPublicPageFriendsList().isNull());
        EXPECT_TRUE(Store::getChatBackgroundInfo().isNull());
        EXPECT_TRUE(Store::getChatBackgroundImageList().isNull());
        EXPECT_FALSE(Store::isFocusFriend(200000002));
        EXPECT_TRUE(Store::getCoverInfo().isNull());
        EXPECT_TRUE(Store::getReplyMessageList().isNull());
        EXPECT_TRUE(store->replyList().empty());
        EXPECT_TRUE(store->friendRequestList().empty());
        EXPECT_TRUE(store->getReplayMessagelistFromMemory().empty());
        EXPECT_TRUE(store->getFriendListFromMemory().empty());
        EXPECT_EQ(Store::lastMessageNID(), 0);
        EXPECT_EQ(Store::getUnreadReplyMessageNumber(), 0);
        EXPECT_EQ(Store::getUnreadTipsNumber(), 0);
        EXPECT_EQ(Store::getUnreadFriendRequestNumber(), 0);
        EXPECT_FALSE(Store::getBirReminderTag());
        EXPECT_FALSE(Store::getNameDisplayStatus(9));
        EXPECT_FALSE(Store::getForbidStrangerToastStatus(9));
        EXPECT_FALSE(Store::getPublicAccountActivationStatus("600100001"));
        EXPECT_TRUE(Store::isNewSystemMsg("sys-1"));
        EXPECT_EQ(store->getChatRedDotNum(), 0);
        EXPECT_EQ(store->getRedDotNum(), 0);
        EXPECT_EQ(store->getMessageRedDotNum(), 0);
    }

    void expectTheDevicesData() {
        EXPECT_EQ(Store::getAdertisementList(), Value(Array{Value("splash")}));
        EXPECT_EQ(Store::getAddressBookFriends(), Value(Array{Value("contact")}));
        EXPECT_EQ(Store::getCoverInfoWithUserId(200000002), Value("her cover"));
        EXPECT_EQ(Store::getLocationCache(), Value("place"));
    }
};

TEST_F(KCDataPersistenceSignOutTest, TheNextMemberSeesNoneOfTheFirstOnesData) {
    const int64_t first = userId;
    fillFirstMembersData();

    signOut();
    const int64_t second = freshUserId();
    signIn(second);
    expectNothingOfTheFirstMember();
    expectTheDevicesData();
    EXPECT_TRUE(std::filesystem::exists(userFolder(first) / "friendsList.dat")); // the files stay his

    // The first member signs in again and finds his data.
    Store::saveFriendList(Value(Array{}));
    signOut();
    signIn(first);
    auto store = Store::sharedInstance();
    EXPECT_EQ(Store::getFriendList(), friends);
    EXPECT_EQ(Store::getRecentlyAttedFriendsList(), Value(Array{Value("recent")}));
    EXPECT_EQ(Store::getChatBackgroundImageList(), Value(Array{Value("bg.png")}));
    EXPECT_EQ(store->getReplayMessagelistFromMemory(), notices.asArray());
    EXPECT_EQ(Store::getUnreadTipsNumber(), 6);
    EXPECT_FALSE(Store::isNewSystemMsg("sys-1"));
    EXPECT_EQ(store->getChatRedDotNum(), 1);
    Store::bulidfriendsHeadUrls(Value());
    drain();
    EXPECT_EQ(Store::loadFriendHeadUrlsWithID(200000002), "http://img/lina.jpg");
}

TEST_F(KCDataPersistenceSignOutTest, AnotherMemberSignedInWithoutTheCleanUpStillSeesNothing) {
    fillFirstMembersData();
    signIn(freshUserId());
    expectNothingOfTheFirstMember();
    expectTheDevicesData();
}

TEST_F(KCDataPersistenceSignOutTest, TheSignOutCleanUpDropsEveryCopyAndTheMap) {
    fillFirstMembersData();
    // What is on disk and in the defaults now differs from every copy in memory.
    const Value others(
        Array{Value(Dictionary{{"user_id", Value(int64_t{200000005})},
                               {"user_urls", Value(Dictionary{{"main_url", Value("http://img/chenjing.jpg")}})}})});
    ASSERT_TRUE(base::KeyedArchiver::archiveRootObject(others, userFolder() / "friendsList.dat"));
    for (auto name : {"recentlyAttedFriendsList.dat", "publicPageFriendsList.dat", "kChatBackgroundeInfo"}) {
        ASSERT_TRUE(base::KeyedArchiver::archiveRootObject(Value("on disk"), userFolder() / name));
    }
    defaults().removeObjectForKey(std::to_string(userId) + "kChatBackgroundList");
    defaults().removeObjectForKey("systemMsgKeyList" + std::to_string(userId));

    Store::clearForUserLogout();
    auto store = Store::sharedInstance();
    EXPECT_TRUE(store->replyList().empty());
    EXPECT_TRUE(store->friendRequestList().empty());
    EXPECT_EQ(Store::getFriendList(), others);
    EXPECT_EQ(Store::getRecentlyAttedFriendsList(), Value("on disk"));
    EXPECT_EQ(Store::getPublicPageFriendsList(), Value("on disk"));
    EXPECT_EQ(Store::getChatBackgroundInfo(), Value("on disk"));
    EXPECT_TRUE(Store::getChatBackgroundImageList().isNull());
    EXPECT_TRUE(Store::isNewSystemMsg("sys-1"));
    // No map any more: the friend list answers.
    EXPECT_EQ(Store::loadFriendHeadUrlsWithID(200000002), std::nullopt);
    EXPECT_EQ(Store::loadFriendHeadUrlsWithID(200000005), "http://img/chenjing.jpg");
    // The adverts belong to the device and stay in memory.
    ASSERT_TRUE(
        base::KeyedArchiver::archiveRootObject(Value("new splash"), documents() / "advertisementstrategyinfo.dat"));
    EXPECT_EQ(Store::getAdertisementList(), Value(Array{Value("splash")}));
}

} // namespace
