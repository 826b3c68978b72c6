// People search screens against the stand-in: pages of ten with a load-more row, rows and their buttons (the
// member none, a friend chat, a stranger "加为好友" then "已发送" with the request queued), nothing found, a
// failed page, and the homes a row opens.

#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Friends/FriendsRoutes.h"
#include "KNClasses/Friends/KNFindPeopleSearchViewController.h"
#include "KNClasses/Friends/KNFriendsOnlineSearchViewController.h"
#include "KNClasses/Friends/KNFriendsOnlineTableViewCell.h"

#include "KCCommon/KNNAddFriendRequest.h"
#include "tests/KCCommon/ApiFixture.h"
#include "tests/KNClasses/Floors/Shell/Screens/ScreensFixture.h"
#include "tests/support/ClientReset.h"

#include "core/KCConfig.h"

#include "platform/base/Json.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/Snapshot.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

// Builds a row the way a server entry would, from its JSON text. Text that can't be parsed becomes
// a default Value instead of stopping the test, so a typo in an entry shows up as a row with
// missing fields.
std::shared_ptr<KNFriendsTableItem> onlineRowOf(std::string_view json) {
    return KNFriendsTableItem::itemWithFriendItem(
        KCFriendItem::itemWithDicInfo(base::Json::read(json).value_or(base::Value())));
}

using OnlineRowTest = testsupport::ScreensTest;

TEST_F(OnlineRowTest, TheButtonFollowsWhoThePersonIs) {
    // The cell compares a row's id with the signed-in member's, so the id is set before the cells
    // are made. The first case uses the same 200000001 and must therefore get no button.
    KCMainUser::sharedInstance()->setUserId(200000001);
    struct Case {
        const char* name;
        const char* entry;
        // Empty also means that the title isn't compared: the friend's case has a button but
        // leaves its title open.
        std::optional<std::string> title; // nothing: no add button
        bool button;
        bool enabled;
    };
    const Case cases[] = {
        {"the member", R"({"user_id":200000001,"user_name":"王小明"})", std::nullopt, false, false},
        {"a friend", R"({"user_id":200000002,"user_name":"李娜","is_friend":1})", std::nullopt, true, true},
        {"a stranger", R"({"user_id":200000300,"user_name":"王芳"})", "加为好友", true, true},
        {"asked before", R"({"user_id":4294967397,"user_name":"赵敏","already_add":1})", "已发送", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = KNFriendsOnlineTableViewCell::create("onlinefriendsCell");
        cell->setObject(onlineRowOf(c.entry));
        // This has to be an ASSERT, because the lines below use the button through its pointer.
        ASSERT_EQ(cell->addFriendButton() != nullptr, c.button);
        if (c.button) {
            EXPECT_EQ(cell->addFriendButton()->isEnabled(), c.enabled);
            if (c.title) {
                EXPECT_EQ(cell->addFriendButton()->currentTitle(), c.title);
            }
        }
    }
}

TEST_F(OnlineRowTest, LinesAndHeightsFollowTheNetworkAndSharedFriends) {
    struct Case {
        const char* entry;
        std::string shared;
        std::string network;
        double height;
        bool centred;
    };
    // Each detail line is either there or empty. With none or one of them the row is 59 high, and
    // with both it grows by 18 to 77. The name is centred only when both are empty, as in the
    // first case.
    const Case cases[] = {
        {R"({"user_id":1,"user_name":""})", "", "", 59, true},
        {R"({"user_id":1,"user_name":"王磊","network":"清华大学"})", "", "清华大学", 59, false},
        {R"({"user_id":1,"user_name":"王磊","network":"清华大学","shared_friends_count":3})", "共同好友数：3",
         "清华大学", 77, false},
        {R"({"user_id":1,"user_name":"王磊","shared_friends_count":2})", "共同好友数：2", "", 59, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const auto row = onlineRowOf(c.entry);
        auto cell = KNFriendsOnlineTableViewCell::create("onlinefriendsCell");
        const double height = KNFriendsTableItemCellHeight(row->friendItem());
        EXPECT_EQ(height, c.height);
        // The frame is set to the computed height before the layout, since the name's position is
        // checked against that same height.
        cell->setFrame({0, 0, 320, height});
        cell->setObject(row);
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->shareFriendLabel()->text(), c.shared);
        EXPECT_EQ(cell->detailLabel()->text(), c.network);
        EXPECT_EQ(cell->nameLabel()->frame().y() == (height - 15) / 2, c.centred);
    }
    auto nameless = KNFriendsOnlineTableViewCell::create("onlinefriendsCell");
    // Here the name's key is absent altogether, while the first case above has the key with an
    // empty text.
    nameless->setObject(onlineRowOf(R"({"user_id":1})"));
    EXPECT_EQ(nameless->nameLabel()->text(), "未知用户");
}
} // namespace

namespace {

class KNFriendsOnlineSearchTest : public apitest::ApiFixture {
protected:
    // Opens the screen through its route and waits until its first page is answered, whether with
    // people, with nobody or with an error. It returns null if the route gives no such screen, so
    // callers check the result before they use it.
    std::shared_ptr<KNFriendsOnlineSearchViewController> search(const std::string& text) {
        auto screen =
            std::dynamic_pointer_cast<KNFriendsOnlineSearchViewController>(FriendsRoutes::kOnlineSearch.make({text}));
        // A helper that returns a value can't use ASSERT, so the failure is recorded here and the
        // null return follows by hand.
        EXPECT_NE(screen, nullptr) << "the route makes the screen";
        if (!screen) {
            return nullptr;
        }
        // Asking for the view is what loads it and starts the search. The loading state must be
        // there straight after, otherwise the wait below would end before any answer came.
        screen->view();
        EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusLoading);
        EXPECT_TRUE(runUntil([&] { return screen->overlayView()->status() != KNOverlayView::kStatusLoading; }));
        settle();
        return screen;
    }
    // Asks the screen's own data source, so the load-more row is counted along with the people.
    int rows(KNFriendsOnlineSearchViewController& screen) {
        return screen.numberOfRowsInSection(*screen.tableView(), 0);
    }
};

TEST_F(KNFriendsOnlineSearchTest, PagesOfTenEndWithTheTotal) {
    // The class is registered before search() runs, because the route has to find it when it makes
    // the screen.
    KNFriendsOnlineSearchViewController::registerClass();
    const auto screen = search("王");
    ASSERT_NE(screen, nullptr);
    const int total = screen->onlineModel()->total();
    ASSERT_GT(total, 10);
    EXPECT_EQ(rows(*screen), 11) << "ten people and the load-more row";
    EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusNone);
    // The view gets a size and a layout pass before it is drawn. The picture goes to the working
    // directory to be looked at; no check compares it.
    screen->view()->setFrame({0, 0, 320, 480});
    screen->view()->layoutIfNeeded();
    ui::Snapshot::writePng(ui::Snapshot::view(*screen->view()), std::filesystem::current_path() / "people_search.png");

    // Rows count from 0, so row 10 is the eleventh, the load-more row below the ten people of page
    // 1.
    screen->didSelectRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(10, 0));
    ASSERT_TRUE(runUntil([&] { return screen->onlineModel()->friendData().size() > 10; }));
    settle();
    EXPECT_EQ(server.lastRequest("friends/search")->params.value("page"), "2");
    EXPECT_EQ(rows(*screen), total) << "every person, no load-more row";

    // A request queued for a listed person marks the row sent before the server answers.
    const auto& people = screen->onlineModel()->friendData();
    // The last person comes from page 2, so the mark is also shown to reach rows that were added
    // by a later page.
    const int64_t stranger = people.back()->friendItem().uid;
    base::NotificationCenter::defaultCenter().post(kKNNSendFriendRequestNotification,
                                                   base::Value(base::Dictionary{{"uid", base::Value(stranger)}}));
    // The flag is read right after the post, with no wait in between, so the screen has to handle
    // the notification while it is being posted.
    EXPECT_TRUE(people.back()->friendItem().alreadyAdd);
}

TEST_F(KNFriendsOnlineSearchTest, NothingFoundAndAFailedFirstPageSaySo) {
    KNFriendsOnlineSearchViewController::registerClass();
    const auto none = search("没有这个人");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->overlayView()->status(), KNOverlayView::kStatusEmpty);
    EXPECT_EQ(rows(*none), 0);
    const size_t calls = server.requests().size();
    // The list has no rows, so this selects an index outside it. The screen has to ignore that
    // without reading a person or asking for a page.
    none->didSelectRowAtIndexPath(*none->tableView(), ui::IndexPath::forRow(0, 0));
    settle();
    EXPECT_EQ(server.requests().size(), calls) << "no load-more without a person row";

    // The fault has to be in place before search(), which sends its request as soon as the view
    // loads. The same name finds people in the other tests, so the error state comes from the
    // fault alone.
    server.failNext("friends/search", server::Fault::error(6, "网络不给力"));
    const auto failed = search("王");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->overlayView()->status(), KNOverlayView::kStatusError);
}

// Stands for the homes a row opens, which the homes register: the route's name and parameters.
class OnlineHomeScreen : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    void initWithParams(const base::Value& params) override { opened = params; }
    inline static base::Value opened;
};

TEST_F(KNFriendsOnlineSearchTest, TheAddButtonQueuesTheRequestAndRowsOpenTheRightHome) {
    KNFriendsOnlineSearchViewController::registerClass();
    KNControllerFactory::registerClass(KNControllerClass::of<OnlineHomeScreen>("OnlineHomeScreen"));
    // Both addresses lead to the same class, so the checks tell them apart by the parameter: "fid"
    // for a person's home and "pageId" for a public page's.
    KNControllerFactory::registerControllerWithURL("userhome", "OnlineHomeScreen");
    KNControllerFactory::registerControllerWithURL("publishPageHome", "OnlineHomeScreen");
    const auto screen = search("王超");
    ASSERT_NE(screen, nullptr);
    auto navigation = KNNavigationController::create(KNBaseViewController::make<KNNavigationViewController>());
    // The screen is put on a navigation stack before its row is tapped, so that the home it opens
    // has somewhere to go.
    navigation->pushViewController(screen, false);
    ASSERT_EQ(rows(*screen), 1);

    const auto cell = std::dynamic_pointer_cast<KNFriendsOnlineTableViewCell>(
        screen->cellForRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(0, 0)));
    ASSERT_NE(cell, nullptr);
    ASSERT_NE(cell->addFriendButton(), nullptr);
    cell->addFriendButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    // Title and enabled state are read before the loop runs again, so the button has to change
    // within the tap itself.
    EXPECT_EQ(cell->addFriendButton()->currentTitle(), "已发送") << "before the server answers";
    EXPECT_FALSE(cell->addFriendButton()->isEnabled());
    ASSERT_TRUE(runUntil([&] { return server.lastRequest("friends/request").has_value(); }));
    // 4300000017 is above 2^32 (4294967296). Cut to 32 bits it would be sent as 5032721, which is
    // another person's id.
    EXPECT_EQ(server.lastRequest("friends/request")->params.value("uid"), "4300000017") << "the id whole";
    EXPECT_EQ(server.lastRequest("friends/request")->params.value("addfriendfrom"), "3G_iphone_SEARCH_addFriend");

    screen->didSelectRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(0, 0));
    settle();
    EXPECT_EQ(OnlineHomeScreen::opened["fid"].asInt64(), int64_t{4300000017});
    // The static value outlives the screen that wrote it. It is cleared so that the next check
    // can't be met by what the person's home left behind.
    OnlineHomeScreen::opened = base::Value();
    KCFriendItem page;
    // Only the id is set on this item, so the choice between the two homes has to follow from the
    // id.
    page.uid = 600000123;
    screen->profileButtonAction(page);
    settle();
    EXPECT_EQ(OnlineHomeScreen::opened["pageId"].asInt64(), int64_t{600000123}) << "a public page's id opens its home";
}

TEST_F(KNFriendsOnlineSearchTest, TheFindPeopleBarSearchesAgainInPlace) {
    KNFindPeopleSearchViewController::registerClass();
    auto screen =
        std::dynamic_pointer_cast<KNFindPeopleSearchViewController>(FriendsRoutes::kFindPeopleSearch.make({"王"}));
    ASSERT_NE(screen, nullptr);
    screen->view();
    ASSERT_TRUE(runUntil([&] { return screen->overlayView()->status() != KNOverlayView::kStatusLoading; }));
    settle();
    const auto& bar = screen->searchBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->placeholder(), "可按凯沃ID、姓名、拼音搜索");
    // The route's text has already been searched for at this point, as the eleven rows show, yet
    // the bar stays empty and shows its placeholder.
    EXPECT_EQ(bar->text(), "") << "the opening text stays out of the bar";
    EXPECT_EQ(rows(*screen), 11);

    bar->setText("赵敏");
    // Setting the text alone starts no search, and neither does cancel: the eleven rows of the
    // first name stay and the typed text is kept for the search that follows.
    screen->searchBarCancelButtonClicked(*bar);
    EXPECT_EQ(rows(*screen), 11) << "cancel keeps the results";
    EXPECT_EQ(bar->text(), "赵敏");
    screen->searchBarSearchButtonClicked(*bar);
    // This is checked before the loop runs. Since the old rows are gone at once, the wait for
    // exactly one person below can only be met by the new answer.
    EXPECT_TRUE(screen->onlineModel()->friendData().empty()) << "a new search empties the rows at once";
    ASSERT_TRUE(runUntil([&] { return screen->onlineModel()->friendData().size() == 1; }));
    settle();
    EXPECT_EQ(rows(*screen), 1);
    EXPECT_EQ(server.lastRequest("friends/search")->params.value("name"), "赵敏");
    screen->view()->setFrame({0, 0, 320, 480});
    screen->view()->layoutIfNeeded();
    ui::Snapshot::writePng(ui::Snapshot::view(*screen->view()),
                           std::filesystem::current_path() / "find_people_search.png");

    // Every result shown: a scroll that stops at the bottom asks for nothing.
    const size_t calls = server.requests().size();
    // The count was taken just before, and the single result is the whole list, so this scroll end
    // has no next page to fetch.
    screen->scrollViewDidEndDecelerating(*screen->tableView());
    settle();
    EXPECT_EQ(server.requests().size(), calls);

    bar->setText("没有这个人");
    screen->searchBarSearchButtonClicked(*bar);
    ASSERT_TRUE(runUntil([&] { return screen->overlayView()->status() == KNOverlayView::kStatusEmpty; }));
}

TEST_F(KNFriendsOnlineSearchTest, SignedOutTheBarIsClosedAndTheAdvancedAddressIsEncoded) {
    // The ticket holds characters that have a meaning of their own in a query. Encoded, "t+k/=&x"
    // becomes "t%2Bk%2F%3D%26x"; left as it is, the "&" would end the sid value early.
    KCMainUser::sharedInstance()->setTicket("t+k/=&x");
    const std::string url = KNFindPeopleSearchViewController::advancedSearchURL();
    EXPECT_NE(url.find("/client/search?sid=t%2Bk%2F%3D%26x&client_info="), std::string::npos) << url;
    // The raw client info must not appear after its key. This works because that text contains
    // characters which encoding changes.
    EXPECT_EQ(url.find("client_info=" + KCConfig::globalConfig()->clientInfo()), std::string::npos)
        << "client_info is encoded too";
    EXPECT_TRUE(url.ends_with("&no_share=1")) << url;

    // Restarting the member drops the ticket set above and leaves nobody signed in. It comes after
    // the address checks, which need that ticket.
    testsupport::restart<KCMainUser>();
    KNFindPeopleSearchViewController::registerClass();
    auto screen =
        std::dynamic_pointer_cast<KNFindPeopleSearchViewController>(FriendsRoutes::kFindPeopleSearch.make({"王"}));
    ASSERT_NE(screen, nullptr);
    screen->view();
    // No answer is awaited here: the bar's text and its closed state depend on the sign-in and are
    // settled once the view is loaded.
    EXPECT_EQ(screen->searchBar()->placeholder(), "登录后可按凯沃ID、姓名、拼音搜索");
    EXPECT_FALSE(screen->searchBar()->isUserInteractionEnabled());
}

} // namespace
