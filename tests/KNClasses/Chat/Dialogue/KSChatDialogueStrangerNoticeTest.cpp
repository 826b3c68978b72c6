// The stranger notice of one-to-one chats against the stand-in: who is asked about, the friendship answer
// (a friend only on the server shows nothing), the notice's two answers and what they stop, and a query
// cancelled when the screen goes.

#include "KNClasses/Chat/Dialogue/KSChatDialogueStrangerNotice.h"
#include "KNClasses/Chat/Dialogue/KCAreFriendsRequest.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "tests/KCCommon/LoginFixture.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"

#include <gtest/gtest.h>

namespace {

// 王小明 (signed in) is friends with 李娜 on the server; 陈静 is nobody's friend.
constexpr std::string_view kNoticeLiNa = "200000002";
// The tests read the stored answer back under the number 200000005, so the string and those
// numbers have to change together.
constexpr std::string_view kNoticeChenJing = "200000005";

// Each test drives a notice against the fixture's server and judges it by three things: how many
// queries arrived, whether an alert exists, and which of the two stored answers is set.
class KSChatDialogueStrangerNoticeTest : public logintest::LoginFixture {
protected:
    // The base set-up runs first because the sign-in below needs its server. The session's keys
    // are then copied into the shared main user, the identity that the friendship query is sent
    // under.
    void SetUp() override {
        LoginFixture::SetUp();
        const server::Session live = server.signIn(logintest::kXiaoming.uid);
        auto user = KCMainUser::sharedInstance();
        user->setUserId(logintest::kXiaoming.uid);
        user->setSessionKey(live.sessionKey);
        user->setUserSecretKey(live.secretKey);
        // The setting is static and one test here turns it on; left on, it would silence the
        // notices the other tests expect.
        KNSettingManager::setForbidStrangerNotifyValue(false);
    }

    // Counts over the whole test and picks out the friendship call, so other requests reaching the
    // server do not disturb the number.
    size_t queries() const {
        size_t count = 0;
        for (const auto& received : server.requests()) {
            count += received.method == "friends/areFriends" ? 1 : 0;
        }
        return count;
    }
    // One appearance: the query (if any) answered.
    void appear(KSChatDialogueStrangerNotice& notice) {
        const size_t before = queries();
        notice.screenWillAppear();
        // A notice that will not ask sends nothing, and waiting for a query would then fail the
        // helper. The flag is read after the screen has appeared.
        if (notice.isShowStrangerToast()) {
            // Waits for both halves: a new query has reached the server, and the request has no
            // operation left. Checking for the query alone would return before its answer was
            // handled.
            ASSERT_TRUE(runUntil([&] { return queries() > before && !notice.friendsRequest()->operation(); }));
        }
        // Lets work left by the answer finish, and in the case without a question gives an
        // unexpected query the chance to show up in the count.
        runUntilIdle();
    }
    // Finds the button by its title, so the tests do not depend on the order of the buttons. The
    // loop ends at the first index without a button, and a title that is not found is recorded as
    // a failure.
    static void answer(KVAlertView& alert, std::string_view title) {
        for (int i = 0; alert.buttonAtIndex(i); ++i) {
            if (alert.buttonAtIndex(i)->currentTitle() == title) {
                alert.dismissWithClickedButtonIndex(i, false);
                return;
            }
        }
        ADD_FAILURE() << "no button " << title;
    }
};

TEST_F(KSChatDialogueStrangerNoticeTest, OnlyStrangersInOneToOneChatsAreAskedAbout) {
    KCDataPersistenceAssistant::saveFriendList(base::Value(base::Array{base::Value(
        base::Dictionary{{"user_id", base::Value(int64_t{200000003})}, {"user_name", base::Value("张伟")}})}));
    // This id lies above the 32-bit range: 4294967397 is 4294967296 + 101, so cut to 32 bits it
    // would become 101 and the stored warning would not be found.
    KCDataPersistenceAssistant::addForbidStrangerToast(4294967397);
    struct Case {
        std::string target;
        bool group;
        bool asked;
    };
    // Builds a separate notice per case and reads just its decision; no screen appears, so nothing
    // is sent. The first two cases share a peer and differ in the group flag alone.
    for (const Case& c :
         {Case{std::string(kNoticeChenJing), false, true}, Case{std::string(kNoticeChenJing), true, false},
          Case{"630000003", false, false},  // a public account
          Case{"200000003", false, false},  // on the friend list
          Case{"4294967397", false, false}, // warned about before
          Case{"", false, false}}) {
        EXPECT_EQ(KSChatDialogueStrangerNotice(c.target, c.group).isShowStrangerToast(), c.asked) << c.target;
    }
    // The general setting outranks the peer: the same one-to-one chat that was asked about in the
    // first case is now left alone.
    KNSettingManager::setForbidStrangerNotifyValue(true);
    EXPECT_FALSE(KSChatDialogueStrangerNotice(std::string(kNoticeChenJing), false).isShowStrangerToast());
}

TEST_F(KSChatDialogueStrangerNoticeTest, AFriendOnlyOnTheServerIsAskedAboutAgainWithoutANotice) {
    const auto notice = KSChatDialogueStrangerNotice::create(std::string(kNoticeLiNa), false);
    appear(*notice);
    appear(*notice);
    // The server's answer is not remembered, so a second appearance asks again.
    EXPECT_EQ(queries(), 2u);
    EXPECT_FALSE(notice->alertView());
    const auto sent = server.lastRequest("friends/areFriends");
    ASSERT_TRUE(sent);
    // The signed-in user goes in the first list and the peer in the second.
    EXPECT_EQ(sent->params.value("user_id_list_1"), "200000001");
    EXPECT_EQ(sent->params.value("user_id_list_2"), kNoticeLiNa);
    EXPECT_FALSE(sent->params.value("uniq_id").empty());
}

TEST_F(KSChatDialogueStrangerNoticeTest, OkStopsTheNoticeForThisPeer) {
    const auto notice = KSChatDialogueStrangerNotice::create(std::string(kNoticeChenJing), false);
    appear(*notice);
    const auto alert = notice->alertView();
    ASSERT_TRUE(alert);
    answer(*alert, KSChatDialogueStrangerNotice::kOkTitle);
    EXPECT_TRUE(KCDataPersistenceAssistant::getForbidStrangerToastStatus(200000005));
    // This button stores its answer for the one peer and must leave the general setting alone.
    EXPECT_FALSE(KNSettingManager::forbidStrangerNotifiedValue());
    appear(*notice);
    // The second appearance finds the stored answer and sends nothing, so the count stays at the
    // one query from the first.
    EXPECT_EQ(queries(), 1u);
}

TEST_F(KSChatDialogueStrangerNoticeTest, NeverAgainStopsTheNoticeForEverybody) {
    const auto notice = KSChatDialogueStrangerNotice::create(std::string(kNoticeChenJing), false);
    appear(*notice);
    ASSERT_TRUE(notice->alertView());
    answer(*notice->alertView(), KSChatDialogueStrangerNotice::kNeverAgainTitle);
    EXPECT_TRUE(KNSettingManager::forbidStrangerNotifiedValue());
    // The reverse of the other button: the general setting is on and no mark is stored for the
    // peer.
    EXPECT_FALSE(KCDataPersistenceAssistant::getForbidStrangerToastStatus(200000005));
    // Uses a new notice object, which shows that the answer comes from the stored setting and not
    // from a state kept in the old notice.
    EXPECT_FALSE(KSChatDialogueStrangerNotice(std::string(kNoticeChenJing), false).isShowStrangerToast());
}

TEST_F(KSChatDialogueStrangerNoticeTest, LeavingTheScreenDropsTheQuestion) {
    const auto notice = KSChatDialogueStrangerNotice::create(std::string(kNoticeChenJing), false);
    // Calls the notice directly because the appear helper waits for the answer, and here the query
    // must still be running when the screen goes.
    notice->screenWillAppear();
    ASSERT_TRUE(notice->friendsRequest()->operation());
    notice->screenWillDisappear();
    EXPECT_FALSE(notice->friendsRequest()->operation());
    // Moves time on so that an answer still on its way could arrive; an alert after this would
    // mean the cancelled query was still heard.
    advanceBy(60);
    runUntilIdle();
    EXPECT_FALSE(notice->alertView());
}

// An answer with no list or with an empty one counts as friends (1), so a reply that says nothing
// does not raise a notice. The flag may come as a number or as text: 0 and "0" both give 0.
TEST(KCAreFriendsRequestTest, FriendshipOfAnAnswer) {
    const auto entry = [](base::Value value) {
        return base::Value(base::Dictionary{
            {"friend_info_list", base::Value(base::Array{base::Value(base::Dictionary{{"are_friends", value}})})}});
    };
    EXPECT_EQ(KCAreFriendsRequest::relationShipOfReply(base::Value(base::Dictionary{})), 1);
    EXPECT_EQ(KCAreFriendsRequest::relationShipOfReply(
                  base::Value(base::Dictionary{{"friend_info_list", base::Value(base::Array{})}})),
              1);
    EXPECT_EQ(KCAreFriendsRequest::relationShipOfReply(entry(base::Value(int64_t{0}))), 0);
    EXPECT_EQ(KCAreFriendsRequest::relationShipOfReply(entry(base::Value(int64_t{1}))), 1);
    EXPECT_EQ(KCAreFriendsRequest::relationShipOfReply(entry(base::Value("0"))), 0);
}

} // namespace
