// The message centre over the stores a fetch from the stand-in filled: its tabs and badges, opening a
// notice, answering a request, deleting by swipe and clearing a tab; and the notices screen.

#include "KNClasses/Notifications/KNMessageNotifyController.h"
#include "KNClasses/Notifications/KCMessageListRequest.h"
#include "KNClasses/Notifications/KNNTipsNotifyTableItemCell.h"
#include "KNClasses/Notifications/KNTipsViewController.h"

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "KLBaseLibs/KLRecordingAlertPresenter.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"
#include "server/StandInServer.h"
#include "tests/KCCommon/NetworkSettle.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/TextMeasure.h"
#include "platform/net/Reachability.h"
#include "platform/ui/PanGestureRecognizer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using Store = KCDataPersistenceAssistant;
using Centre = KNMessageNotifyController;

// The member these tests sign in as; the keys of the stored counters end in this id.
constexpr uint64_t kXiaoming = 200000001;

// What the centre's targets open as: a screen the factory knows under the route's name.
class OpenedScreen : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    // Keeps the parameters of the route, so that a test can check what the centre asked to open
    // without building the real screen.
    void initWithParams(const base::Value& params) override { this->params = params; }
    base::Value params;
};

class MessageCentreTest : public testsupport::ScreensTest {
protected:
    MessageCentreTest() {
        for (const char* key :
             {"kUnreadReplyMessageNumber", "kUnreadTipsNumber", "kUnreadFriendRequestNumber", "kBirReminderTag"}) {
            // The counters outlive a test in the user defaults, and the fetch in SetUp adds to
            // them; without this the badges would show sums from several tests.
            base::UserDefaults::standardUserDefaults().removeObjectForKey(key + std::to_string(kXiaoming));
        }
        KLAlertPresenter::install(shown);
        for (const char* name : {"KNNCommentListController", "userhome", "publishPageHome"}) {
            // Three routes the centre can open are pointed at the recording screen.
            KNControllerFactory::registerControllerWithURL(name, KNControllerClass::of<OpenedScreen>(name));
        }
        Centre::registerClass();
        tips = base::NotificationCenter::defaultCenter().addObserver(
            kMainCatalogTipNumNotification, [this](const base::Notification& notice) {
                // -1 stands for a notification without a usable number and, as the starting value,
                // for none received.
                catalogTip = notice.userInfo()["tipNum"].asInt64().value_or(-1);
            });
    }
    // The order matters. The screens go first so that they start no more requests, then the
    // running ones are cancelled and the server stopped. Only when the workers are idle is the
    // filing queue waited for, since an answer still being handled could add to it. The shared
    // presenter, the config and the host variables are put back last, so that a later test does
    // not aim at a closed port.
    ~MessageCentreTest() override {
        navigation.reset();
        NetvaneEngine::cancelAllRequest();
        server.stop();
        EXPECT_TRUE(NetvaneEngine::waitUntilWorkersIdleForTesting());
        KCMessageListRequest::filingQueue().sync([] {});
        KLAlertPresenter::install(nullptr);
        KCConfig::setGlobalConfig(nullptr);
        unsetenv("KELVOR_API_HOST");
        unsetenv("KELVOR_FAILOVER_HOST");
    }
    void SetUp() override {
        // The server has to be running before its ports can be asked for.
        ASSERT_TRUE(server.start());
        setenv("KELVOR_API_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Api))).c_str(), 1);
        setenv("KELVOR_FAILOVER_HOST", ("127.0.0.1:" + std::to_string(server.port(server::Endpoint::Failover))).c_str(),
               1);
        // Made after both host variables are set, so that a new config can pick up the addresses
        // of this server.
        KCConfig::setGlobalConfig(std::make_shared<KCConfig>());
        // The reachability object is shared by the process, and one of the tests sets it to
        // unreachable, so each test sets it again.
        net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
        const auto session = server.signIn(kXiaoming);
        auto user = KCMainUser::sharedInstance();
        // The session has to be in place before the fetch below, which is made as this member.
        user->setUserId(static_cast<int64_t>(kXiaoming));
        user->setSessionKey(session.sessionKey);
        user->setUserSecretKey(session.secretKey);
        // The member's notices as a fetch files them.
        bool fetched = false;
        // The same fetch the client makes. The callback only says that the request has ended;
        // settle() then waits until the answer is filed.
        auto request = KCMessageListRequest::create();
        request->setOnFinished([&] { fetched = true; });
        request->start();
        ASSERT_TRUE(runUntil([&] { return fetched; }));
        settle();
    }

    void settle() {
        // One round is not enough, as work leads to more work: an answer is filed on the queue,
        // the filing feeds the stores, and what runs on the main loop afterwards may send another
        // request.
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(netvanetest::settleNetwork());
            KCMessageListRequest::filingQueue().sync([] {});
            Store::drainBackgroundWorkForTesting();
            runUntilIdle();
        }
        // Moves the time on by half a second so that animations and short delays can end. The
        // layout comes last, because tap and swipe take their points from the frames.
        advanceBy(0.5);
        runUntilIdle();
        window->layoutIfNeeded();
    }

    // Without a type the parameters are null and the centre chooses its tab itself. The parameters
    // are given before the centre gets into the window, where appearing already marks the tab in
    // front as read.
    std::shared_ptr<Centre> open(std::optional<int> type = std::nullopt) {
        auto centre = KNBaseViewController::make<Centre>();
        centre->initWithParams(type ? base::Value(base::Dictionary{{std::string(Centre::kTypeKey), base::Value(*type)}})
                                    : base::Value());
        navigation = KNNavigationController::create(centre);
        window->setRootViewController(navigation);
        settle();
        return centre;
    }

    ui::TableViewCellPtr cellAt(Centre& centre, int section, int row) {
        return centre.tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, section));
    }
    std::shared_ptr<KNMessageNotifyTableItemCell> itemCell(Centre& centre, int section, int row) {
        // Gives null for a row of another kind, such as the row for more, so the callers assert
        // the result before using it.
        return std::dynamic_pointer_cast<KNMessageNotifyTableItemCell>(cellAt(centre, section, row));
    }
    void tap(const ui::View& view) {
        // Converted with no target view, the bounds give a point in the window, which is where the
        // touch is made.
        const gfx::Rect r = view.convertRectTo(view.bounds(), nullptr);
        input().tap({r.midX(), r.midY()});
        settle();
    }
    // The first move goes just past the distance at which the pan begins, and the width is then
    // added in two halves. A width of 60 is thus kHysteresis + 2 points, then 30, then 30.
    // Starting 40 points right of the middle leaves room for the way to the left.
    void swipeLeft(const ui::View& view, double width) {
        const gfx::Rect r = view.convertRectTo(view.bounds(), nullptr);
        const gfx::Point start{r.midX() + 40, r.midY()};
        const double began = ui::PanGestureRecognizer::kHysteresis + 2;
        input().down(start);
        input().move({start.x - began, start.y});
        input().move({start.x - began - width / 2, start.y});
        input().move({start.x - began - width, start.y});
        input().up();
        settle();
    }
    // Includes the requests of the fetch in SetUp and those sent by opening a screen, so exact
    // counts are only of use for methods that neither of them calls.
    size_t callsOf(std::string_view method) const {
        size_t count = 0;
        for (const auto& request : server.requests()) {
            count += request.method == method ? 1 : 0;
        }
        return count;
    }
    // Null while the top screen is not one of the recording ones, which is how a test sees that
    // nothing was opened.
    std::shared_ptr<OpenedScreen> opened() const {
        return std::dynamic_pointer_cast<OpenedScreen>(navigation->topViewController());
    }

    server::StandInServer server;
    std::shared_ptr<ui::NavigationController> navigation;
    // Takes the place of the real alerts and keeps the short messages shown, so that their text
    // can be checked.
    std::shared_ptr<KLRecordingAlertPresenter> shown = std::make_shared<KLRecordingAlertPresenter>();
    base::ObserverToken tips;
    int64_t catalogTip = -1;
};

TEST_F(MessageCentreTest, TheNoticesTabListsTheUnreadWithBadgesOnTheOtherTabs) {
    const auto centre = open();
    ASSERT_EQ(centre->notifyModel()->type(), Centre::kNotices);
    EXPECT_EQ(centre->navBar()->rightButton()->titleForState(ui::ControlStateNormal), "全部忽略");
    // The notices row, then five unread replies and the row for the read ones (hidden: none is read).
    EXPECT_EQ(centre->tableView()->numberOfRowsInSection(0), 1);
    // The row for the read notices is counted even while it is hidden: 5 + 1.
    EXPECT_EQ(centre->tableView()->numberOfRowsInSection(1), 6);
    const auto tipsRow = std::dynamic_pointer_cast<KNNTipsNotifyTableItemCell>(cellAt(*centre, 0, 0));
    ASSERT_TRUE(tipsRow);
    EXPECT_NE(tipsRow->detailLabel()->text().find("你有一份新的校园周报"), std::string::npos);
    // Its notice takes two lines here: the row grows so that the second stays inside it.
    const double tipsHeight = centre->heightForRowAtIndexPath(*centre->tableView(), ui::IndexPath::forRow(0, 0)).value();
    // The height is asked for through the centre, which has to work it out from the text. The
    // fixed row height would cut off the second line.
    EXPECT_GT(tipsHeight, KNNTipsNotifyTableItemCell::kRowHeight);
    EXPECT_LE(tipsRow->detailLabel()->frame().maxY(), tipsHeight);
    const auto first = itemCell(*centre, 1, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->itemData()->message, "李娜 评论了你分享的日志同感");
    EXPECT_TRUE(first->redDot());
    // The tab in front is read; requests and the birthday wait.
    const auto& badges = centre->messageTabBar()->badgeCells();
    // A badge with nothing to show is taken out of its parent view and not just emptied, so the
    // test looks at the superview. The first tab lost its badge because opening the centre read
    // it.
    EXPECT_FALSE(badges[0]->superview());
    ASSERT_TRUE(badges[1]->superview());
    EXPECT_EQ(badges[1]->label()->text(), "2");
    ASSERT_TRUE(badges[2]->superview());
    // The birthday badge shows a picture, where the friends badge shows a number.
    EXPECT_TRUE(badges[2]->picture());
    EXPECT_EQ(Store::getUnreadReplyMessageNumber(), 0);
    // Opening the tab also tells the main catalog the new number: with the replies read it is 2,
    // the same as on the friends badge.
    EXPECT_EQ(catalogTip, 2);
    writePicture(*window, "message_centre_notices");
}

TEST_F(MessageCentreTest, WithoutATabTheUnreadRequestsChooseTheFriendsTabWhenNoNoticeIsUnread) {
    // The counters are set directly, so the choice of tab rests on them alone. With one unread
    // notice and two requests the notices come first, though the requests are more.
    Store::setUnreadReplyMessageNumber(1, false);
    Store::setUnreadFriendRequestNumber(2, false);
    EXPECT_EQ(open()->notifyModel()->type(), Centre::kNotices);
    Store::setUnreadReplyMessageNumber(0, false);
    // Opening the first centre may have changed the counters, as a tab in front is read, so both
    // are set again before the second one opens.
    Store::setUnreadFriendRequestNumber(2, false);
    const auto centre = open();
    EXPECT_EQ(centre->notifyModel()->type(), Centre::kFriends);
    // The back-swipe starts anywhere on the list.
    EXPECT_EQ(std::static_pointer_cast<KNNavigationController>(navigation)->panGestureType(), 3);

    // A new skin re-applies the tab as a new appearance does: the pop-up bar is told to go and its notices dropped.
    std::vector<int64_t> clears;
    const auto token = base::NotificationCenter::defaultCenter().addObserver(
        kKNMessageCacheClearNotification, [&](const base::Notification& notice) {
            // A notification without a number is recorded as -1, so that it fails the comparison
            // below instead of going unnoticed.
            clears.push_back(notice.objectAs<const base::Value>()
                                 ? notice.objectAs<const base::Value>()->asInt64().value_or(-1)
                                 : -1);
        });
    centre->changeSkinAction(*KCResManager::sharedInstance());
    EXPECT_EQ(clears, (std::vector<int64_t>{6, 8}));
    // Applying the tab again must not drop requests: both are still listed.
    EXPECT_EQ(centre->tableView()->numberOfRowsInSection(0), 2);
}

TEST_F(MessageCentreTest, ReadNoticesWaitBehindTheirRowUntilItIsTapped) {
    base::Array replies = Store::getReplyMessageList().asArray();
    ASSERT_EQ(replies.size(), 5u);
    for (base::Value& reply : replies) {
        // Marked in the store before the centre is made, so it finds five notices and no unread
        // one among them.
        reply.set("processed", base::Value(true));
    }
    Store::saveReplyMessageList(base::Value(replies));
    const auto centre = open(Centre::kNotices);
    ASSERT_EQ(centre->tableView()->numberOfRowsInSection(1), 1);
    const auto more = std::dynamic_pointer_cast<KNLoadMoreCell>(cellAt(*centre, 1, 0));
    ASSERT_TRUE(more);
    EXPECT_EQ(more->label()->text(), Centre::kShowReadText);
    EXPECT_FALSE(more->isHidden());
    // With no unread notice listed above it, the row for the read ones is the first of its
    // section, so it is row 0 that is selected.
    centre->didSelectRowAtIndexPath(*centre->tableView(), ui::IndexPath::forRow(0, 1));
    settle();
    // The five notices and their row, which stays in the count but is hidden now that there is
    // nothing more to show.
    ASSERT_EQ(centre->tableView()->numberOfRowsInSection(1), 6);
    EXPECT_TRUE(cellAt(*centre, 1, 5)->isHidden()) << "every notice is listed";
    // The whole list stays after a visit to another tab.
    centre->messageTabBarSwitch(Centre::kBirthdays);
    centre->messageTabBarSwitch(Centre::kNotices);
    // Had the list folded up again on the way back, this would be 1.
    EXPECT_EQ(centre->tableView()->numberOfRowsInSection(1), 6);
}

TEST_F(MessageCentreTest, PageNoticesOpenTheirOwnersPageOnlyWithAnOwner) {
    const auto centre = open(Centre::kNotices);
    const auto top = navigation->topViewController();
    // Null stands for a record without the key, since the loop then does not set it; 0 is an owner
    // given as no one. Both must leave the top screen as it was.
    for (const base::Value& owner : {base::Value(), base::Value(int64_t{0})}) {
        // The record has a source id, and it must not be used in place of the missing owner.
        base::Dictionary record{{"type", base::Value(26)}, {"source_id", base::Value(int64_t{5})}};
        if (!owner.isNull()) {
            record.set("owner_id", owner);
        }
        centre->jumpPageForMessageType(26, base::Value(record));
        settle();
        EXPECT_EQ(navigation->topViewController(), top);
    }
    // No source id this time: the owner alone is enough, and it is handed to the page as "pageId".
    centre->jumpPageForMessageType(
        26, base::Value(base::Dictionary{{"type", base::Value(26)}, {"owner_id", base::Value(int64_t{600100001})}}));
    settle();
    ASSERT_TRUE(opened());
    EXPECT_EQ(opened()->params["pageId"].asInt64(), 600100001);
    EXPECT_EQ(opened()->params["isFromNotify"].asBool(), true) << "the page opens on its message board";
}

TEST_F(MessageCentreTest, OpeningANoticeReadsItAndOpensItsObject) {
    const auto centre = open(Centre::kNotices);
    // A copy of the last of the five replies, which is the one of type 16.
    const base::Value notice = centre->notifyModel()->data()[4];
    ASSERT_EQ(notice["type"], base::Value(16));
    tap(*itemCell(*centre, 1, 4));
    const auto read = server.lastRequest("news/readNewsBySourceId");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->params.value("type"), "16");
    EXPECT_EQ(read->params.value("source_id"), "3000000000101") << "the member's first status";
    const auto target = opened();
    ASSERT_TRUE(target);
    // The route gets both ids as text, though the stored record has its source id as a number. The
    // status belongs to the member, so "suid" is the member's own id.
    EXPECT_EQ(target->params["sid"], base::Value("3000000000101"));
    EXPECT_EQ(target->params["suid"], base::Value(std::to_string(kXiaoming)));
    // Reading is noted at the server and in the store. Without the local mark the notice would be
    // listed as unread when the centre opens next.
    for (const base::Value& stored : Store::getReplyMessageList().asArray()) {
        if (stored["source_id"] == base::Value(int64_t{3000000000101})) {
            EXPECT_TRUE(stored["processed"].asBool().value_or(false));
        }
    }
}

TEST_F(MessageCentreTest, RequestsAreAcceptedIntoTheFriendsAndSuggestionsPage) {
    const auto centre = open(Centre::kFriends);
    ASSERT_EQ(centre->notifyModel()->type(), Centre::kFriends);
    EXPECT_EQ(centre->navBar()->rightButton()->titleForState(ui::ControlStateNormal), "全部清空");
    EXPECT_EQ(centre->tableView()->numberOfRowsInSection(0), 2);
    // 25 suggestions and the row for more.
    ASSERT_EQ(centre->tableView()->numberOfSections(), 2);
    EXPECT_EQ(centre->tableView()->numberOfRowsInSection(1), 26);
    writePicture(*window, "message_centre_friends");
    // "加为好友" keeps a margin inside its button; the row's area still holds it.
    const auto suggestion = itemCell(*centre, 1, 0);
    // Both the cell and its button are checked before the reference below is taken from them.
    ASSERT_TRUE(suggestion && suggestion->actionButton());
    const auto& add = *suggestion->actionButton();
    ASSERT_EQ(add.titleForState(ui::ControlStateNormal), "加为好友");
    EXPECT_GE(add.frame().width(), gfx::TextMeasure::sizeOfLine("加为好友", add.titleLabel()->font()).width +
                                       2 * KNMessageNotifyTableItemCell::kTitleMargin);
    EXPECT_LE(add.frame().maxX(), 232);

    const auto row = itemCell(*centre, 0, 0);
    ASSERT_TRUE(row && row->actionButton());
    // Taken before the tap, because afterwards this row shows another request.
    const int64_t requester = row->itemData()->uid;
    tap(*row->actionButton());
    ASSERT_TRUE(runUntil([&] { return callsOf("news/removeNewsById") > 0; }));
    // Accepting changes the request list, the friend list and the order of the rows over several
    // steps, so the checks wait until they have all come through.
    settle();
    EXPECT_EQ(server.lastRequest("friends/accept")->params.value("user_id"), std::to_string(requester));
    // An accepted request stays in the list with "click" set to 2. That is what the row later
    // shows as its state, and what marks it for removal when the screen goes.
    bool accepted = false;
    for (const base::Value& request : Store::getFriendRequestList().asArray()) {
        accepted |= request["user_id"].asInt64() == requester && request["click"].asInt64() == 2;
    }
    EXPECT_TRUE(accepted);
    // The requester must be in the stored friend list as well, not only marked in the requests.
    bool befriended = false;
    for (const base::Value& one : Store::getFriendList().asArray()) {
        befriended |= one["user_id"].asInt64() == requester;
    }
    EXPECT_TRUE(befriended);
    // Answered requests go below the untouched ones.
    const auto answered = itemCell(*centre, 0, 1);
    // The accepted request was at row 0 and the other one untouched, so the two have changed
    // places.
    ASSERT_EQ(answered->itemData()->uid, requester);
    ASSERT_TRUE(answered->stateButton());
    EXPECT_EQ(answered->stateButton()->titleForState(ui::ControlStateNormal), "已接受");

    // The next page of suggestions.
    centre->didSelectRowAtIndexPath(*centre->tableView(), ui::IndexPath::forRow(25, 1));
    settle();
    EXPECT_EQ(server.lastRequest("news/getMayKnows")->params.value("page"), "2");
    // Row 25 follows the suggestions 0 to 24. Selecting it asks for page 2, whose five suggestions
    // are added to the first 25 and do not replace them.
    EXPECT_EQ(centre->notifyModel()->recommendFriends().size(), 30u);

    // Handled requests leave the store with the screen.
    navigation.reset();
    // The centre is held by the navigation, by the window and by the local pointer. It can only be
    // destroyed, and do its clearing up, when these have let go.
    window->setRootViewController(nullptr);
    std::weak_ptr<Centre> gone = centre;
    const_cast<std::shared_ptr<Centre>&>(centre).reset();
    runUntilIdle();
    // The store is checked only if the centre is really gone, which the weak pointer tells.
    if (gone.expired()) {
        // Of the two requests the accepted one is removed; the unanswered one has to stay for the
        // next visit.
        EXPECT_EQ(Store::getFriendRequestList().size(), 1u);
    }
}

TEST_F(MessageCentreTest, ASwipedNoticeIsDeletedHereAndAtTheServer) {
    const auto centre = open(Centre::kNotices);
    const auto row = itemCell(*centre, 1, 0);
    ASSERT_TRUE(row);
    // Too short a swipe closes again by itself: 34 points are not enough to open the button, 60
    // are.
    swipeLeft(*row, 34);
    EXPECT_FALSE(row->isShowingDelete());
    swipeLeft(*row, 60);
    ASSERT_TRUE(row->isShowingDelete());
    // The centre knows of the open button too, and not only the row.
    EXPECT_TRUE(centre->isDeleting());
    writePicture(*window, "message_centre_swiped");
    tap(*row->deleteButton());
    ASSERT_TRUE(runUntil([&] { return callsOf("news/removeNewsBySourceId") > 0; }));
    settle();
    // Deleting an unread notice also reads it at the server, by its source.
    EXPECT_EQ(server.lastRequest("news/readNewsBySourceId")->params.value("source_id"), "5000000000101")
        << "the member's shared blog";
    // The store and the list on the screen must lose the same notice: 5 - 1 in both.
    EXPECT_EQ(Store::getReplyMessageList().size(), 4u);
    EXPECT_EQ(centre->notifyModel()->data().size(), 4u);
}

TEST_F(MessageCentreTest, AVerticalDragClosesTheOpenDeleteButtonsAndClearsTheRevealingFlags) {
    // Notes the value of the flag at each call, so that both the number and the order of the
    // changes can be checked.
    struct Watcher : KNMessageNotifyTableItemCellRevealingObserver {
        void cellRevealingDidChange(KNMessageNotifyTableItemCell& cell) override { seen.push_back(cell.isRevealing()); }
        std::vector<bool> seen;
    };
    const auto centre = open(Centre::kNotices);
    const auto row = itemCell(*centre, 1, 0);
    const auto other = itemCell(*centre, 1, 1);
    ASSERT_TRUE(row && other);
    const auto watcher = std::make_shared<Watcher>();
    row->addRevealingObserver(watcher);
    row->setRevealing(true);
    // Setting the same value again must not call the observer, or a second true would be in the
    // list below.
    row->setRevealing(true);
    swipeLeft(*row, 60);
    ASSERT_TRUE(row->isShowingDelete());

    const gfx::Rect r = other->convertRectTo(other->bounds(), nullptr);
    const gfx::Point start{r.midX(), r.midY()};
    input().down(start);
    // Almost straight up: one point sideways and more than the pan's starting distance vertically.
    // It begins on another row, so the open button has to be closed from outside its own row.
    input().move({start.x + 1, start.y - ui::PanGestureRecognizer::kHysteresis - 8});
    input().up();
    settle();
    EXPECT_FALSE(row->isShowingDelete());
    EXPECT_FALSE(row->isRevealing());
    // One call for the first setRevealing and one for the drag. The repeated set and the swipe,
    // which found the flag already true, add nothing.
    EXPECT_EQ(watcher->seen, (std::vector<bool>{true, false}));
}

TEST_F(MessageCentreTest, ClearingATabAnswersEveryRequestAtOnce) {
    const auto centre = open(Centre::kFriends);
    // Called directly, so the test covers the clearing itself and not the way to it from the
    // button.
    centre->onDeleteAllMessage();
    // The notices marked read on the way send removals of their own on other workers, which may reach the
    // server after the clearing: the clearing is the removal of them all.
    const auto clearing = [&] {
        // Told apart from the other removals by "is_all_clear", which is "1" only for the clearing
        // of a whole tab.
        std::vector<server::ReceivedRequest> found;
        for (const auto& request : server.requests()) {
            if (request.method == "news/removeNewsById" && request.params.value("is_all_clear") == "1") {
                found.push_back(request);
            }
        }
        return found;
    };
    ASSERT_TRUE(runUntil([&] { return !clearing().empty(); }));
    settle();
    // A single call denies both requests.
    EXPECT_EQ(callsOf("friends/denyAll"), 1u);
    const auto removed = clearing();
    ASSERT_EQ(removed.size(), 1u);
    // Both ids go in one removal, joined by a comma.
    EXPECT_EQ(removed.front().params.value("news_id"), "100012,100011");
    EXPECT_EQ(Store::getFriendRequestList().size(), 0u);
    ASSERT_FALSE(shown->headsUps().empty());
    EXPECT_EQ(shown->headsUps().back().text, "操作成功！");

    // Without a network nothing is sent.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::NotReachable);
    settle();
    // Counted after settling, so that a batch still on its way is not mistaken for one sent
    // without a network.
    const size_t batches = callsOf("batch/run");
    centre->messageTabBarSwitch(Centre::kNotices);
    centre->onDeleteAllMessage();
    settle();
    EXPECT_EQ(callsOf("batch/run"), batches);
    // Still the one call from the clearing above.
    EXPECT_EQ(callsOf("friends/denyAll"), 1u);
    // The expected text is taken from the error itself, so the test does not depend on its
    // wording.
    EXPECT_EQ(shown->headsUps().back().text, KCError::errorWithCode(40002, std::nullopt).titleForError());
}

TEST_F(MessageCentreTest, TheNoticesScreenReadsItsNoticesAndClearsThem) {
    const auto screen = KNTipsViewController::create();
    navigation = KNNavigationController::create(screen);
    window->setRootViewController(navigation);
    settle();
    // The same notices the centre shows behind a single row get a row each here.
    ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 5);
    writePicture(*window, "notices_screen");
    // Likes are read by their source as 635, the other notices by their ids.
    size_t likes = 0;
    for (const auto& request : server.requests()) {
        likes += request.method == "news/readNewsBySourceId" && request.params.value("type") == "635" ? 1 : 0;
    }
    // Two of the five notices are likes, which leaves three for the check below.
    EXPECT_EQ(likes, 2u);
    // A lower limit and not an exact number, because the fetch in SetUp uses the same method to
    // remove the group notices.
    EXPECT_GE(callsOf("news/removeNewsById"), 3u);
    // Opening the screen is enough to mark its notices as read in the store; no row was tapped.
    for (const base::Value& tip : Store::getTipsList().asArray()) {
        EXPECT_TRUE(tip["processed"].asBool().value_or(false)) << tip["type"].asInt64().value_or(0);
    }
    // The clearing goes out as a batch, so the wait is for "batch/run". The store is looked at
    // after settling, once the answer has been handled.
    screen->clearAllTips();
    ASSERT_TRUE(runUntil([&] { return callsOf("batch/run") > 0; }));
    settle();
    EXPECT_EQ(Store::getTipsList().size(), 0u);
    EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusEmpty);
    // With the list empty there is nothing left to clear, so the button is turned off.
    EXPECT_FALSE(screen->navBar()->rightButton()->isEnabled());
}

} // namespace
