// The find-people hub against the stand-in: the may-know row (shared friends, the "new" badge, the add button
// and what it sends), the may-know list paged by 20 with its header and load-more row, the finders, the search
// hand-off, the match it opens first, a may-know notice, and a signed-out member.

#include "KNClasses/Friends/FriendsRoutes.h"
#include "KNClasses/Friends/KNFindPeopleSearchViewController.h"
#include "KNClasses/Friends/KNFindPeopleViewController.h"
#include "KNClasses/Friends/KNMatchForFindFriendsController.h"
#include "KNClasses/Friends/KNRecommendFriendCell.h"
#include "KNClasses/Friends/KNRmdFriendsForFindController.h"
#include "KNClasses/Friends/KNRmdFriendsForInviteController.h"

#include "tests/KNClasses/Floors/Lists/ListsFixture.h"
#include "tests/support/ClientReset.h"

#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/Screens/KNContentControllerDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KNNAddFriendRequest.h"
#include "core/KCConfig.h"

#include "platform/base/Json.h"
#include "platform/device/AddressBook.h"
#include "platform/gfx/TextMeasure.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Drives the find-people screens as a user would and checks both what they show and what the test
// server receives. The JSON given here becomes a may-know person for the cell tests, which need no
// hub. The hub tests open the hub in a navigation, either with the skip key, so that it stays on
// top, or without it, so that the match covers it; the match then gives way to its results or to
// the invitations. Taps and searches go straight to the controllers' own methods, and requests are
// awaited before they are read. Access to the address book, the usage counts and the signed-in
// member are process-wide and are set up before the step that needs them.
std::shared_ptr<KNRecommendFriendsItem> mayKnow(std::string_view json) {
    return KNRecommendFriendsItem::initWithDictionary(base::Json::read(json).value_or(base::Value()));
}

using RecommendFriendCellTest = liststest::ListsTest;

TEST_F(RecommendFriendCellTest, SharedFriendsLineAndTheNewBadgeAfterTheWholeName) {
    struct Case {
        const char* json;
        const char* line;
        bool badge;
    };
    // The count may come as a number or as text, as the third case shows with "3". Zero shared
    // friends gives the general line, not "0个共同好友".
    const Case cases[] = {
        {R"({"user_id":1,"user_name":"王芳","shared_friends_count":0})", "你可能认识的人", false},
        {R"({"user_id":1,"user_name":"王芳","shared_friends_count":1,"is_new":1})", "1个共同好友", true},
        {R"({"user_id":1,"user_name":"王芳","shared_friends_count":"3"})", "3个共同好友", false},
    };
    // One cell serves all the cases on purpose: the second case adds the badge and the third must
    // remove it, which a fresh cell for each case would not show.
    auto cell = KNRecommendFriendCell::create("recommendFriendCell");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        cell->resetWithFriendItem(mayKnow(c.json));
        EXPECT_EQ(cell->desLabel()->text(), c.line);
        EXPECT_EQ(cell->popView()->superview() != nullptr, c.badge) << "a reused cell drops an old badge";
        EXPECT_EQ(cell->addBtn()->currentTitle(), "加为好友");
    }
    // A name longer than its label: the badge starts where the whole name would end.
    const std::string longName = "欧阳诸葛司马慕容长长长长的名字";
    cell->resetWithFriendItem(mayKnow(R"({"user_id":1,"is_new":1,"user_name":")" + longName + R"("})"));
    const double nameWidth = gfx::TextMeasure::width(longName, cell->nameLabel()->font());
    // Makes sure the name really is wider than its label; otherwise the next check would pass even
    // if the badge were placed after the visible part. The name starts at x 52, so the badge
    // belongs at 52 plus the full text width.
    ASSERT_GT(nameWidth, cell->nameLabel()->frame().width());
    EXPECT_DOUBLE_EQ(cell->popView()->frame().x(), 52 + nameWidth);
    EXPECT_EQ(cell->popView()->label()->text(), "new");
}

TEST_F(RecommendFriendCellTest, AddSendsOnceByIdOrPhoneAndNeverForNobody) {
    struct Case {
        const char* name;
        const char* json;
        std::string tag;
        std::optional<std::string> method; // nothing: no request
        std::string key;
        std::string value;
        std::string from;
    };
    // The person decides the request: a member id goes to friends/request, an id of 0 with a
    // number goes to contact/quasiFriendRequest, and an id of 0 with the number "0" goes nowhere,
    // since "0" counts as no number. The cell's tag and the person's type together form the
    // addfriendfrom text. The first id is past 32 bits: cut to 32, 4300000017 would be sent as
    // 5032721.
    const Case cases[] = {
        {"a member from the hub", R"({"user_id":4300000017,"user_name":"王超","type":"friend"})", "findpeaple",
         "friends/request", "uid", "4300000017", "3G_iphone_SEARCH_addFriend_friend"},
        {"a member elsewhere", R"({"user_id":200000300,"user_name":"王芳","type":"school"})", "", "friends/request",
         "uid", "200000300", "3G_iphone_NEWSFEED_addFriend_school"},
        {"a contact by number", R"({"user_id":0,"user_name":"路人","phone_number":"13900000000"})", "findpeaple",
         "contact/quasiFriendRequest", "phone_number", "13900000000", ""},
        {"nobody to ask", R"({"user_id":0,"user_name":"无名","phone_number":"0"})", "findpeaple", std::nullopt, "", "",
         ""},
    };
    KCMainUser::sharedInstance()->setSample(1); // usage records are kept
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, because lastRequest would otherwise find the request of the case
        // before, and the last case expects none at all.
        server.log().clear();
        auto cell = KNRecommendFriendCell::create("recommendFriendCell");
        cell->setTagDescription(c.tag);
        cell->resetWithFriendItem(mayKnow(c.json));
        cell->addBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        if (!c.method) {
            // With nobody to ask, the person is not marked as added and the cell waits for no
            // reply. Settling first gives a wrongly queued request the time to reach the server.
            EXPECT_FALSE(cell->isListening());
            EXPECT_FALSE(cell->item()->isAdded);
            settle();
            EXPECT_FALSE(server.lastRequest("friends/request") || server.lastRequest("contact/quasiFriendRequest"));
            continue;
        }
        EXPECT_TRUE(cell->item()->isAdded) << "marked as soon as the request is queued";
        ASSERT_TRUE(runUntil([&] { return server.lastRequest(*c.method).has_value(); }));
        const auto sent = server.lastRequest(*c.method);
        EXPECT_EQ(sent->params.value(c.key), c.value);
        if (!c.from.empty()) {
            EXPECT_EQ(sent->params.value("addfriendfrom"), c.from);
        }
        // The changed title and the disabled button are checked for members; the contact asked by
        // number is left out of this check.
        if (c.key == "uid") {
            EXPECT_EQ(cell->addBtn()->currentTitle(), "已发送");
            EXPECT_FALSE(cell->addBtn()->isEnabled());
        }
        // The usage record of the request goes up at once.
        settle();
        const auto usage = server.lastRequest("phoneclient/statisticLog");
        ASSERT_TRUE(usage);
        const base::Value records = base::Json::read(usage->params.value("data")).value_or(base::Value());
        EXPECT_EQ(records[0]["identifier"].asString(), "addFriend");
        EXPECT_EQ(records[0]["extra1"].asString(), "5");
        // A second tap on a person already asked sends nothing more.
        const size_t calls = server.log().forMethod(*c.method).size();
        // The action is called directly, past the button, which is disabled by now for a member.
        // What holds the second request back must therefore be the cell itself.
        cell->addFriendAction();
        settle();
        EXPECT_EQ(server.log().forMethod(*c.method).size(), calls);
    }
}

class FindPeopleTest : public liststest::ListsTest {
protected:
    // The hub and the other screens are made by name through the factory, so their classes have to
    // be registered before a test opens a route. The "findPeople" route maps to the hub's class
    // name.
    FindPeopleTest() {
        KNFindPeopleViewController::registerClass();
        KNMatchForFindFriendsController::registerClass();
        KNFindPeopleSearchViewController::registerClass();
        KNControllerFactory::registerControllerWithURL("findPeople",
                                                       std::string(KNFindPeopleViewController::kClassName));
        device::AddressBook::reset();
    }
    ~FindPeopleTest() override {
        // Lets the window give up the screens while the fixture is still whole.
        window->setRootViewController(nullptr);
        device::AddressBook::reset();
    }

    // Runs a match to its results: "搜索好友" when the declaration waits, then the upload; the results screen
    // that took its place, or nothing.
    std::shared_ptr<KNRmdFriendsForFindController> matchThrough(KNMatchForFindFriendsController& match) {
        // Settling lets the match decide whether to show its declaration. The view may exist
        // without being on the screen, so its superview is checked before the search is started.
        settle();
        if (match.declareView() && match.declareView()->superview()) {
            match.searchAction();
        }
        std::shared_ptr<KNRmdFriendsForFindController> found;
        EXPECT_TRUE(runUntil([&] {
            // The match needs time to pass as well as replies, so each poll also moves the clock
            // on by 0.1. If the results do not come, the pointer stays empty and the caller's own
            // check ends the test.
            advanceBy(0.1);
            return (found = std::dynamic_pointer_cast<KNRmdFriendsForFindController>(
                        navigation->topViewController())) != nullptr;
        }));
        settle();
        return found;
    }

    // The hub by its name, as the main menu opens it, at the bottom of a navigation.
    std::shared_ptr<KNFindPeopleViewController> open(const base::Value& params, bool waitForList = true) {
        auto hub = std::dynamic_pointer_cast<KNFindPeopleViewController>(KNRoute<KNNoParams>{"findPeople"}.make({}));
        EXPECT_NE(hub, nullptr);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // above and an empty pointer returned for the caller to check.
        if (!hub) {
            return nullptr;
        }
        // The parameters go in before the hub enters the navigation, because they decide whether
        // the match opens on top of it.
        hub->initWithParams(params);
        navigation = KNNavigationController::create(hub);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        // Tests that are signed out, or in which the match covers the hub, pass false, as they do
        // not start from a filled list.
        if (waitForList) {
            EXPECT_TRUE(runUntil([&] { return !hub->recommendModel()->people().empty(); }));
        }
        settle();
        window->layoutIfNeeded();
        return hub;
    }
    static base::Value skipMatch() {
        return base::Value(base::Dictionary{{std::string(KNFindPeopleViewController::kSkipMatchKey), base::Value(1)}});
    }
    int rows(KNFindPeopleViewController& hub, int section) {
        return hub.numberOfRowsInSection(*hub.tableView(), section);
    }

    std::shared_ptr<KNNavigationController> navigation;
};

TEST_F(FindPeopleTest, FindersAndTheMayKnowListPagedByTwenty) {
    const auto hub = open(skipMatch());
    ASSERT_NE(hub, nullptr);
    auto& table = *hub->tableView();
    EXPECT_EQ(hub->navigationController()->viewControllers().size(), 1u) << "the skip key opens no match";
    EXPECT_EQ(hub->title(), "找人");
    // The root container finds the screen it slides away, which hears it and lets the keyboard go.
    auto* slid = dynamic_cast<KNContentControllerDelegate*>(hub.get());
    ASSERT_NE(slid, nullptr);
    hub->searchBar()->becomeFirstResponder();
    slid->viewWillOutside();
    EXPECT_FALSE(hub->searchBar()->isFirstResponder());
    const auto* info = dynamic_cast<KNFindPeopleInfoCell*>(hub->cellsArray()[0].get());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->idLabel()->text(), "我的凯沃ID：200000001");
    EXPECT_EQ(hub->searchBar()->placeholder(), "可按凯沃ID、姓名、拼音搜索");

    const auto sent = lastParams("friends/recommend");
    EXPECT_EQ(sent.value("page"), "1");
    EXPECT_EQ(sent.value("page_size"), "20");
    EXPECT_EQ(sent.value("head_url_switch"), "31");
    const auto model = hub->recommendModel();
    // The paging checks below need more than one page: with 20 people or fewer there would be no
    // load-more row to tap.
    ASSERT_GT(model->total(), 20) << "the stand-in has more than a page";
    EXPECT_EQ(rows(*hub, 0), 5);
    EXPECT_EQ(rows(*hub, 1), 21) << "twenty people and the load-more row";
    EXPECT_EQ(hub->heightForHeaderInSection(table, 1), 23);
    EXPECT_EQ(hub->heightForHeaderInSection(table, 0), 0);
    ASSERT_NE(hub->viewForHeaderInSection(table, 1), nullptr);
    EXPECT_EQ(hub->headerView()->label()->text(), "可能认识的人");
    // The rows are requested first, as a table would do, so the cells are set up before their
    // flags are read.
    for (const int32_t row : {0, 1, 2, 3, 4}) {
        hub->cellForRowAtIndexPath(table, ui::IndexPath::forRow(row, 0));
    }
    EXPECT_TRUE(dynamic_cast<KNFindPeopleCell&>(*hub->cellsArray()[4]).suitMoreSection())
        << "the last finder draws no lines above the may-know header";
    EXPECT_FALSE(dynamic_cast<KNFindPeopleCell&>(*hub->cellsArray()[3]).suitMoreSection());
    EXPECT_EQ(hub->heightForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0)), 29);
    EXPECT_EQ(hub->heightForRowAtIndexPath(table, ui::IndexPath::forRow(1, 0)), 64);
    EXPECT_EQ(hub->heightForRowAtIndexPath(table, ui::IndexPath::forRow(0, 1)), 59);
    const auto first = std::dynamic_pointer_cast<KNRecommendFriendCell>(
        hub->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 1)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->tagDescription(), "findpeaple");
    writePicture(*window, "find_people_hub");

    // The load-more row asks for the next page until the whole list has none.
    for (int32_t page = 2; model->hasMore(); ++page) {
        const size_t listed = model->people().size();
        hub->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(static_cast<int32_t>(listed), 1));
        ASSERT_TRUE(runUntil([&] { return model->people().size() > listed; }));
        settle();
        EXPECT_EQ(lastParams("friends/recommend").value("page"), std::to_string(page));
    }
    EXPECT_EQ(rows(*hub, 1), model->total()) << "every person and no load-more row";

    // A may-know notice starts the list again from page 1; other kinds change nothing.
    const size_t asked = server.log().forMethod("friends/recommend").size();
    // The number of requests is taken beforehand, and one unchanged count after settling covers
    // all five kinds together.
    for (const int64_t kind : {1, 2, 3, 5, 11}) {
        base::NotificationCenter::defaultCenter().post(kKNMessageNotification, std::make_shared<int64_t>(kind));
    }
    settle();
    EXPECT_EQ(server.log().forMethod("friends/recommend").size(), asked);
    base::NotificationCenter::defaultCenter().post(kKNMessageNotification, std::make_shared<int64_t>(4));
    // The list held more than 20 people by now, so falling back to exactly 20 shows that page 1
    // replaced it and was not added to the end.
    ASSERT_TRUE(runUntil([&] { return model->people().size() == 20; }));
    EXPECT_EQ(lastParams("friends/recommend").value("page"), "1");
    EXPECT_EQ(rows(*hub, 1), 21) << "the first page replaced the list";
}

// Stands for the screens of other features that the hub opens: the route's name and parameters.
class OpenedScreen : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    void initWithParams(const base::Value& params) override { opened = params; }
    // Static because the factory makes the screen and the test has no pointer to it. The value
    // stays until another screen is opened with parameters.
    inline static base::Value opened;
};

TEST_F(FindPeopleTest, RowsOpenHomesAndTheSearchAndTheFindersTheirScreens) {
    KNControllerFactory::registerClass(KNControllerClass::of<OpenedScreen>("OpenedScreen"));
    // The four routes share one screen class, so the tests below tell them apart by the row tapped
    // and by the depth of the navigation, not by the class that opened.
    for (const char* name : {"userhome", "metrixCode", "MatchForUnReg", "KNMotionShakeViewController"}) {
        KNControllerFactory::registerControllerWithURL(name, "OpenedScreen");
    }
    const auto hub = open(skipMatch());
    ASSERT_NE(hub, nullptr);
    auto& table = *hub->tableView();
    // A reference into the model's list: it holds while the list is not loaded again, so no reload
    // may come before the check of "fid".
    const auto& person = hub->recommendModel()->people().front();
    hub->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(0, 1));
    settle();
    EXPECT_EQ(OpenedScreen::opened["fid"].asInt64(), person->userId);
    // Going back without animation puts the depth at 1 at once, so that a depth of 2 after the
    // next tap means exactly one new screen.
    navigation->popToRootViewControllerAnimated(false);

    hub->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(3, 0));
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the QR scanner";
    navigation->popToRootViewControllerAnimated(false);
    hub->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(4, 0));
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "face to face";
    navigation->popToRootViewControllerAnimated(false);

    hub->searchBar()->setText("王");
    hub->searchBarSearchButtonClicked(*hub->searchBar());
    settle();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    const auto search = std::dynamic_pointer_cast<KNFindPeopleSearchViewController>(navigation->topViewController());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->searchName(), "王");
    navigation->popToRootViewControllerAnimated(false);

    // Without address-book access the row opens nothing; with it, the match, counted once.
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Denied);
    hub->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(1, 0));
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);
    // The shared counts are emptied before this tap, so the 1 below comes from it alone. They are
    // emptied again at the end so that later tests start from nothing.
    KNActionLogManager::sharedInstance()->setActionLogDic({});
    hub->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(1, 0));
    settle();
    EXPECT_NE(std::dynamic_pointer_cast<KNMatchForFindFriendsController>(navigation->topViewController()), nullptr);
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic().find("10100").asInt64(), 1);
    KNActionLogManager::sharedInstance()->setActionLogDic({});
}

TEST_F(FindPeopleTest, OpenedWithoutTheSkipKeyTheMatchFollowsAndListsWhomTheBookFound) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "find_people_book";
    std::filesystem::create_directories(dir);
    device::AddressBook::setFile(dir / "people.json");
    // This person's number belongs to a member who is not yet a friend, so the match has exactly
    // one person to list.
    device::AddressBookPerson stranger;
    stranger.recordId = 1;
    stranger.firstName = "静";
    stranger.lastName = "陈";
    stranger.phones = {{"mobile", "13800000005"}};
    device::AddressBook::writePeople({stranger});
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);

    const auto hub = open(base::Value(), false);
    ASSERT_NE(hub, nullptr);
    const auto match = std::dynamic_pointer_cast<KNMatchForFindFriendsController>(navigation->topViewController());
    ASSERT_NE(match, nullptr) << "the match opens right after the hub";
    const auto found = matchThrough(*match);
    ASSERT_NE(found, nullptr) << "the results take the match's place";
    // Two screens, the hub and the results: the results replaced the match. Had they been pushed
    // on top, there would be three, and going back would lead to a finished match.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_TRUE(server.lastRequest("contact/getUpdatedList").has_value());
    ASSERT_EQ(found->findModel()->people().size(), 1u) << "陈静 is a member and no friend yet";
    EXPECT_EQ(found->findModel()->people()[0]->userName, "陈静");
    EXPECT_EQ(found->numberOfRowsInSection(*found->tableView(), 0), 1);
    window->layoutIfNeeded();
    found->view()->layoutIfNeeded();
    writePicture(*found->view(), "find_people_match");

    // Reusing the hub for a new address opens the match again at once.
    navigation->popToRootViewControllerAnimated(false);
    // The skip key does not hold the match back here, unlike on the first opening. There is no
    // settling before the check, so the match has to be on top when the call returns.
    hub->refreshWithParams(skipMatch());
    EXPECT_NE(std::dynamic_pointer_cast<KNMatchForFindFriendsController>(navigation->topViewController()), nullptr);
}

TEST_F(FindPeopleTest, AfterTheMatchTheContactsWithoutAccountsAreInvitedThroughTheSendQueue) {
    const auto dir = std::filesystem::path(testing::TempDir()) / "find_people_invite";
    std::filesystem::create_directories(dir);
    device::AddressBook::setFile(dir / "people.json");
    std::vector<device::AddressBookPerson> book;
    // Three contacts, one of them a member. The member belongs to the results screen, the two
    // others to the invitations, which is why 2 rows and a header that says 2 are expected further
    // down.
    const std::pair<const char*, const char*> people[] = {
        {"陈静", "13800000005"}, {"老周", "13911112222"}, {"小吴", "13933334444"}};
    for (int64_t i = 0; i < 3; ++i) {
        device::AddressBookPerson person;
        person.recordId = i + 1;
        person.lastName = people[i].first;
        person.phones = {{"mobile", people[i].second}};
        book.push_back(person);
    }
    device::AddressBook::writePeople(book);
    device::AddressBook::setAuthorizationStatus(device::AddressBookAuthorization::Authorized);

    const auto hub = open(base::Value(), false);
    ASSERT_NE(hub, nullptr);
    const auto match = std::dynamic_pointer_cast<KNMatchForFindFriendsController>(navigation->topViewController());
    ASSERT_NE(match, nullptr);
    const auto found = matchThrough(*match);
    ASSERT_NE(found, nullptr);
    // The right button of the results leads on to the invitations, which again replace the screen
    // instead of being pushed.
    found->navBar()->rightButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    settle();
    ASSERT_EQ(navigation->viewControllers().size(), 2u) << "the invitations take the match's place";
    const auto invite = std::dynamic_pointer_cast<KNRmdFriendsForInviteController>(navigation->topViewController());
    ASSERT_NE(invite, nullptr);
    ASSERT_TRUE(runUntil([&] { return !invite->inviteModel().contacts().empty(); }));
    settle();
    EXPECT_EQ(lastParams("contact/getFriends").value("friend_type_switch"), "2");
    auto& table = *invite->tableView();
    ASSERT_EQ(invite->numberOfRowsInSection(table, 0), 2) << "陈静 is a member; the two others are not";
    EXPECT_EQ(invite->headerView()->label()->text(), "2个通讯录好友还没加入凯沃网，赶快邀请他们吧！");
    window->layoutIfNeeded();
    writePicture(*invite->view(), "find_people_invite");

    // Two taps, two invitations, and the button stays.
    const auto row = std::dynamic_pointer_cast<KNRmdFriendsForInviteCell>(
        invite->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0)));
    ASSERT_NE(row, nullptr);
    // Unlike the may-know cell, which asks a person once, an invitation may be repeated: both taps
    // must reach the server, and the button keeps its title and stays enabled.
    row->addBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    row->addBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(runUntil([&] { return server.log().forMethod("contact/quasiFriendRequest").size() == 2; }));
    EXPECT_EQ(row->addBtn()->currentTitle(), "邀请");
    EXPECT_TRUE(row->addBtn()->isEnabled());
    EXPECT_EQ(lastParams("contact/quasiFriendRequest").value("phone_number"), *row->item()->phoneNumber);

    invite->navBar()->rightButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "确定 goes back to the hub";
}

TEST_F(FindPeopleTest, SignedOutTheHubAsksForNothingAndTheBarIsClosed) {
    // The member is dropped before the hub is made, since the hub takes its id line, its
    // placeholder and its decision to load from the member's state.
    testsupport::restart<KCMainUser>();
    const auto hub = open(skipMatch(), false);
    ASSERT_NE(hub, nullptr);
    EXPECT_FALSE(server.lastRequest("friends/recommend").has_value());
    EXPECT_EQ(hub->searchBar()->placeholder(), "登录后可按凯沃ID、姓名、拼音搜索");
    EXPECT_FALSE(hub->searchBar()->isUserInteractionEnabled());
    EXPECT_EQ(dynamic_cast<KNFindPeopleInfoCell&>(*hub->cellsArray()[0]).idLabel()->text(), "我的凯沃ID：未登录");
    // With nobody listed, the section has no load-more row and no header either, so it takes up no
    // space at all.
    EXPECT_EQ(rows(*hub, 1), 0);
    EXPECT_EQ(hub->heightForHeaderInSection(*hub->tableView(), 1), 0);
}

TEST_F(FindPeopleTest, AFailedListKeepsWhatItShowedAndABadReplyListsNobody) {
    const auto hub = open(skipMatch());
    ASSERT_NE(hub, nullptr);
    const size_t shown = hub->recommendModel()->people().size();
    server.failNext("friends/recommend", server::Fault::error(6, "网络不给力"));
    hub->recommendModel()->load(false);
    settle();
    // The length of the list stays the same on failure and cannot show that the reply has come, so
    // the wait is for the end of loading.
    ASSERT_TRUE(runUntil([&] { return !hub->recommendModel()->isLoadding(); }));
    EXPECT_EQ(hub->recommendModel()->people().size(), shown);

    // A total past 32 bits is no negative count.
    server.failNext("friends/recommend", server::Fault::body(R"({"total":3000000000,"friends":[]})"));
    hub->recommendModel()->load(false);
    ASSERT_TRUE(runUntil([&] { return hub->recommendModel()->people().empty(); }));
    EXPECT_EQ(hub->recommendModel()->total(), std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(hub->recommendModel()->hasMore());

    // Entries that are not dictionaries are passed over, and an id given as text is accepted, so
    // one person is left of three. A total that is no number promises no further page, and the
    // section is that one row without load-more.
    server.failNext("friends/recommend", server::Fault::body(R"({"total":"x","friends":[1,"a",{"user_id":"7"}]})"));
    hub->recommendModel()->load(false);
    ASSERT_TRUE(runUntil([&] { return hub->recommendModel()->people().size() == 1; }));
    EXPECT_FALSE(hub->recommendModel()->hasMore());
    EXPECT_EQ(rows(*hub, 1), 1);
}

} // namespace
