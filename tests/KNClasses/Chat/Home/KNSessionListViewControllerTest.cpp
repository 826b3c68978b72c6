// The session list on screen: rows follow the session service, a burst of updates of one row costs one
// refresh 0.4 s after the first, the header shows receiving and failed, the empty picture shows only without
// a header, and a swipe to the left uncovers the row's delete button.

#include "tests/KNClasses/Chat/Home/ChatHomeFixture.h"
#include "tests/KNClasses/Chat/Home/MemberRooms.h"
#include "tests/support/ClientReset.h"

#include "KNClasses/Chat/Home/KNSessionListViewController.h"
#include "KNClasses/Chat/Home/KSSessionListTableCell.h"
#include "KNClasses/Floors/GroupsShared/KNGroupItem.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"

#include "KCCommon/SocketCenter/Socket/KNNewProtocolDispatchCenterStanza.h"
#include "platform/net/Reachability.h"

namespace chathometest {
namespace {

// The tests change the session service or the connection state and then compare the service with
// what the screen shows. Time moves only through advanceBy, so merging and waiting can be checked
// just before and just after their limits.
class SessionListTest : public ChatHomeTest {
protected:
    const chathometest::MemberRooms memberRooms;
    // The reachability object is shared by the tests, and some of them leave it at another
    // network. Setting WiFi here gives each test the same start.
    SessionListTest() { net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi); }
    // Releases the screen before the base destructor takes down what the screen works with.
    ~SessionListTest() override { screen.reset(); }

    // Opens the list as the window's root and lets its queued work run. Tests differ in whether
    // conversations arrive before or after this call, and both orders have to give the same rows.
    void show() {
        screen = KNBaseViewController::make<KNSessionListViewController>();
        window->setRootViewController(screen);
        window->layoutIfNeeded();
        runUntilIdle();
    }
    // What the chat core announces at the first stanza after its login.
    void receivingEnded() {
        // Takes the receiving header away. Tests that need the empty picture, or rows that start
        // at the table's top, call this first.
        base::NotificationCenter::defaultCenter().post(
            kKVNetCenterReceiveMessageAfterLoginedNotification,
            base::Value(base::Dictionary{{"received", base::Value(std::string("1"))}}));
        runUntilIdle();
    }
    // Conversations t0 ... t<count-1>, the newest (the last) first.
    void receiveConversations(int count) {
        // Each message is one second newer than the one before, so row r holds conversation
        // count-1-r. With six, row 0 is 200000105 and row 2 is 200000103. The index is appended as
        // text, so the ids keep nine digits up to a count of ten.
        for (int i = 0; i < count; ++i) {
            receive(text("20000010" + std::to_string(i), 1000 + i));
        }
    }
    // Reads the row as the screen has it, not the session in the service. The gap between the two
    // is what the merging test measures.
    uint32_t shownUnread(size_t row) { return screen->sessionDataSource()->itemAtIndex(row)->unreadMessageCount(); }
    void setUnread(size_t row, int32_t count) {
        // The index is into the service's own list, so the same row number fits the screen only
        // while both hold the same order. The change goes through updateSession so that the
        // service can announce it.
        sessions().updateSession(sessions().sessions()[row], [count](KSChatSession& s) { s.unreadCount = count; });
        runUntilIdle();
    }

    std::shared_ptr<KNSessionListViewController> screen;
};

// Covers both ways in which a waiting update reaches its row: the 0.4 s run out, or an update of a
// different row arrives first.
TEST_F(SessionListTest, RowsFollowTheServiceAndABurstOfUpdatesOfOneRowIsAppliedOnce) {
    show();
    receiveConversations(6);
    ASSERT_EQ(screen->sessionCount(), 6);
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 6);
    EXPECT_EQ(screen->sessionDataSource()->itemAtIndex(0)->session()->targetUserId, "200000105");

    // Taken before the first change, so the later comparison proves that the row stayed as it was
    // and not merely that it differs from 9.
    const uint32_t before = shownUnread(2);
    setUnread(2, 7);
    advanceBy(0.1);
    setUnread(2, 8);
    advanceBy(0.1);
    setUnread(2, 9);
    EXPECT_EQ(shownUnread(2), before) << "merged until 0.4 s after the first update";
    // The updates came at 0, 0.1 and 0.2 s, so this ends at 0.41 s. If each update started the
    // wait anew, the refresh would be due at 0.6 s and the next check would fail.
    advanceBy(0.21);
    EXPECT_EQ(shownUnread(2), 9u) << "the row shows the last state";

    setUnread(2, 3);
    advanceBy(0.1);
    // Row 2's value 3 has waited only 0.1 s here. The update of row 5 pushes it through and then
    // starts a wait of its own, which the 0.4 s below run out.
    setUnread(5, 4);
    EXPECT_EQ(shownUnread(2), 3u) << "another row's update applies the pending one at once";
    advanceBy(0.4);
    EXPECT_EQ(shownUnread(5), 4u);
}

TEST_F(SessionListTest, DeletingTheLastRowShowsTheEmptyPictureUnlessTheHeaderShows) {
    show();
    // While the receiving header shows, the empty picture is held back, so the header has to go
    // before the deletion can uncover the picture.
    receivingEnded();
    receiveConversations(1);
    ASSERT_EQ(screen->sessionCount(), 1);
    // The picture may not have been made yet or may exist outside the view tree. Both count as not
    // showing, so the pointer is checked before its superview.
    EXPECT_FALSE(screen->emptyImageView() && screen->emptyImageView()->superview());

    sessions().deleteSessionWithTargetUserId("200000100");
    runUntilIdle();
    // Longer than the 0.4 s merge, so timed work that follows the deletion is done before the rows
    // are counted.
    advanceBy(0.5);
    EXPECT_EQ(screen->sessionCount(), 0);
    EXPECT_TRUE(screen->sessionDataSource()->empty());
    ASSERT_TRUE(screen->emptyImageView());
    EXPECT_TRUE(screen->emptyImageView()->superview());
    writePicture(*window, "session_list_empty");

    // Without network the failed header shows and no empty picture.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    // Calls the screen's handler directly after the status was changed; the handler takes the
    // state from the shared reachability object.
    screen->networkchanged();
    EXPECT_EQ(screen->headView()->getState(), KVNetWorkTableHeaderView::kStateFailed);
    EXPECT_EQ(screen->headView()->statusLabel()->text(), KVNetWorkTableHeaderView::kFailedText);
    EXPECT_FALSE(screen->headView()->warningIcon()->isHidden());
    // Asks for the picture outright while the list is empty and the failed header is up. The
    // request has to be refused, for the header takes precedence.
    screen->showEmpty(true);
    EXPECT_FALSE(screen->emptyImageView() && screen->emptyImageView()->superview());
}

// Starts from a restarted dispatch center, so a stanza or login of an earlier test cannot have
// ended the receiving state already.
TEST_F(SessionListTest, HeaderShowsReceivingOnceUntilTheFirstStanzaArrives) {
    testsupport::restart<KNNewProtocolDispatchCenterStanza>();
    receiveConversations(2);
    show();
    // Reachable and the chat not connected: still receiving.
    EXPECT_EQ(screen->headView()->getState(), KVNetWorkTableHeaderView::kStateReceiving);
    // The header is the table's header view only while it has something to say. In the normal
    // state the table has none, so it takes no room above the rows.
    EXPECT_EQ(screen->tableView()->tableHeaderView(), screen->headView());
    EXPECT_TRUE(screen->headView()->activityView()->isAnimating());
    writePicture(*window, "session_list_receiving");

    // Goes through the dispatch center instead of posting the notification by hand, so the path
    // from the first stanza to the screen is covered too.
    KNNewProtocolDispatchCenterStanza::sharedInstance().didReceiveStanza();
    runUntilIdle();
    EXPECT_EQ(screen->headView()->getState(), KVNetWorkTableHeaderView::kStateNormal);
    EXPECT_EQ(screen->tableView()->tableHeaderView(), nullptr);

    // Shown once: coming back without a return to the foreground shows the normal state.
    screen->viewWillDisappear(false);
    screen->viewWillAppear(false);
    EXPECT_EQ(screen->headView()->getState(), KVNetWorkTableHeaderView::kStateNormal);
}

TEST_F(SessionListTest, HeaderLeavesWhenALoginIsFollowedByNothingFor5SecondsOnWiFiAnd10Otherwise) {
    // The reference is taken once and used after the restarts below, which holds only as long as a
    // restart keeps the singleton at its address.
    auto& center = KNNewProtocolDispatchCenterStanza::sharedInstance();
    // The connection is asked for when the wait runs out. With true the receiving state ends
    // there; the last part of the test shows the other answer.
    center.setConnectionProbe([] { return true; });
    struct Case {
        net::NetworkStatus network;
        double wait;
    };
    for (const Case& c :
         {Case{net::NetworkStatus::ReachableViaWiFi, 5.0}, Case{net::NetworkStatus::ReachableViaWWAN, 10.0}}) {
        SCOPED_TRACE(c.wait);
        testsupport::restart<KNNewProtocolDispatchCenterStanza>();
        // The network is set before the login, because the length of the wait depends on it.
        net::Reachability::sharedInstance().setStatus(c.network);
        center.didLogin();
        show();
        ASSERT_EQ(screen->headView()->getState(), KVNetWorkTableHeaderView::kStateReceiving);
        // Looks 0.1 s before the limit and 0.1 s after it: at 4.9 and 5.1 s on WiFi, at 9.9 and
        // 10.1 s on the other network. A wait of the wrong length fails one of the two checks.
        advanceBy(c.wait - 0.1);
        runUntilIdle();
        EXPECT_EQ(screen->headView()->getState(), KVNetWorkTableHeaderView::kStateReceiving);
        advanceBy(0.2);
        runUntilIdle();
        EXPECT_EQ(screen->headView()->getState(), KVNetWorkTableHeaderView::kStateNormal);
        EXPECT_EQ(screen->tableView()->tableHeaderView(), nullptr);
        // The center's own state has ended as well, so the header did not merely hide itself.
        EXPECT_FALSE(center.isReceiving());
    }

    // Without a connection when the wait runs out, the next login waits again.
    testsupport::restart<KNNewProtocolDispatchCenterStanza>();
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    bool up = false;
    // Captures the variable by reference, so setting it to true later changes the answer without a
    // new probe.
    center.setConnectionProbe([&up] { return up; });
    center.didLogin();
    show();
    // One second past the WiFi wait. The probe said no when the wait ran out, so the header stays.
    advanceBy(6);
    runUntilIdle();
    EXPECT_EQ(screen->headView()->getState(), KVNetWorkTableHeaderView::kStateReceiving);
    up = true;
    center.didLogin();
    runUntilIdle();
    // Counted from the second login. More than 11 s have passed since the first one, so it is the
    // new wait that ends here, this time with a connection.
    advanceBy(5.1);
    runUntilIdle();
    EXPECT_EQ(screen->headView()->getState(), KVNetWorkTableHeaderView::kStateNormal);
    // The probe refers to a local variable of this test while the center lives on, so it has to be
    // taken out before the test returns.
    center.setConnectionProbe(nullptr);
}

// The points rely on rows 61 high: row 0 covers y 0 to 61, row 1 to 122 and row 2 to 183. So y 90
// lies in row 1, 160 in row 2 and 250 below the three rows.
TEST_F(SessionListTest, ASwipeOfAtLeast35PointsLeftOnARowUncoversItsDeleteButton) {
    show();
    receivingEnded();
    receiveConversations(3);
    const auto& table = screen->tableView();
    // Cases are written in the table's coordinates and converted to the window's, which the input
    // takes.
    const auto at = [&](double x, double y) { return table->convertPointTo(gfx::Point(x, y), nullptr); };
    struct Case {
        const char* what;
        gfx::Point from, to;
        bool shows;
    };
    // The first case moves 200 - 166 = 34 points, one short of the limit. The third and fourth go
    // 100 points left and fail for where they run, not for their length. The case that succeeds
    // has to stay last, since the code after the loop uses the button it leaves.
    for (const Case& c : {Case{"34 points left", at(200, 90), at(166, 92), false},
                          Case{"to the right", at(100, 90), at(200, 90), false},
                          Case{"two rows away", at(250, 30), at(150, 160), false},
                          Case{"below the rows", at(250, 250), at(150, 250), false},
                          Case{"a row to the left", at(250, 90), at(150, 95), true}}) {
        // Removes a button that the case before may have left, so the check sees the result of
        // this drag alone.
        screen->dismisslDelete();
        input().drag(c.from, c.to);
        runUntilIdle();
        EXPECT_EQ(screen->deleteButton()->superview() != nullptr, c.shows) << c.what;
    }
    // Row 1, with no header: at 61 + 14.
    advanceBy(0.3);
    // The button stands in the middle of the row's height: 14 above, 33 for itself and 14 below
    // make 61.
    EXPECT_EQ(screen->deleteButton()->frame(), gfx::Rect(260, 75, 48, 33));
    writePicture(*window, "session_list_delete_button");

    input().tap(screen->deleteButton()->convertPointTo(screen->deleteButton()->bounds().center(), nullptr));
    runUntilIdle();
    // The deletion is carried out on the service's own queue. Draining it and then running the
    // main loop lets the service finish first and the screen follow.
    sessions().drain();
    runUntilIdle();
    ASSERT_EQ(sessions().sessions().size(), 2u);
    EXPECT_EQ(screen->sessionCount(), 2);
    // The rows run from newest to oldest, 200000102, 200000101, 200000100, so the swiped row 1 is
    // the middle conversation.
    EXPECT_EQ(sessions().getSessionByTargetUserId("200000101"), nullptr) << "the swiped row's conversation went";
    // The row's removal slides to its end.
    advanceBy(0.5);
}

// A dissolved group takes its own conversation away, and only that one: the member whose id is the group's id
// plus 2^32 keeps hers, and so does a group of another id.
TEST_F(SessionListTest, ADissolvedGroupRemovesItsConversationAndNoPersonsOfTheSameLowBits) {
    show();
    receivingEnded();
    receive(text("7001", 1000, "群里好", true));
    // 4294967296 + 7001 = 4294974297, the id looked up at the end. Cut to 32 bits it would equal
    // the group's id.
    receive(text(std::to_string((int64_t{1} << 32) + 7001), 1001));
    receive(text("7002", 1002, "另一个群", true));
    ASSERT_EQ(screen->sessionCount(), 3);

    auto dissolved = std::make_shared<KNGroupItem>();
    dissolved->groupId = 7001;
    // The group travels as the notification's object, and its groupId is what ties it to the
    // conversation stored under the text 7001.
    base::NotificationCenter::defaultCenter().post(std::string(KNGroupManager::kDismissGroupNotification), dissolved);
    runUntilIdle();
    // The removal is queued in the service, so the lookups below wait for it, and the screen's
    // count waits for the main loop after it.
    sessions().drain();
    runUntilIdle();
    EXPECT_EQ(sessions().getSessionByTargetUserId("7001"), nullptr);
    EXPECT_NE(sessions().getSessionByTargetUserId("4294974297"), nullptr) << "a person of the same low 32 bits";
    EXPECT_NE(sessions().getSessionByTargetUserId("7002"), nullptr);
    EXPECT_EQ(screen->sessionCount(), 2);
}

} // namespace
} // namespace chathometest
