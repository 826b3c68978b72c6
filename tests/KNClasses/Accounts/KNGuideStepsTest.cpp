// The guide's friend-request and address-book steps: answers held by the guide manager, the grid emptied and
// the next step.

#include "KNClasses/Accounts/KNGuideSteps.h"

#include "KNClasses/Accounts/KNCompleteInfoController.h"
#include "KNClasses/Accounts/KNUserGuideCell.h"
#include "KNClasses/Accounts/KNUserGuideMgr.h"
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/FriendsShared/KNBaseMatchAddressBookController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "tests/KCCommon/ApiFixture.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"
#include "tests/support/ClientReset.h"
#include "tests/support/TempDir.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Json.h"
#include "platform/device/AddressBook.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <fstream>

namespace guidestepstest {

// Runs the guide's steps that come before the profile form: friend requests, address book,
// recommended friends and recommended pages. Each screen sits in a navigation stack; its action
// puts the chosen ids or phone numbers into the lists held by KNUserGuideMgr, and the next step's
// controller is pushed. This first fixture hands people to the screens directly, while the later
// ones load them from a local server, the last by way of a device address book. The manager is
// shared and also keeps a file, so the fixtures remove the file and reload the manager before a
// test.
class GuideStepsTest : public testsupport::ScreensTest {
protected:
    GuideStepsTest() {
        KCMainUser::sharedInstance()->setUserId(200000002);
        // Removing the file would not clear what the shared manager has in memory, so reload()
        // follows and finds nothing to read. A file that does not exist is no error for remove.
        std::filesystem::remove(KNUserGuideMgr::filePath());
        KNUserGuideMgr::sharedInstance().reload();
        KNActionLogManager::sharedInstance()->setActionLogDic({});
    }
    ~GuideStepsTest() override {
        // The screens leave the window before the guide's file is removed and the counts are
        // emptied.
        window->setRootViewController(nullptr);
        std::filesystem::remove(KNUserGuideMgr::filePath());
        KNActionLogManager::sharedInstance()->setActionLogDic({});
    }
    // Opens the step with three requests, in the order in which the held ids are expected later.
    // The stack is kept in the fixture so that a test can see what gets pushed.
    std::shared_ptr<KNFriendsRequestForGuideController> openRequests() {
        std::vector<base::Value> requests;
        for (const char* entry :
             {R"({"user_id":200000001,"user_name":"王小明"})", R"({"user_id":200000003,"user_name":"赵敏"})",
              R"({"user_id":200000004,"user_name":"张伟"})"}) {
            // An entry that fails to parse becomes a null value, so the list keeps its length.
            requests.push_back(base::Json::read(entry).value_or(base::Value()));
        }
        auto screen = KNFriendsRequestForGuideController::create(std::move(requests));
        stack = ui::NavigationController::create(screen);
        stack->setNavigationBarHidden(true, false);
        window->setRootViewController(stack);
        runUntilIdle();
        return screen;
    }
    std::shared_ptr<ui::NavigationController> stack;
};

TEST_F(GuideStepsTest, AnswersAreHeldAndTheGridEmptiesIntoTheNextStep) {
    const auto screen = openRequests();
    // Opening the screen is enough to record the step; nothing has been answered yet.
    EXPECT_EQ(KNUserGuideMgr::sharedInstance().state(), 2);
    writePicture(*window, "guide_friend_requests");

    screen->denyAction(); // every tile starts marked
    EXPECT_EQ(KNUserGuideMgr::sharedInstance().held().denyRequests,
              (std::vector<int64_t>{200000001, 200000003, 200000004}));
    EXPECT_TRUE(screen->friendItems().empty());
    EXPECT_TRUE(screen->bottomView()->isHidden());
    // The requests screen stays below the pushed one, which makes two controllers.
    ASSERT_EQ(stack->viewControllers().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<KNMatchForGuideController>(stack->topViewController()));
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic().find("10541"), base::Value(1));
}

TEST_F(GuideStepsTest, NothingMarkedRecordsNothing) {
    const auto screen = openRequests();
    for (const auto& cell : screen->contentView()->cells()) {
        cell->toggleMark(); // as a tap on each tile
    }
    EXPECT_FALSE(screen->agreeBtn()->isEnabled());
    // Called directly, past the disabled button: the action itself must hold nothing, keep the
    // three people and push no screen when no tile is marked.
    screen->agreeAction();
    EXPECT_TRUE(KNUserGuideMgr::sharedInstance().held().empty());
    EXPECT_EQ(screen->friendItems().size(), 3u);
    EXPECT_EQ(stack->viewControllers().size(), 1u);
}

TEST_F(GuideStepsTest, TheAddressBookStepIsRememberedAndSkipsToFoundPeopleOrPages) {
    auto screen = KNMatchForGuideController::create();
    stack = ui::NavigationController::create(screen);
    window->setRootViewController(stack);
    runUntilIdle();
    // Reloading replaces what is in memory with the file's content, so the state checked next can
    // only come from disk.
    KNUserGuideMgr::sharedInstance().reload();
    EXPECT_EQ(KNUserGuideMgr::sharedInstance().state(), 1) << "written to the guide's file";
    // No match result has been stored yet, so skipping leads straight to the pages.
    screen->navBarRightBtnAction();
    EXPECT_TRUE(std::dynamic_pointer_cast<KNRmdPagesForGuideController>(stack->topViewController()));

    // With one found person stored, the same button must lead to the recommended friends instead.
    KNUserGuideMgr::sharedInstance().setWhoUploadMeResult(
        base::Json::read(R"({"count":1,"friend_list":[{"user_id":200000003,"user_name":"张伟"}]})")
            .value_or(base::Value()));
    // Going back to the same controller shows that the choice is made at each press, from what the
    // manager holds then.
    stack->popToRootViewControllerAnimated(false);
    screen->navBarRightBtnAction();
    const auto friends = std::dynamic_pointer_cast<KNRmdFriendsForGuideController>(stack->topViewController());
    ASSERT_TRUE(friends);
    runUntilIdle();
    ASSERT_EQ(friends->friendItems().size(), 1u);
    EXPECT_EQ(friends->friendItems()[0].userName, "张伟");
}

// The recommended friends: phone numbers invite, ids add, and the special-focus mark adds ids to the focus list.
TEST_F(GuideStepsTest, RecommendedFriendsAreHeldByPhoneOrIdWithTheFocusMark) {
    // One run of the same three people: whether the focus mark is left on, and the three lists the
    // manager should hold afterwards. The text names the case in failure messages.
    struct Case {
        const char* what;
        bool focus;
        std::vector<int64_t> recommend;
        std::vector<std::string> quasi;
        std::vector<int64_t> focusFriends;
    };
    // The first person has only an id and is added by it. The second has an id and a phone number
    // and is invited by phone, so that id is missing from the recommended list. The third has
    // neither and ends up nowhere. With the mark set, the focus list takes both ids, including
    // that of the person invited by phone.
    const Case cases[] = {
        {"mark set", true, {200000001}, {"+8613800000000"}, {200000001, 200000003}},
        {"mark cleared", false, {200000001}, {"+8613800000000"}, {}},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh manager, or the lists held by the first would still be there in
        // the second.
        testsupport::restart<KNUserGuideMgr>();
        std::vector<base::Value> people;
        for (const char* entry : {R"({"user_id":200000001,"user_name":"王小明"})",
                                  R"({"user_id":200000003,"user_name":"张伟","phone_number":"+8613800000000"})",
                                  R"({"user_name":"无名"})"}) {
            people.push_back(base::Json::read(entry).value_or(base::Value()));
        }
        auto screen = KNRmdFriendsForGuideController::create(std::move(people));
        stack = ui::NavigationController::create(screen);
        stack->setNavigationBarHidden(true, false);
        window->setRootViewController(stack);
        runUntilIdle();
        ASSERT_TRUE(screen->recommendView()) << c.what;
        EXPECT_TRUE(screen->recommendView()->markCtl()->isMarked()) << c.what;
        // The mark starts out set, so a single focusAction() clears it, and the other case leaves
        // it alone.
        if (!c.focus) {
            screen->focusAction();
        }
        if (c.focus) {
            writePicture(*window, "guide_recommended_friends");
        }
        screen->addFriendAction();
        const auto& held = KNUserGuideMgr::sharedInstance().held();
        EXPECT_EQ(held.recommendFriends, c.recommend) << c.what;
        EXPECT_EQ(held.quasiFriends, c.quasi) << c.what;
        EXPECT_EQ(held.focusFriends, c.focusFriends) << c.what;
        EXPECT_EQ(KNUserGuideMgr::sharedInstance().state(), 2) << c.what;
        EXPECT_TRUE(std::dynamic_pointer_cast<KNRmdPagesForGuideController>(stack->topViewController())) << c.what;
        EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic().find("10453"), base::Value(1)) << c.what;
        // The count is expected to be exactly 1 in each case, so it is emptied before the next
        // round.
        KNActionLogManager::sharedInstance()->setActionLogDic({});
    }
}

// With a single person, one toggle leaves nobody marked, which turns the focus mark off and
// disables adding. Marking the tile again brings back only the add button; the focus mark stays
// off until it is set on purpose.
TEST_F(GuideStepsTest, UnmarkingEveryoneClearsTheFocusMarkAndDisablesAdding) {
    auto screen =
        KNRmdFriendsForGuideController::create({base::Json::read(R"({"user_id":200000001})").value_or(base::Value())});
    stack = ui::NavigationController::create(screen);
    window->setRootViewController(stack);
    runUntilIdle();
    screen->contentView()->cells()[0]->toggleMark();
    EXPECT_FALSE(screen->recommendView()->markCtl()->isMarked());
    EXPECT_FALSE(screen->recommendView()->addBtn()->isEnabled());
    screen->contentView()->cells()[0]->toggleMark();
    EXPECT_TRUE(screen->recommendView()->addBtn()->isEnabled());
    EXPECT_FALSE(screen->recommendView()->markCtl()->isMarked()) << "a returning mark does not set it again";
}

} // namespace guidestepstest

// The pages step loads the recommended pages from the stand-in, holds the follows and leaves for the profile.
namespace guidepagestest {

class GuidePagesTest : public apitest::ApiFixture {
protected:
    ~GuidePagesTest() override {
        // The window is made at the end of SetUp and may be null if SetUp stopped early.
        if (window) {
            window->setRootViewController(nullptr);
        }
    }
    void SetUp() override {
        // The base fixture is set up first; the guide's file, the manager and the counts are then
        // reset on top of it.
        ApiFixture::SetUp();
        std::filesystem::remove(KNUserGuideMgr::filePath());
        KNUserGuideMgr::sharedInstance().reload();
        KNActionLogManager::sharedInstance()->setActionLogDic({});
        window = ui::Window::create(gfx::Screen::bounds());
    }
    std::shared_ptr<ui::Window> window;
};

TEST_F(GuidePagesTest, PagesLoadAreFollowedAndTheStepLeavesForTheProfile) {
    auto screen = KNRmdPagesForGuideController::create();
    auto stack = ui::NavigationController::create(screen);
    window->setRootViewController(stack);
    // Layout brings the screen's view up and starts its load without running the loop.
    window->layoutIfNeeded();
    // Before the loop runs, so the answer cannot have arrived.
    EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusLoading);
    ASSERT_TRUE(runUntil([&] { return !screen->friendItems().empty(); }));
    settle();
    const auto asked = server.log().forMethod("page/recommend");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].params.value("page_size"), "50");
    EXPECT_EQ(asked[0].params.value("head_url_switch"), "31");
    EXPECT_EQ(screen->friendItems()[0].userId, 600100001);
    EXPECT_EQ(screen->friendItems()[0].userName, "凯沃新闻");
    EXPECT_FALSE(screen->contentView()->isHidden());
    ASSERT_TRUE(screen->pageBottomView());

    // The followed page is held by id, the profile form is pushed and the state moves on to 3.
    screen->focusAction();
    EXPECT_EQ(KNUserGuideMgr::sharedInstance().held().focusPages, std::vector<int64_t>{600100001});
    EXPECT_TRUE(std::dynamic_pointer_cast<KNCompleteInfoController>(stack->topViewController()));
    EXPECT_EQ(KNUserGuideMgr::sharedInstance().state(), 3);
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic().find("10456"), base::Value(1));
}

TEST_F(GuidePagesTest, AReloadReplacesTheRowsAndAFurtherPageAppendsItsOwn) {
    const auto model = std::make_shared<KNRmdPagesModel>();
    model->load(false);
    // Waits for the loading flag as well as the rows, so the second load does not start while the
    // first is still running.
    ASSERT_TRUE(runUntil([&] { return !model->resultAry().empty() && !model->isLoadding(); }));
    const size_t first = model->resultAry().size();
    model->load(false);
    // Replaced rows have the same count as before and would not show that a second answer came, so
    // the server's log is watched too.
    ASSERT_TRUE(runUntil([&] { return server.log().forMethod("page/recommend").size() == 2 && !model->isLoadding(); }));
    EXPECT_EQ(model->resultAry().size(), first) << "the first page again replaces the rows";

    // The reply is handed to the model directly, with no request. As the index is past the first
    // page, its one row is added to the existing ones, and the total is taken from the reply's
    // count, 60, not from the number of rows.
    model->setCurrentPageIdx(2);
    model->didFinishLoad(
        base::Json::read(R"({"count":60,"page_list":[{"id":600100009,"page_name":"二页"}]})").value_or(base::Value()));
    EXPECT_EQ(model->resultAry().size(), first + 1);
    EXPECT_EQ(model->total(), 60);
}

TEST_F(GuidePagesTest, AFailedLoadOffersRetryAndNoPagesShowTheEmptyText) {
    // Only the next call fails, so the retry below gets a normal answer.
    server.failNext("page/recommend", server::Fault::error(2, "服务器忙"));
    auto screen = KNRmdPagesForGuideController::create();
    auto stack = ui::NavigationController::create(screen);
    window->setRootViewController(stack);
    ASSERT_TRUE(runUntil([&] { return !BlockBackground::sharedInstance()->subviews().empty(); }));
    // The overlay still shows loading while the alert waits for an answer; it changes to none only
    // after the retry succeeds.
    EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusLoading);
    std::shared_ptr<ui::Button> retry;
    // Looks through the direct children of the alert added last. The cast gives null for labels
    // and other views, so the title is read only from buttons.
    for (const auto& part : BlockBackground::sharedInstance()->subviews().back()->subviews()) {
        if (auto button = std::dynamic_pointer_cast<ui::Button>(part); button && button->currentTitle() == "重试") {
            retry = button;
        }
    }
    ASSERT_TRUE(retry);
    retry->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(runUntil([&] { return !screen->friendItems().empty(); }));
    EXPECT_EQ(server.log().forMethod("page/recommend").size(), 2u);
    EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusNone);

    // A reply without pages.
    screen->model()->resultAry().clear();
    // Called by hand on the emptied model. The screen takes its rows from the model here, so the
    // pages loaded earlier must disappear as well.
    screen->modelDidFinishLoad(*screen->model());
    EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusEmpty);
    EXPECT_EQ(screen->overlayView()->emptyText(), KNRmdPagesForGuideController::kEmptyText);
    EXPECT_TRUE(screen->friendItems().empty());
}

// The address-book step against the stand-in: the people it finds are tiles of the guide, their heads read
// from the reply's "user_urls" (the only place the stand-in puts them).
class GuideMatchTest : public GuidePagesTest {
protected:
    // The address book is pointed at a file in the temporary directory before the person is
    // written, so the entry lands there. Access is already granted, so no permission question can
    // hold up the step.
    GuideMatchTest() {
        device::AddressBook::reset();
        device::AddressBook::setFile(dir.path() / "book.json");
        device::AddressBookPerson member;
        member.recordId = 1;
        member.lastName = "陈";
        member.firstName = "静";
        member.phones = {{"mobile", "13800000005"}};
        device::AddressBook::writePeople({member});
        device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    }
    // A destructor's body runs before its members are destroyed, so the address book lets go of
    // the file before the temporary directory goes.
    ~GuideMatchTest() override { device::AddressBook::reset(); }
    testsupport::TempDir dir;
};

TEST_F(GuideMatchTest, FoundPeopleAreGuideTilesWithTheirHeads) {
    // The folder is created first because opening an ofstream does not create missing directories.
    // The marker stays empty. With it in place the test taps nothing: the step moves on to the
    // found people by itself.
    std::filesystem::create_directories(KNBaseMatchAddressBookController::markerFile().parent_path());
    std::ofstream(KNBaseMatchAddressBookController::markerFile()).close();
    auto stack = ui::NavigationController::create(KNMatchForGuideController::create());
    window->setRootViewController(stack);
    window->makeKeyAndVisible();
    std::shared_ptr<KNRmdFriendsForGuideController> found;
    // The clock is moved inside the condition, so that timed steps advance along with the network
    // answers. The assignment keeps the controller that ended the wait.
    ASSERT_TRUE(runUntil([&] {
        advanceBy(0.1);
        return (found = std::dynamic_pointer_cast<KNRmdFriendsForGuideController>(stack->topViewController())) !=
               nullptr;
    }));
    settle();
    ASSERT_EQ(found->contentView()->cells().size(), 1u);
    const auto tile = std::dynamic_pointer_cast<KNUserGuideCell>(found->contentView()->cells()[0]);
    ASSERT_TRUE(tile) << "the guide's own tile";
    EXPECT_EQ(tile->nameLabel()->text(), "陈静");
    // Head and name share the same centre line at x 35: 10 plus half of 50, and 8 plus half of 54.
    // The head ends at y 61 and the name starts at 70.
    EXPECT_EQ(tile->headImgView()->frame(), gfx::Rect(10, 11, 50, 50));
    EXPECT_EQ(tile->nameLabel()->frame(), gfx::Rect(8, 70, 54, 18));
    EXPECT_EQ(tile->nameLabel()->font().pointSize(), 11);
    // The tile may show this picture until the head is loaded, so having an image is not enough;
    // it must be a different one.
    const auto placeholder = KCResManager::sharedInstance()->imageForKey("userguide_head");
    ASSERT_TRUE(placeholder);
    ASSERT_TRUE(runUntil([&] { return tile->headImgView()->image() && tile->headImgView()->image() != placeholder; }))
        << "the head arrived";
    // The head was fetched exactly once.
    EXPECT_EQ(server.imageHost().requestCount("/head/p/m3w150h150q85lt_default_head.jpg"), 1u);
    // Written for looking at; the test does not compare it with anything.
    ui::Snapshot::writePng(ui::Snapshot::view(*found->contentView()),
                           std::filesystem::current_path() / "guide_found.png");

    // The mark and its background take turns; the grid hears every tap.
    EXPECT_FALSE(tile->markView()->isHidden());
    EXPECT_TRUE(tile->markBgView()->isHidden());
    tile->toggleMark();
    EXPECT_TRUE(tile->markView()->isHidden());
    EXPECT_FALSE(tile->markBgView()->isHidden());
    // The only tile was marked at first, so one toggle brings the grid's count to 0, which shows
    // that the grid was told.
    EXPECT_EQ(found->contentView()->markedCount(), 0);
}

} // namespace guidepagestest
