// The lists of people an address book found: the recommendation model's paging rule, the recommendations that
// end a sync (rows, load-more row, header, empty and failed states, "完成"), and the visitor's list, whose every
// tap offers to log in or register.

#include "KNClasses/Floors/FriendsShared/KCContactRequest.h"
#include "KNClasses/Floors/FriendsShared/KNAddressBookManager.h"
#include "KNClasses/Friends/KNFriendsForFindModel.h"
#include "KNClasses/Friends/KNRecommendFriendsModel.h"
#include "KNClasses/Friends/KNRmdFriendsForSyncController.h"
#include "KNClasses/Friends/KNRmdFriendsForUnRegController.h"

#include "tests/KNClasses/Floors/Lists/ListsFixture.h"

#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "KCCommon/KCError.h"

#include "platform/device/AddressBook.h"
#include "platform/ui/Application.h"

#include <gtest/gtest.h>

namespace {

// A "contact/getFriends" reply: `count` and that many people of the list (ids from 800).
base::Value foundReply(int64_t count, int listed, int64_t firstId = 800) {
    // The total and the number of people listed are separate, so a reply can claim 45 and carry
    // only 19, as one page of a longer list does. Ids run upwards from firstId; callers that add
    // several replies to one model pass distant starts to keep the ids distinct.
    base::Array list;
    for (int i = 0; i < listed; ++i) {
        list.push_back(base::Value(base::Dictionary{{"user_id", base::Value(firstId + i)},
                                                    {"user_name", base::Value("成员" + std::to_string(i))}}));
    }
    return base::Value(base::Dictionary{{"count", base::Value(count)}, {"friend_list", base::Value(std::move(list))}});
}

// Gives each test an address book with one contact, kept in a file of the test's own directory,
// and shows screens in the window as its root navigation. Tests then either wait for the server's
// reply or hand replies straight to the model to reach states that the server's data does not
// offer.
class RecommendationScreensTest : public liststest::ListsTest {
protected:
    RecommendationScreensTest() {
        // The address book is shared by the whole process, so it is reset before it is pointed at
        // this test's file, and again in the destructor.
        device::AddressBook::reset();
        device::AddressBook::setFile(dir / "book.json");
        device::AddressBookPerson member;
        member.recordId = 1;
        member.lastName = "陈";
        member.firstName = "静";
        member.phones = {{"mobile", "13800000005"}};
        device::AddressBook::writePeople({member});
        // Access is granted up front, so that reading the book does not depend on an answer from
        // the user.
        device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    }
    ~RecommendationScreensTest() override {
        // The window lets go of the screens while the fixture still exists; the navigation member
        // and the base fixture are destroyed only after this body.
        window->setRootViewController(nullptr);
        device::AddressBook::reset();
    }

    // Puts the screen under a navigation of its own and lays out the window. A second call
    // replaces both the root and the navigation held here.
    template <class Screen> void show(const std::shared_ptr<Screen>& screen) {
        navigation = KNNavigationController::create(screen);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
    }
    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(RecommendationScreensTest, TheRecommendationModelAsksOnlyForThePageItLacks) {
    struct Case {
        const char* name;
        int held;
        int64_t total;
        std::optional<int> page; // the page asked for; nothing when no request goes out
    } cases[] = {
        {"40 of 45", 40, 45, 3},
        {"45 of 45", 45, 45, std::nullopt},
        {"before any reply", 0, 0, std::nullopt},
        {"19 of 45", 19, 45, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto model = KNRecommendFriendsModel::create();
        // The model is filled by hand with a total and the people held, so each case starts from
        // its state without a request.
        model->setTotal(static_cast<int32_t>(c.total));
        model->appendPeople(foundReply(c.total, c.held)["friend_list"]);
        // The log keeps the requests of the earlier cases, so the count is compared with the one
        // before the call and not with zero.
        const size_t before = server.log().forMethod("friends/recommend").size();
        model->load(true);
        if (!c.page) {
            // Checked at once and again after settling: the model must not start loading, and no
            // request may turn up later.
            EXPECT_FALSE(model->isLoadding());
            settle();
            EXPECT_EQ(server.log().forMethod("friends/recommend").size(), before);
            continue;
        }
        EXPECT_TRUE(model->isLoadding());
        // The page is already set while the request is out, before any reply.
        EXPECT_EQ(model->page(), *c.page);
        ASSERT_TRUE(runUntil([&] { return !model->isLoadding(); }));
        const auto params = lastParams("friends/recommend");
        EXPECT_EQ(params.value("page"), std::to_string(*c.page));
        EXPECT_EQ(params.value("page_size"), "20");
        EXPECT_EQ(params.value("photo_count"), "0");
        EXPECT_EQ(params.value("is_star"), "0");
    }
    // A refresh asks for page 1 and replaces what was held.
    const auto model = KNRecommendFriendsModel::create();
    model->load(false);
    EXPECT_EQ(model->page(), 1);
    ASSERT_TRUE(runUntil([&] { return !model->isLoadding(); }));
    const size_t first = model->people().size();
    // If the refresh appended instead of replacing, the second load would double the list.
    model->load(false);
    ASSERT_TRUE(runUntil([&] { return !model->isLoadding(); }));
    EXPECT_EQ(model->people().size(), first);
}

TEST_F(RecommendationScreensTest, TheSyncRecommendationsPageWithALoadMoreRowAndACountHeader) {
    // After an upload the stand-in finds 陈静, a member and no friend yet.
    const auto upload = std::make_shared<KCContactRequest>();
    bool uploaded = false;
    upload->setOnCompletion([&](const base::Value&) { uploaded = true; });
    // The book is read, turned into the request text and uploaded. A book that cannot be read
    // gives no value and is treated as an empty list.
    upload->getUpdateList(KNAddressBookManager::prepareRequestString(
        KNAddressBookManager::readInLocalAddressBook().value_or(std::vector<KNPersonCardObject>{})));
    ASSERT_TRUE(runUntil([&] { return uploaded; }));

    const auto screen = KNBaseViewController::make<KNRmdFriendsForSyncController>();
    show(screen);
    // Read before the loop runs, so the screen must have started loading simply by being shown.
    EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusLoading);
    ASSERT_TRUE(runUntil([&] { return !screen->findModel()->isLoadding(); }));
    settle();
    const auto params = lastParams("contact/getFriends");
    EXPECT_EQ(params.value("page"), "1");
    EXPECT_EQ(params.value("friend_type_switch"), "1");
    EXPECT_EQ(params.value("head_url_switch"), "31");
    // The one contact of the fixture, uploaded above, is the one person found.
    ASSERT_EQ(screen->findModel()->people().size(), 1u);
    EXPECT_EQ(screen->findModel()->people()[0]->userName, "陈静");
    auto& table = *screen->tableView();
    EXPECT_EQ(screen->numberOfRowsInSection(table, 0), 1);
    EXPECT_EQ(screen->heightForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0)), 59);
    ASSERT_TRUE(screen->headerView());
    EXPECT_EQ(screen->headerView()->label()->text(),
              "找到了1个还未在凯沃网中结识的朋友，赶快加为好友，让你们更加熟悉吧！");
    EXPECT_EQ(screen->title(), "好友推荐");
    // The screen ends a sync, so there is no way back to it; "完成" is the way out.
    EXPECT_FALSE(screen->navBar()->backButtonEnable());
    EXPECT_EQ(screen->navBar()->rightButton()->currentTitle(), "完成");
    window->layoutIfNeeded();
    writePicture(*screen->view(), "sync_recommendations");

    // 20 of 45: a load-more row after them, gone once all are held.
    auto& people = *screen->findModel();
    // The reply goes straight to the model. 1 person held and 19 more make 20, fewer than 45, so
    // there are 21 rows. The header must show the total of 45 and not the 20 held.
    people.didFinishLoad(foundReply(45, 19, 900));
    EXPECT_EQ(screen->numberOfRowsInSection(table, 0), 21);
    EXPECT_EQ(screen->heightForRowAtIndexPath(table, ui::IndexPath::forRow(20, 0)), KNLoadMoreCell::heightLoadMoreCell());
    EXPECT_EQ(screen->headerView()->label()->text(),
              "找到了45个还未在凯沃网中结识的朋友，赶快加为好友，让你们更加熟悉吧！");
    // Ids 950 to 974 do not meet 900 to 918 from before. 20 + 25 reaches the total of 45, so every
    // row is a person.
    people.didFinishLoad(foundReply(45, 25, 950));
    EXPECT_EQ(screen->numberOfRowsInSection(table, 0), 45);

    // A later page that fails keeps the list.
    people.didFailLoadWithError(KCError::errorWithCode(40001, std::string_view("网络不给力")));
    EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusNone);
    EXPECT_EQ(screen->numberOfRowsInSection(table, 0), 45);
}

TEST_F(RecommendationScreensTest, TheSyncRecommendationsSayWhenNobodyOrNothingCame) {
    const auto screen = KNBaseViewController::make<KNRmdFriendsForSyncController>();
    show(screen);
    ASSERT_TRUE(runUntil([&] { return !screen->findModel()->isLoadding(); }));
    settle();
    // No upload yet: nobody found.
    EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusEmpty);
    EXPECT_EQ(screen->overlayView()->emptyText(), "很遗憾，暂时没有好友为您推荐");
    EXPECT_FALSE(screen->headerView()) << "no header without a count";

    const auto failed = KNBaseViewController::make<KNRmdFriendsForSyncController>();
    // Set before the screen is shown, because showing it sends the request.
    server.failNext("contact/getFriends", server::Fault::error(40172, "通讯录中没有联系人"));
    show(failed);
    ASSERT_TRUE(runUntil([&] { return failed->overlayView()->status() == KNOverlayView::kStatusError; }));
    // The expected text is taken from KCError itself, so the check is that the screen shows the
    // error's title, whatever wording that has for this code.
    EXPECT_EQ(failed->overlayView()->errorText(),
              KCError::errorWithCode(40172, std::string_view("通讯录中没有联系人")).titleForError());
}

TEST_F(RecommendationScreensTest, TheVisitorsListOffersLoginOrRegistrationForEveryTap) {
    // A launched application is needed here: the registration goes onto the application's root
    // navigation, and "完成" changes that same stack.
    const auto app = KSAppDelegate::create();
    ASSERT_TRUE(ui::Application::sharedInstance().launch(app));
    settle();
    auto root = KNNavigationController::create(KNBaseViewController::make<KNBaseViewController>());
    app->setRootNavViewController(root);

    auto people = std::make_shared<KNFriendsForFindModel>();
    const base::Value reply = foundReply(2, 2);
    // Total and people are both set by hand. The header counts from the total, the rows come from
    // the people.
    people->setTotal(2);
    people->appendPeople(reply["friend_list"]);
    const auto screen = KNBaseViewController::make<KNRmdFriendsForUnRegController>();
    // The model has to be given before the push, so that the screen finds it when it builds its
    // rows and header.
    screen->initWithModel(people);
    root->pushViewController(screen, false);
    settle();
    EXPECT_FALSE(people->isLoadding()) << "the model arrives filled";
    auto& table = *screen->tableView();
    EXPECT_EQ(screen->numberOfRowsInSection(table, 0), 2);
    ASSERT_TRUE(screen->headerView());
    EXPECT_EQ(screen->headerView()->label()->text(), "凯沃网帮你找到2个朋友，赶快加入，和他们一起分享生活点滴吧！");
    writePicture(*screen->view(), "unreg_recommendations");

    // The row's button and the row itself open the same sheet, which a tap outside does not close.
    const auto row = std::dynamic_pointer_cast<KNFriendForFindCell>(
        screen->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row);
    // The tap on the button goes through the control's own event, so the wiring from the cell to
    // the screen is covered too.
    row->addBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(screen->logRegSheet());
    EXPECT_FALSE(screen->logRegSheet()->easyDismiss());
    ASSERT_EQ(screen->logRegSheet()->buttonCount(), 3u);
    // Kept so that the sheet of the second tap can be told from this one. The first is then
    // dismissed, and the rest of the test works on the second.
    const auto first = screen->logRegSheet();
    screen->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(1, 0));
    EXPECT_NE(screen->logRegSheet(), first);
    first->dismissWithAnimated(false);

    // "注册" counts its action and pushes the registration on the root navigation.
    KNControllerFactory::registerClass(
        KNControllerClass::of<KNBaseViewController>(std::string(KNRmdFriendsForUnRegController::kRegisterClass)));
    // The action log is shared by the process. Emptied here, it must hold exactly 1 after the tap;
    // it is emptied again below so that nothing is left for other tests.
    KNActionLogManager::sharedInstance()->setActionLogDic({});
    ASSERT_TRUE(screen->logRegSheet()->buttonAtIndex(1));
    EXPECT_EQ(screen->logRegSheet()->buttonAtIndex(1)->currentTitle(), "注册");
    screen->logRegSheet()->buttonAtIndex(1)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Time is moved on and pending work is run before the result of the tap is read.
    advanceBy(1);
    settle();
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic().find("10357").asInt64(), 1);
    // The stack is the root, the visitor's list and the registration.
    EXPECT_EQ(root->viewControllers().size(), 3u);
    KNActionLogManager::sharedInstance()->setActionLogDic({});

    // "完成" inside the client goes back; from the login guide it leaves only the main screen.
    root->popToViewController(screen, false);
    screen->completeAction();
    advanceBy(1);
    settle();
    EXPECT_EQ(root->topViewController(), root->viewControllers().front());
    // The same screen is pushed again, now marked as coming from the login guide.
    root->pushViewController(screen, false);
    screen->setIsFromLogin(true);
    screen->completeAction();
    advanceBy(1);
    settle();
    // Going back would also leave one screen, so the count is not enough: the type shows that the
    // main screen took the place of the plain root.
    ASSERT_EQ(root->viewControllers().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<KNMainViewController>(root->topViewController()));
}

// Nobody found: the empty text, no header.
TEST_F(RecommendationScreensTest, TheVisitorsEmptyListSaysSo) {
    const auto screen = KNBaseViewController::make<KNRmdFriendsForUnRegController>();
    // A new model holds nobody and has a total of 0.
    screen->initWithModel(std::make_shared<KNFriendsForFindModel>());
    show(screen);
    // Checked without running the loop: the state follows from the given model, and no reply is
    // waited for.
    EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusEmpty);
    EXPECT_EQ(screen->overlayView()->emptyText(), "很遗憾，暂时没有好友为您推荐");
    EXPECT_FALSE(screen->headerView());
    EXPECT_EQ(screen->numberOfRowsInSection(*screen->tableView(), 0), 0);
}

} // namespace
