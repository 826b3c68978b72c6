// The own friends list around its letter sections: the member's groups, the discussion groups saved to the
// contact list and the followed public accounts, each with its header and index title, shown with all
// friends only; the empty state counts groups and rooms but not accounts; a pull asks for everything again;
// the special-focus limit is kept before anything is sent. Another member's and the shared friends' lists.

#include "KNClasses/Floors/GroupsShared/KNGroupFriendListCell.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Friends/FriendsRoutes.h"
#include "KNClasses/Friends/KNFriendsViewController.h"
#include "KNClasses/Friends/KNHomepageFriendsTableItemCell.h"
#include "KNClasses/Friends/KNSharedFriendsViewController.h"

#include "tests/KNClasses/Floors/FriendsShared/FriendHeads.h"
#include "tests/KNClasses/Floors/Lists/ListsFixture.h"
#include "tests/platform/ui/ViewSearch.h"

#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "KLBaseLibs/KLBundle.h"
#include "KLBaseLibs/KLRecordingAlertPresenter.h"
#include "core/Pinyin.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Json.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class FakeGroups : public KCMyGroups {
public:
    void getMyGroupList(Completion completion, std::function<void()> failed) override {
        ++asked;
        if (fail) {
            failed();
        } else {
            completion(groups);
        }
    }
    std::vector<KCMyGroupInfo> groups;
    bool fail = false;
    int asked = 0;
};

class FakeRooms : public KSChatMucRooms {
public:
    std::vector<KSChatMucRoomInfo> loadContactListRooms() override { return rooms; }
    std::optional<KSChatMucRoomInfo> loadMucRoom(std::string_view roomId, bool) override {
        for (const auto& room : rooms) {
            if (room.roomId == roomId) {
                return room;
            }
        }
        return std::nullopt;
    }
    void queryRooms() override { ++queries; }
    std::vector<KSChatMucRoomInfo> rooms;
    int queries = 0;
};

base::Value person(int64_t uid, const char* name) {
    return base::Value(base::Dictionary{{"user_id", base::Value(uid)}, {"user_name", base::Value(name)}});
}

class FriendsListScreenTest : public liststest::ListsTest {
protected:
    FriendsListScreenTest() {
        testsupport::provideFriendHeads();
        KLBundle::setResourcePath(testsupport::sourcePath("resources"));
        Pinyin::sharedInstance().waitForMap();
        groups->groups = {{7001, "北大校友群", "", 12, "北京大学"}};
        rooms->rooms = {{"room-1", std::string("周末爬山"), 1}};
        KCMyGroups::install(groups);
        KSChatMucRooms::install(rooms);
    }
    ~FriendsListScreenTest() override {
        window->setRootViewController(nullptr);
        KCMyGroups::install(nullptr);
        KSChatMucRooms::install(nullptr);
    }

    std::shared_ptr<KNFriendsViewController> show(const base::Array& friends) {
        KCDataPersistenceAssistant::saveFriendList(base::Value(friends));
        auto screen = KNBaseViewController::make<KNFriendsViewController>();
        window->setRootViewController(screen);
        window->layoutIfNeeded();
        EXPECT_TRUE(runUntil([&] {
            base::DispatchQueue::global().drain();
            return screen->friendsModel().chatPersonsCount() == static_cast<int32_t>(friends.size()) &&
                   screen->allPublicAccounts() && !screen->allPublicAccounts()->empty();
        }));
        settle();
        window->layoutIfNeeded();
        return screen;
    }
    static std::vector<std::string> headerTitles(KNFriendsViewController& screen) {
        std::vector<std::string> titles;
        auto& table = *screen.tableView();
        for (int section = 0; section < screen.numberOfSectionsInTableView(table); ++section) {
            titles.push_back(screen.titleForHeaderInSection(table, section).value_or("-"));
        }
        return titles;
    }

    std::shared_ptr<FakeGroups> groups = std::make_shared<FakeGroups>();
    std::shared_ptr<FakeRooms> rooms = std::make_shared<FakeRooms>();
};

TEST_F(FriendsListScreenTest, GroupsRoomsLettersAndAccountsWithAllFriendsOnly) {
    const auto screen = show({person(1, "张三"), person(2, "李四")});
    auto& table = *screen->tableView();
    EXPECT_EQ(headerTitles(*screen), (std::vector<std::string>{"我的群", "讨论组", "L", "Z", "*"}));
    EXPECT_EQ(table.sectionIndexTitles(), (std::vector<std::string>{"$", "@", "L", "Z", "公"}));
    EXPECT_EQ(screen->heightForHeaderInSection(table, 0), KNFriendsViewController::kSimpleHeaderHeight);
    // The kinds' bar reaches the right edge, as the rows below it do.
    const auto groupsBar = screen->viewForHeaderInSection(table, 0);
    ASSERT_TRUE(groupsBar && !groupsBar->subviews().empty());
    EXPECT_EQ(groupsBar->subviews().front()->frame().maxX(), table.frame().width());
    EXPECT_EQ(table.numberOfRowsInSection(4), 2) << "the stand-in's two accounts";
    EXPECT_EQ(rooms->queries, 1) << "the first appearance asks the chat server for the rooms";
    writePicture(*window, "friends_list_sections");

    // The group row is the groups' own: its members against its capacity and a chat button.
    const auto groupRow = std::dynamic_pointer_cast<KNGroupFriendListCell>(
        screen->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(groupRow);
    EXPECT_EQ(groupRow->groupNameLabel()->text(), "北大校友群");
    EXPECT_EQ(groupRow->groupMemberCountLabel()->text(), "12/100");
    EXPECT_FALSE(groupRow->groupChatButton()->isHidden());

    // A row index past its list gives a row without content, not a crash.
    EXPECT_TRUE(screen->cellForRowAtIndexPath(table, ui::IndexPath::forRow(5, 0)));

    // The special focus and the on-line friends come without the extra sections; all friends bring them back.
    for (const int32_t type : {KNFriendsModel::kOnlineFriends, KNFriendsModel::kFocusFriends}) {
        screen->chooseFriendsType(type);
        EXPECT_FALSE(screen->isShouldDisplayGroups() || screen->isShouldDisplayRooms() ||
                     screen->isShouldDisplayPbAccounts())
            << type;
        EXPECT_EQ(screen->sectionKind(0).first, KNFriendsViewController::SectionKind::Friends);
    }
    screen->chooseFriendsType(KNFriendsModel::kAllFriends);
    ASSERT_TRUE(runUntil([&] {
        base::DispatchQueue::global().drain();
        return screen->friendsModel().chatPersonsCount() == 2;
    }));
    EXPECT_EQ(table.sectionIndexTitles().front(), "$");

    // A tap on the title counts before the menu opens; a skin change keeps every section and recolours the line.
    KNActionLogManager::sharedInstance()->setActionLogDic({});
    screen->navigationBar(*screen->navBar(), true);
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic().find("10260").asInt64(), 1);
    screen->navigationBar(*screen->navBar(), false);
    settle();
    const auto shownIndex = table.sectionIndexTitles();
    auto skin = KCResManager::sharedInstance();
    skin->changeSkinWithType(KCResManager::kSkinTypeNight);
    advanceBy(KCResManager::kSkinChangeDelay);
    settle();
    EXPECT_EQ(screen->searchBarLine()->backgroundColor(), skin->colorForKey("17aSearchBarBackgroundColor"));
    EXPECT_EQ(table.sectionIndexTitles(), shownIndex);
    skin->changeSkinWithType(KCResManager::kSkinTypeLight);
    advanceBy(KCResManager::kSkinChangeDelay);
    settle();
    EXPECT_EQ(screen->searchBarLine()->backgroundColor(), skin->colorForKey("17aSearchBarBackgroundColor"));

    // A pull asks again for friends, groups, rooms and accounts.
    const int asked = groups->asked;
    screen->rsReloadData();
    EXPECT_TRUE(screen->haveFriendRequest());
    EXPECT_EQ(groups->asked, asked + 1);
    EXPECT_EQ(rooms->queries, 2);
    ASSERT_TRUE(runUntil([&] { return server.lastRequest("friends/getFriends").has_value(); }));
    EXPECT_EQ(lastParams("friends/getFriends").value("page_size"), "10000");
}

TEST_F(FriendsListScreenTest, TheStandInsCrowdFillsTheLetterSectionsWithTheirSurnameBars) {
    server.setCrowdedFriends(true);
    const auto screen = show({person(1, "张三")});
    screen->rsReloadData();
    ASSERT_TRUE(runUntil([&] {
        base::DispatchQueue::global().drain();
        return !screen->haveFriendRequest() && screen->friendsModel().chatPersonsCount() > 30;
    }));
    settle();
    auto& table = *screen->tableView();
    table.reloadData();
    window->layoutIfNeeded();
    const auto index = table.sectionIndexTitles();
    for (const char* letter : {"$", "@", "A", "L", "Z", "#", "公"}) {
        EXPECT_NE(std::find(index.begin(), index.end(), letter), index.end()) << letter;
    }
    EXPECT_EQ(index[index.size() - 2], "#") << "names without pinyin last, before the accounts";
    // Z holds 张三 before 张四 and 章明 beside them, with the surnames 张, 章, 赵 ... in its bar.
    const auto& sections = screen->friendsModel().chatSectionPersons();
    const auto zed = std::find_if(sections.begin(), sections.end(),
                                  [](const auto& s) { return s.sectionInfo && s.sectionInfo->letter == "Z"; });
    ASSERT_NE(zed, sections.end());
    std::vector<std::string> names;
    for (const auto& entry : zed->personsInfo) {
        names.emplace_back(entry["user_name"].asString().value_or(""));
    }
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("张三"), at("张四"));
    EXPECT_LT(at("张四"), static_cast<long>(names.size()));
    EXPECT_GE(zed->sectionInfo->familyNames.size(), 3u);
    writePicture(*window, "friends_list_crowd");
    table.setContentOffset({0, 900});
    window->layoutIfNeeded();
    writePicture(*window, "friends_list_crowd_scrolled");
}

// A stranger's row, on another member's list or in its search, sends the request through the send queue and its
// usage record at once.
TEST_F(FriendsListScreenTest, AnotherMembersListAsksStrangersToBeFriendsThroughTheSendQueue) {
    KCMainUser::sharedInstance()->setSample(1); // usage records are kept
    const auto screen = KNBaseViewController::make<KNFriendsViewController>();
    screen->initWithUid(200000002, KNFriendsViewController::kFriends);
    window->setRootViewController(screen);
    window->layoutIfNeeded();
    ASSERT_TRUE(runUntil([&] { return !screen->friends().empty(); }));
    settle();
    const auto& search = screen->searchScreen();
    ASSERT_NE(search, nullptr);
    EXPECT_FALSE(search->isMyFriendList());

    struct Case {
        const char* where;
        FriendsTableItemCellDelegate* rows;
        int64_t uid;
    };
    const Case cases[] = {{"list", &screen->rows(), 200000009}, {"search", search.get(), 4294967398}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        KCFriendItem stranger;
        stranger.uid = c.uid;
        stranger.userName = "路人";
        const size_t asked = server.log().forMethod("friends/request").size();
        c.rows->addFriendButtonAction(stranger);
        ASSERT_TRUE(runUntil([&] { return server.log().forMethod("friends/request").size() == asked + 1; }));
        EXPECT_EQ(lastParams("friends/request").value("uid"), std::to_string(c.uid));
        ASSERT_TRUE(runUntil([&] {
            const auto usage = server.lastRequest("phoneclient/statisticLog");
            return usage &&
                   base::Json::read(usage->params.value("data")).value_or(base::Value())[0]["expand"].asString() ==
                       std::optional<std::string_view>(std::to_string(c.uid));
        })) << "the record goes up at once";
        const base::Value records =
            base::Json::read(server.lastRequest("phoneclient/statisticLog")->params.value("data"))
                .value_or(base::Value());
        EXPECT_EQ(records[0]["identifier"].asString(), "addFriend");
        EXPECT_EQ(records[0]["extra1"].asString(), "8");
    }

    // The search shows a found stranger of that list in the row that offers the request.
    base::Array people{base::Value(base::Dictionary{{"user_id", base::Value(int64_t(200000009))},
                                                    {"user_name", base::Value("路人甲")},
                                                    {"is_friend", base::Value(int64_t(0))}})};
    search->searchModel().setChatPersons(people);
    search->searchModel().search(std::string("路人"));
    auto& table = *screen->tableView();
    const auto row = search->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
    EXPECT_TRUE(std::dynamic_pointer_cast<KNHomepageFriendsTableItemCell>(row));
    EXPECT_EQ(row->reuseIdentifier(), "unFriendCell");
}

// A bad reply (empty, cut, not UTF-8, wrong types) never costs the stored list: with all friends chosen the
// stored list stands in again, with the on-line friends the error overlay says what went wrong.
TEST_F(FriendsListScreenTest, BadRepliesLeaveTheStoredListAndSaySo) {
    const auto screen = show({person(1, "张三"), person(2, "李四")});
    struct Case {
        server::Fault fault;
        int32_t type;
    };
    const Case cases[] = {
        {server::Fault::EmptyBody, KNFriendsModel::kAllFriends},
        {server::Fault::TruncatedBody, KNFriendsModel::kAllFriends},
        {server::Fault::NonUtf8Body, KNFriendsModel::kOnlineFriends},
        {server::Fault::body(R"({"count":"x","friend_list":{"user_id":[]}})"), KNFriendsModel::kOnlineFriends},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(server::Fault::name(c.fault.kind));
        screen->chooseFriendsType(KNFriendsModel::kAllFriends);
        ASSERT_TRUE(runUntil([&] {
            base::DispatchQueue::global().drain();
            return screen->friendsModel().chatPersonsCount() == 2;
        }));
        settle();
        server.failNext(c.type == KNFriendsModel::kAllFriends ? "friends/getFriends" : "friends/getOnlineFriends",
                        c.fault);
        if (c.type == KNFriendsModel::kAllFriends) {
            screen->rsReloadData();
        } else {
            screen->chooseFriendsType(c.type);
        }
        ASSERT_TRUE(runUntil([&] {
            base::DispatchQueue::global().drain();
            return !screen->haveFriendRequest() && !screen->friendsModel().isLoadding();
        }));
        settle();
        EXPECT_EQ(KCDataPersistenceAssistant::getFriendList().asArray().size(), 2u) << "the stored list is whole";
        if (c.type == KNFriendsModel::kAllFriends) {
            EXPECT_EQ(screen->friendsModel().chatPersonsCount(), 2) << "the stored list stands in";
            EXPECT_NE(screen->overlayView()->status(), KNOverlayView::kStatusError);
        } else {
            EXPECT_EQ(screen->overlayView()->status(), KNOverlayView::kStatusError);
            EXPECT_FALSE(screen->overlayView()->errorText().empty());
        }
    }
}

// Memory runs low while the list is away: its view and the search bar's line go, it follows no notification until
// it shows again, and then it is whole.
TEST_F(FriendsListScreenTest, AnUnloadedListFollowsNothingUntilItShowsAgain) {
    const auto screen = show({person(1, "张三"), person(2, "李四")});
    ASSERT_TRUE(screen->searchBarLine());
    window->setRootViewController(std::make_shared<ui::ViewController>());
    settle();
    screen->didReceiveMemoryWarning();
    EXPECT_FALSE(screen->isViewLoaded());
    EXPECT_FALSE(screen->searchBarLine());
    const int asked = groups->asked;
    base::NotificationCenter::defaultCenter().post("refreshMyGroupNotification");
    settle();
    EXPECT_EQ(groups->asked, asked);

    window->setRootViewController(screen);
    window->layoutIfNeeded();
    settle();
    EXPECT_TRUE(screen->searchBarLine());
    EXPECT_EQ(screen->sectionIndexTitlesForTableView(*screen->tableView()),
              (std::vector<std::string>{"$", "@", "L", "Z", "公"}));
    base::NotificationCenter::defaultCenter().post("refreshMyGroupNotification");
    settle();
    EXPECT_EQ(groups->asked, asked + 1) << "the notification is followed again";
}

// The title counts the friends shown, at most 9999.
TEST_F(FriendsListScreenTest, TheTitleCountsUpTo9999) {
    base::Array many;
    for (int64_t uid = 1; uid <= 12000; ++uid) {
        many.push_back(person(uid, "好友"));
    }
    const auto screen = show(many);
    EXPECT_EQ(screen->navBar()->title(), "全部好友(9999)");
}

// A row's head: its own address when it has one, else the image server's 150 x 150 copy of the flexible one.
TEST_F(FriendsListScreenTest, ARowsHeadComesFromItsAddressElseTheFlexibleOnesSmallCopy) {
    const std::string img = server.imageUrl();
    struct Case {
        std::string headUrl;
        std::string flexUrl;
        std::string asked;
    };
    const Case cases[] = {
        {img + "/head/200000002_head.jpg", img + "/head/200000002_flex.jpg", "/head/200000002_head.jpg"},
        {"", img + "/head/200000003_flex.jpg", "/head/p/m3w150h150q85lt_200000003_flex.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        base::Dictionary urls{{"flex_url", base::Value(c.flexUrl)}};
        if (!c.headUrl.empty()) {
            urls.set("head_url", base::Value(c.headUrl));
        }
        const base::Value entry(base::Dictionary{{"user_id", base::Value(int64_t{200000002})},
                                                 {"user_name", base::Value("李娜")},
                                                 {"user_urls", base::Value(std::move(urls))}});
        auto cell = KNFriendsTableItemCell::create("friendsCell");
        cell->setObject(KNFriendsTableItem::itemWithFriendItem(KCFriendItem::itemWithDicInfo(entry)));
        EXPECT_TRUE(runUntil([&] { return server.imageHost().requestCount(c.asked) >= 1; }));
    }
    EXPECT_EQ(server.imageHost().requestCount("/head/p/m3w150h150q85lt_200000002_flex.jpg"), 0u);
}

TEST_F(FriendsListScreenTest, TheEmptyStateCountsGroupsAndRoomsButNotAccounts) {
    struct Case {
        bool groups;
        bool rooms;
        int status;
    };
    for (const Case c : {Case{false, false, KNOverlayView::kStatusEmpty}, Case{true, false, KNOverlayView::kStatusNone},
                         Case{false, true, KNOverlayView::kStatusNone}}) {
        SCOPED_TRACE(std::to_string(c.groups) + std::to_string(c.rooms));
        groups->fail = !c.groups;
        rooms->rooms.resize(c.rooms ? 1 : 0);
        const auto screen = show({});
        EXPECT_EQ(screen->overlayView()->status(), c.status);
        if (c.status == KNOverlayView::kStatusEmpty) {
            EXPECT_EQ(screen->overlayView()->emptyText(), KNFriendsViewController::kEmptyText);
            EXPECT_TRUE(screen->isShouldDisplayPbAccounts()) << "the accounts show and still count for nothing";
        }
    }
}

// The list and its search alike: a 21st special focus is refused with the alert before anything is sent, taking
// one away is always sent and says so, and the focus list shown reloads from the server.
TEST_F(FriendsListScreenTest, AFullSpecialFocusListRefusesAnotherBeforeSending) {
    base::Array focus;
    for (int64_t uid = 1; uid <= 20; ++uid) {
        focus.push_back(person(uid, "好友"));
    }
    const auto screen = show({person(1, "张三")});
    const auto shown = std::make_shared<KLRecordingAlertPresenter>();
    KLAlertPresenter::install(shown);
    // Its rows are tapped while it shows.
    ASSERT_TRUE(screen->searchScreen()->view());
    struct Case {
        const char* where;
        FriendsTableItemCellDelegate* rows;
    };
    for (const Case& c : {Case{"list", &screen->rows()}, Case{"search", screen->searchScreen().get()}}) {
        SCOPED_TRACE(c.where);
        KCDataPersistenceAssistant::saveFocusFriendsList(base::Value(focus));
        const size_t added = server.log().forMethod("friends/addFocusFriend").size();
        c.rows->focusFriendButtonAction(200000002, false);
        settle();
        EXPECT_EQ(server.log().forMethod("friends/addFocusFriend").size(), added) << "the 21st is not sent";
        const auto alertTitle = testsupport::labelOnScreen("提示");
        ASSERT_TRUE(alertTitle) << "the limit alert";
        testsupport::buttonOnScreen("确定")->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        advanceBy(1);
        settle();

        // Taking one away is always sent.
        const size_t removed = server.log().forMethod("friends/delFocusFriend").size();
        c.rows->focusFriendButtonAction(1, true);
        ASSERT_TRUE(runUntil([&] { return server.log().forMethod("friends/delFocusFriend").size() == removed + 1; }));
        EXPECT_EQ(lastParams("friends/delFocusFriend").value("uid"), "1");
        ASSERT_TRUE(runUntil([&] { return !shown->headsUps().empty(); }));
        EXPECT_EQ(shown->headsUps().back().text, "取消特别关注成功");
        shown->clear();
        settle();
    }

    // With the focus list shown, a removal reloads it from the server.
    screen->chooseFriendsType(KNFriendsModel::kFocusFriends);
    ASSERT_TRUE(runUntil([&] { return !screen->friendsModel().isLoadding(); }));
    settle();
    const size_t reloads = server.log().forMethod("friends/getFocusFriends").size();
    screen->rows().focusFriendButtonAction(1, true);
    ASSERT_TRUE(runUntil([&] { return server.log().forMethod("friends/getFocusFriends").size() >= reloads + 2; }))
        << "the stored focus list and the list shown are both asked again";
    settle();
    KLAlertPresenter::install(nullptr);
}

TEST_F(FriendsListScreenTest, TheSearchFindsFriendsGroupsRoomsAndAccountsTheListShows) {
    groups->groups = {{7001, "Hiking北大", "", 12, ""}, {7002, "读书会", "", 3, ""}};
    rooms->rooms = {
        {"r1", std::string("张家界游"), 1}, {"r2", std::string("张江群聊"), 100}, {"r3", std::string("爬山"), 1}};
    const auto screen = show({person(1, "张三"), person(2, "李四"), person(3, "Tom")});
    const auto& results = screen->searchScreen();
    ASSERT_TRUE(results);
    ASSERT_TRUE(screen->searchDisplayController());
    EXPECT_EQ(screen->tableView()->tableHeaderView(), screen->searchDisplayController()->searchBar());
    EXPECT_EQ(screen->searchDisplayController()->searchBar()->placeholder(),
              KNFriendsViewController::kSearchPlaceholder);

    struct Case {
        const char* text;
        std::vector<std::string> groups;
        std::vector<std::string> rooms;
        size_t friends;
        size_t accounts;
    };
    const Case cases[] = {
        // Pinyin in either case; a location group's room (type 100) is never found.
        {"zh", {}, {"张家界游"}, 1, 0},
        {"ZH", {}, {"张家界游"}, 1, 0},
        // The lowered name fails the literal test with capitals, its pinyin passes.
        {"HIK", {"Hiking北大"}, {}, 0, 0},
        {"凯沃", {}, {}, 0, 2},
        {"nothing", {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        results->searchModel().search(std::string(c.text));
        std::vector<std::string> foundGroups, foundRooms;
        for (const auto& group : results->searchlbsGroupsResult()) {
            foundGroups.push_back(group.groupName);
        }
        for (const auto& room : results->searchRoomsResult()) {
            foundRooms.push_back(room.roomName.value_or(""));
        }
        EXPECT_EQ(foundGroups, c.groups);
        EXPECT_EQ(foundRooms, c.rooms);
        EXPECT_EQ(results->searchPublicAccountsResult().size(), c.accounts);
        const size_t rows = c.groups.size() + c.rooms.size() + c.friends + c.accounts + 1;
        ui::TableView& table = *screen->tableView();
        ASSERT_EQ(results->numberOfRowsInSection(table, 0), static_cast<int>(rows));
        EXPECT_EQ(results->rowKind(static_cast<int>(rows) - 1).first,
                  KNFriendsSearchViewController::RowKind::SearchOnline);
        EXPECT_EQ(results->heightForRowAtIndexPath(table, ui::IndexPath::forRow(static_cast<int>(rows) - 1, 0)),
                  KNFriendsSearchViewController::kSearchOnlineRowHeight);
    }
    const auto last = results->createSearchCell();
    ASSERT_EQ(last->subviews().size(), 1u);
    EXPECT_EQ(std::dynamic_pointer_cast<ui::Label>(last->subviews()[0])->text(), "去凯沃网找:nothing");

    // With the on-line friends chosen the list shows no groups, rooms or accounts, and neither do the results.
    screen->chooseFriendsType(KNFriendsModel::kOnlineFriends);
    screen->tableView()->reloadData();
    ASSERT_TRUE(runUntil([&] { return !screen->haveFriendRequest(); }));
    // "pa" finds the room 周末爬山 and none of the friends on line.
    results->searchModel().search(std::string("pa"));
    EXPECT_EQ(results->searchRoomsResult().size(), 1u) << "matched all the same";
    EXPECT_EQ(results->numberOfRowsInSection(*screen->tableView(), 0), 1) << "only the people search row";
}

// The chat button asks the list that owns the row, and only while that list lives; the highlight swaps the
// background picture.
TEST_F(FriendsListScreenTest, AGroupRowsChatButtonAsksItsListWhileItLives) {
    struct Asked : KNGroupFriendListCellDelegate {
        void groupChatButtonAction(const KNGroupItemPtr& item) override { groups.push_back(item->groupId); }
        std::vector<uint32_t> groups;
    };
    const auto cell = KNGroupFriendListCell::initFromNib();
    cell->customizeCellWithItem(KNGroupFriendListCell::itemOf({7002, "五道口美食群", "", 23, "五道口", 100}));
    EXPECT_EQ(cell->groupMemberCountLabel()->text(), "23/100");
    EXPECT_EQ(cell->groupHeadImage()->image(), KCResManager::sharedInstance()->imageForKey("room_default_pic"))
        << "no head: the room picture";
    auto asked = std::make_shared<Asked>();
    cell->setDelegate(asked);
    cell->groupChatButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(asked->groups, (std::vector<uint32_t>{7002}));
    asked.reset();
    cell->groupChatButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);

    const auto background = std::dynamic_pointer_cast<ui::ImageView>(cell->backgroundView());
    ASSERT_TRUE(background);
    cell->setHighlighted(true, false);
    EXPECT_EQ(background->image(), KCResManager::sharedInstance()->imageForKey("kn_common_cell_select_bg"));
    cell->setHighlighted(false, false);
    EXPECT_NE(background->image(), KCResManager::sharedInstance()->imageForKey("kn_common_cell_select_bg"));
}

} // namespace

// Another member's friends come from the server in the same letter sections, their rows offering strangers the
// friend request, without the member's groups, rooms and accounts; a failure is no reason to show the member's
// own stored list.
TEST_F(FriendsListScreenTest, AnotherMembersFriendsComeInLetterSectionsWithoutTheMembersExtras) {
    KCDataPersistenceAssistant::saveFriendList(base::Value(base::Array{person(200000055, "张三")}));
    const auto screen = KNBaseViewController::make<KNFriendsViewController>();
    screen->initWithUid(200000002, KNFriendsViewController::kFriends);
    screen->setUserNameForFriend("李娜");
    window->setRootViewController(screen);
    window->layoutIfNeeded();
    ASSERT_TRUE(runUntil([&] { return !screen->friends().empty(); }));
    settle();
    EXPECT_EQ(lastParams("friends/getFriends").value("userId"), "200000002");
    EXPECT_EQ(lastParams("friends/getFriends").value("page_size"), "10000");
    EXPECT_TRUE(screen->isOthersFriendList());
    EXPECT_EQ(screen->navBar()->title(), "李娜的好友");
    auto& table = *screen->tableView();
    const auto titles = headerTitles(*screen);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "我的群"), 0);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "讨论组"), 0);
    const auto index = screen->sectionIndexTitlesForTableView(table);
    ASSERT_FALSE(index.empty());
    for (const auto& letter : index) {
        EXPECT_TRUE(letter.size() == 1 && (std::isupper(static_cast<unsigned char>(letter[0])) || letter == "#"))
            << letter;
    }
    // Every letter section is a table section, not only the first.
    ASSERT_GT(index.size(), 1U);
    EXPECT_EQ(screen->numberOfSectionsInTableView(table), static_cast<int>(index.size()));
    EXPECT_TRUE(std::dynamic_pointer_cast<KNHomepageFriendsTableItemCell>(
        screen->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0))));
    EXPECT_TRUE(screen->heightForHeaderInSection(table, 0).value_or(0) >= 32);

    // A pull that fails shows the error over an empty list, never the member's own stored friends.
    server.failNext("friends/getFriends", server::Fault::error(10202, "用户已被封禁"));
    screen->kvRefreshTableHeaderDidTriggerRefresh(*screen->refreshTableHeaderView());
    ASSERT_TRUE(runUntil([&] { return screen->overlayView()->status() == KNOverlayView::kStatusError; }));
    settle();
    EXPECT_TRUE(screen->friends().empty());
    EXPECT_FALSE(screen->haveFriendRequest());
}

// The shared friends' own screen: the whole list in one page with the on-line marks, titled "共同好友" without a
// menu or the sync button, and its chats counted as the shared friends' chats. A home's count opens it.
TEST_F(FriendsListScreenTest, TheSharedFriendsScreenListsThemWithTheirOnlineMarksAndCountsItsChats) {
    KNSharedFriendsViewController::registerClass();
    KNActionLogManager::sharedInstance()->setActionLogDic({});
    const auto screen = std::dynamic_pointer_cast<KNSharedFriendsViewController>(
        FriendsRoutes::makeList({200000002, KNFriendsViewController::kSharedFriends, "李娜"}));
    ASSERT_TRUE(screen) << "kind 2 is the shared friends' screen";
    window->setRootViewController(screen);
    window->layoutIfNeeded();
    ASSERT_TRUE(runUntil([&] { return !screen->friends().empty(); }));
    settle();
    const auto sent = lastParams("friends/getSharedFriends");
    EXPECT_EQ(sent.value("userId"), "200000002");
    EXPECT_EQ(sent.value("page_size"), "10000");
    EXPECT_EQ(sent.value("hasOnline"), "1");
    EXPECT_EQ(sent.value("hasHeadImg"), "1");
    EXPECT_EQ(sent.value("is_online"), "1");
    EXPECT_EQ(screen->navBar()->title(), "共同好友");
    EXPECT_FALSE(screen->navBar()->rightButtonEnable());
    EXPECT_FALSE(screen->isOthersFriendList());
    auto& table = *screen->tableView();
    const auto cell = screen->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
    EXPECT_TRUE(std::dynamic_pointer_cast<KNFriendsTableItemCell>(cell));
    EXPECT_FALSE(std::dynamic_pointer_cast<KNHomepageFriendsTableItemCell>(cell)) << "every shared friend is a friend";
    writePicture(*window, "shared_friends");

    screen->rows().chatButtonAction(KCFriendItem::itemWithDicInfo(screen->friends().front()));
    EXPECT_EQ(KNActionLogManager::sharedInstance()->actionLogDic().find("11034").asInt64(), 1);
    EXPECT_FALSE(KNActionLogManager::sharedInstance()->actionLogDic().contains("11031"));

    // A pull asks the server again.
    const size_t asked = server.log().forMethod("friends/getSharedFriends").size();
    screen->kvRefreshTableHeaderDidTriggerRefresh(*screen->refreshTableHeaderView());
    ASSERT_TRUE(runUntil([&] { return server.log().forMethod("friends/getSharedFriends").size() == asked + 1; }));
    settle();
}
