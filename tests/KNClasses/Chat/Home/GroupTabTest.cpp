// The location-based groups of the chat home against the stand-in: the group rows' rules, the nearby list by
// place (answered from its cache at the same place, folded by its header, its last row creating a group), the
// keyword search of the search bar with its pages, group creation's qualification, and the member's own
// groups in the friend tab and the friend search.

#include "tests/KNClasses/Chat/Home/ChatHomeFixture.h"
#include "tests/KNClasses/Chat/Home/MemberRooms.h"

#include "KNClasses/Chat/Home/KNInstantMessageViewController.h"
#include "KNClasses/Floors/Components/Alert/BlockBackground.h"
#include "KNClasses/Floors/GroupsShared/KNGroupListCell.h"
#include "KNClasses/Floors/GroupsShared/KNGroupListModel.h"
#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupItemCell.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupListViewController.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupSearchModel.h"
#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Settings/KNSettingManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/Netvane/NetvaneEngine.h"
#include "core/KCConfig.h"
#include "core/Skin/KCResManager.h"
#include "server/StandInServer.h"

#include "platform/base/Date.h"
#include "platform/base/DispatchQueue.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "tests/KCCommon/NetworkSettle.h"

#include <cstdlib>
#include <functional>

namespace chathometest {
namespace {

// Remembers the tag of the pressed button, by which a test can tell which of the create buttons
// was used.
class CreateRecorder : public KNLBSGroupListViewControllerDelegate {
public:
    void createNewGroup(ui::Button& sender) override { tags.push_back(sender.tag()); }
    std::vector<int> tags;
};

class GroupTabTest : public ChatHomeServerTest {
protected:
    // Being a member, it is constructed before SetUp starts the server and destroyed before the
    // base destructor stops it.
    const chathometest::MemberRooms memberRooms;
    ~GroupTabTest() override {
        // The screens are let go before the base classes stop the server and end the session that
        // they use. The navigation controller goes first because it holds the chat home too.
        navigation.reset();
        home.reset();
        KCLBSCacheManager::destory();
        // The dimming view is shared by the process; left visible, it would make the next test's
        // checks of the guide start from the wrong state.
        BlockBackground::sharedInstance()->setHidden(true);
    }
    // A position saved just now, in millionths of a degree: fresh, so the location cache answers with it.
    void locateAt(int64_t latitude, int64_t longitude) {
        auto location = std::make_shared<KCLocationCache>();
        // Whole numbers are stored: 39992800 stands for 39.9928 degrees.
        location->setLatitude(latitude);
        location->setLongitude(longitude);
        location->setCacheTimeStamp(base::Date::now());
        KCLBSCacheManager::sharedInstance()->saveLocationCache(location);
    }
    // Tests that need a position or another member set these up before calling this, so that the
    // screen finds them when it loads.
    void show() {
        home = KNBaseViewController::make<KNInstantMessageViewController>();
        navigation = KNNavigationController::create(home);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        runUntilIdle();
    }
    void tap(const ui::View& view) {
        // A real tap at the view's centre, so whatever lies on top gets it. Tests that must reach
        // a covered button send its action instead.
        input().tap(view.convertPointTo(view.bounds().center(), nullptr));
        runUntilIdle();
    }
    // The group tab introduces group creation the first time; a tap takes the introduction away.
    void dismissGroupGuide() {
        const auto dimming = BlockBackground::sharedInstance();
        // A failed assertion leaves this helper only; the test that called it goes on with the
        // failure recorded.
        ASSERT_FALSE(dimming->isHidden()) << "the creation guide shows once";
        input().tap(gfx::Point(160, 300));
        EXPECT_TRUE(netvanetest::settleNetwork());
        // Gives the guide a second of the manual clock to go away before it is checked.
        advanceBy(1);
        ASSERT_TRUE(dimming->isHidden());
    }
    std::vector<std::string> rowNames(ui::TableView& table, int section) {
        std::vector<std::string> names;
        for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
            // Asks the data source and not the visible cells, so rows out of sight are named as
            // well. A row that is not a group's, such as the extra last one, becomes "-" and keeps
            // its place in the list.
            const auto cell = std::dynamic_pointer_cast<KNLBSGroupItemCell>(
                table.dataSource()->cellForRowAtIndexPath(table, ui::IndexPath::forRow(row, section)));
            names.push_back(cell ? cell->groupNameLabel()->text() : "-");
        }
        return names;
    }

    std::shared_ptr<KNInstantMessageViewController> home;
    std::shared_ptr<KNNavigationController> navigation;
};

base::Value groupEntry(base::Dictionary entries) {
    return base::Value(std::move(entries));
}

TEST_F(GroupTabTest, AGroupRowShowsDistanceFillAndOneMark) {
    // Below 1 the distance is given in metres and cut, not rounded: 0.4567 gives 456.7 and shows
    // as 456m.
    EXPECT_EQ(KNLBSGroupItemCell::getDistance(base::Value(0.4567)), "456m");
    // Numbers sent as text are read too, and exactly 1 already counts as kilometres, with two
    // decimals.
    EXPECT_EQ(KNLBSGroupItemCell::getDistance(base::Value(std::string("1"))), "1.00km");
    EXPECT_EQ(KNLBSGroupItemCell::getDistance(base::Value(2.25)), "2.25km");
    // A missing value reads as 0m here, whereas the row itself shows no distance for an unusable
    // one, as the cases below check.
    EXPECT_EQ(KNLBSGroupItemCell::getDistance(base::Value()), "0m");

    struct Case {
        int64_t members, capacity;
        std::string showType;
        bool red, hot, isNew;
    };
    KNLBSGroupItemCell cell(ui::TableViewCellStyle::Default, "resuseCellIdentifier");
    // The count turns red between 39 of 50, which is 78 percent, and 41 of 50, which is 82
    // percent; a capacity of 0 must not divide and stays plain. In the show type the first part
    // means hot and the second new: "1|1" shows hot alone, "0|1" shows new, and a single "1" is
    // enough for hot.
    for (const Case& c : {Case{41, 50, "1|1", true, true, false}, Case{39, 50, "0|1", false, false, true},
                          Case{5, 0, "1", false, true, false}, Case{5, 10, "", false, false, false}}) {
        // One cell takes the cases in turn, so each also checks that the marks of the case before
        // it are gone. No name is given, which makes the row fall back to the id, and the text
        // "null" counts as no distance.
        cell.setData(groupEntry({{"group_id", base::Value(int64_t{1234})},
                                 {"group_members_count", base::Value(c.members)},
                                 {"max_member_count", base::Value(c.capacity)},
                                 {"show_type", base::Value(c.showType)},
                                 {"group_disatance", base::Value(std::string("null"))}}));
        EXPECT_EQ(cell.groupNameLabel()->text(), "群1234");
        EXPECT_EQ(cell.groupMemberCountLabel()->text(), std::to_string(c.members) + "/" + std::to_string(c.capacity));
        // The red state is recognised by comparing with the skin's own image.
        EXPECT_EQ(cell.memberIcon()->image() ==
                      KCResManager::sharedInstance()->imageForKey("lbs_item_cell_member_icon_red"),
                  c.red)
            << c.members << "/" << c.capacity;
        // A mark that is not shown has an empty frame, so the frame is what tells, not a hidden
        // flag.
        EXPECT_EQ(!cell.groupHotIcon()->frame().isEmpty(), c.hot) << c.showType;
        EXPECT_EQ(!cell.groupNewIcon()->frame().isEmpty(), c.isNew) << c.showType;
        EXPECT_TRUE(cell.locationLabel()->frame().isEmpty());
    }
    // Reused for a group with a distance, the row shows it again.
    cell.setData(groupEntry({{"group_id", base::Value(int64_t{7})},
                             {"group_name", base::Value("北大校友群")},
                             {"group_disatance", base::Value(0.5)}}));
    EXPECT_FALSE(cell.locationLabel()->frame().isEmpty());
    // 0.5 is below 1 and shows as metres: 0.5 x 1000 = 500.
    EXPECT_EQ(cell.locationLabel()->text(), "500m");
    EXPECT_TRUE(cell.memberIcon()->frame().isEmpty()) << "no members, no count";
}

TEST_F(GroupTabTest, TheSearchModelPagesByOffsetAndSendsZeroWithoutAPosition) {
    auto model = KNLBSGroupSearchModel::create();
    auto counter = std::make_shared<ModelCounter>();
    model->addDelegate(counter);
    // One group to a page, so that the two matches need two requests.
    model->setPageSize(1);
    // An empty keyword is turned down within the call: the failure is counted before anything is
    // settled, and no request leaves.
    model->searchLBSGroupWithKeyword("", std::nullopt, std::nullopt, false);
    EXPECT_EQ(counter->failed, 1);
    EXPECT_EQ(counter->lastCode, 0) << "no keyword fails without an error";
    EXPECT_TRUE(calls("lbsgroup/getGroupsByKeyword").empty());

    model->searchLBSGroupWithKeyword("北大", std::nullopt, std::nullopt, false);
    ASSERT_TRUE(settleUntil([&] { return counter->finished == 1; }));
    EXPECT_EQ(model->resultAry().size(), 1u);
    EXPECT_TRUE(model->hasMore());
    const auto first = calls("lbsgroup/getGroupsByKeyword").back();
    // A position that is not known is sent as the text 0 and not left out of the request.
    EXPECT_EQ(first.params.value("latitude"), "0");
    EXPECT_EQ(first.params.value("offset"), "0");
    // The last argument asks for the next page of the same search; false starts over at offset 0.
    model->searchLBSGroupWithKeyword("北大", std::string("39.99"), std::string("116.30"), true);
    ASSERT_TRUE(settleUntil([&] { return counter->finished == 2; }));
    EXPECT_EQ(calls("lbsgroup/getGroupsByKeyword").back().params.value("offset"), "1");
    // The second page is added to the first, and the differing ids below show that it is not the
    // first page again.
    ASSERT_EQ(model->resultAry().size(), 2u);
    EXPECT_FALSE(model->hasMore());
    EXPECT_NE(model->resultAt(0)["group_id"], model->resultAt(1)["group_id"]);
}

TEST_F(GroupTabTest, TheNearbyListIsAnsweredFromItsCacheAtTheSamePlaceAndAddsOnlyNewPlaces) {
    auto model = KNGroupListModel::create();
    auto counter = std::make_shared<ModelCounter>();
    model->addDelegate(counter);
    model->setPageSize(2);
    // One missing coordinate is enough to fail, at once and with a code of its own, so a screen
    // can tell this from a network error.
    model->loadNearByGroupsFromCacheWithLatitude(std::nullopt, std::string("116.3"));
    EXPECT_EQ(counter->lastCode, KNGroupListModel::kNoPositionCode);

    model->loadNearByGroupsFromCacheWithLatitude(std::string("39.9928"), std::string("116.3055"));
    ASSERT_TRUE(settleUntil([&] { return counter->finished == 1; }));
    ASSERT_EQ(model->resultAry().size(), 2u);
    EXPECT_EQ(model->placeAt(0)["poi_name"].asString(), std::optional<std::string_view>("北京大学"));
    EXPECT_TRUE(model->hasMore());

    // 0.005 away is the same place: the cache answers; 0.02 away asks again.
    auto again = KNGroupListModel::create();
    again->addDelegate(counter);
    // Both coordinates differ by 0.005: 39.9978 - 39.9928 and 116.3055 - 116.3005. The new model
    // is answered within the call, so the count is checked without settling.
    again->loadNearByGroupsFromCacheWithLatitude(std::string("39.9978"), std::string("116.3005"));
    EXPECT_EQ(counter->finished, 2) << "answered at once";
    EXPECT_EQ(again->resultAry().size(), 2u);
    EXPECT_EQ(calls("lbsgroup/getPOIsByLocation").size(), 1u);
    // 40.0128 is 0.02 north of the first place, which is too far for the cache, so the list is
    // asked for from offset 0.
    again->loadNearByGroupsFromCacheWithLatitude(std::string("40.0128"), std::string("116.3055"));
    ASSERT_TRUE(settleUntil([&] { return counter->finished == 3; }));
    EXPECT_EQ(calls("lbsgroup/getPOIsByLocation").size(), 2u);
    EXPECT_EQ(calls("lbsgroup/getPOIsByLocation").back().params.value("offset"), "0");

    // A further page that repeats a place shown adds only the new ones.
    model->loadMoreNearByGroupsWithLatitude(std::string("39.9928"), std::string("116.3055"), true);
    // The call above has put the model into loading a further page; its own request is cancelled
    // so that the page made by hand below is the one it receives.
    model->request()->cancelRequest();
    base::Value page;
    page.set("poi_group_list",
             base::Value(base::Array{model->placeAt(1), groupEntry({{"poi_id", base::Value("999")},
                                                                    {"poi_name", base::Value("新地点")}})}));
    model->didFinishLoad(page);
    // Two places were shown and the page brings two, one of them a repeat: 2 + 1 = 3, with the new
    // one at the end.
    ASSERT_EQ(model->resultAry().size(), 3u);
    EXPECT_EQ(model->placeAt(2)["poi_name"].asString(), std::optional<std::string_view>("新地点"));
    EXPECT_EQ(KCDataPersistenceAssistant::getLBSGroupList()["data"].size(), 3u) << "the cache follows";
}

TEST_F(GroupTabTest, TheGroupPaneListsPlacesFoldsThemAndItsLastRowCreatesAGroup) {
    // Saved before the screens are made, so the pane finds a position when its tab is chosen.
    locateAt(39992800, 116305500);
    auto recorder = std::make_shared<CreateRecorder>();
    show();
    tap(*home->lbsGroupBtn());
    // The pane is fetched after the tap on the group tab, and its delegate can be set only then.
    const auto pane = home->groupListController();
    ASSERT_TRUE(pane);
    pane->setDelegate(recorder);
    ASSERT_TRUE(settleUntil([&] { return pane->groupListModel()->resultAry().size() == 4; }));
    // Never true on purpose: all the rounds run, so that what follows the loading has ended before
    // the picture and the row checks. The result is ignored.
    settleUntil([] { return false; });
    writePicture(*window, "chat_home_group_pane");
    auto& table = *pane->tableView();
    ASSERT_EQ(table.numberOfSections(), 4);
    EXPECT_EQ(rowNames(table, 0), (std::vector<std::string>{"北大校友群", "北大读书会"}));
    EXPECT_EQ(table.numberOfRowsInSection(3), 2) << "the last place has the extra row";

    // The header folds its place and unfolds it again.
    pane->wrapAction(0);
    EXPECT_EQ(table.numberOfRowsInSection(0), 0);
    pane->wrapAction(0);
    EXPECT_EQ(table.numberOfRowsInSection(0), 2);

    // No page is left: the extra row's button creates a group, tagged 1004.
    const auto extra = table.dataSource()->cellForRowAtIndexPath(table, ui::IndexPath::forRow(1, 3));
    ASSERT_TRUE(extra);
    const auto button = std::dynamic_pointer_cast<ui::Button>(
        extra->contentView()->viewWithTag(KNLBSGroupListViewController::kMoreCreateTag));
    ASSERT_TRUE(button);
    // The action is sent directly, since the cell was made by the data source for this check and
    // need not be on screen.
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(recorder->tags, (std::vector<int>{KNLBSGroupListViewController::kMoreCreateTag}));

    // Searching makes one list; nothing found is one row saying so; leaving the search brings the places back.
    pane->searchLBSGroupWithKeyword("没有这样的群");
    // This ends when the request has arrived, not when it is answered; the full run after it gives
    // the answer time to reach the table.
    ASSERT_TRUE(settleUntil([&] { return !calls("lbsgroup/getGroupsByKeyword").empty(); }));
    settleUntil([] { return false; });
    EXPECT_EQ(pane->currentMode(), KNLBSGroupListViewController::kSearchMode);
    ASSERT_EQ(table.numberOfSections(), 1);
    ASSERT_EQ(table.numberOfRowsInSection(0), 1);
    const auto none = table.dataSource()->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(none);
    std::string shown;
    // The text of all labels in the row is joined, so the check does not depend on which label
    // holds the message and fails if another one adds text.
    for (const auto& view : none->contentView()->subviews()) {
        if (const auto label = std::dynamic_pointer_cast<ui::Label>(view)) {
            shown += label->text();
        }
    }
    EXPECT_EQ(shown, KNLBSGroupListViewController::kNoResultText);
    pane->reset();
    // Checked straight after the reset without settling, so the four places come from the list
    // kept during the search.
    EXPECT_EQ(table.numberOfSections(), 4);
}

TEST_F(GroupTabTest, TheGroupTabShownAgainKeepsItsListWithoutTheLoadingHeader) {
    // The tab buttons as the tab bar hears them (the group tab's first-use guide may lie over them).
    const auto choose = [&](ui::Button& tab) {
        tab.sendActionsForControlEvents(ui::ControlEventTouchUpInside);
        runUntilIdle();
    };
    locateAt(39992800, 116305500);
    show();
    // The list's answer waits until the header has been looked at, however quickly the stand-in answers.
    server.failNext("lbsgroup/getPOIsByLocation", server::Fault::Stall);
    choose(*home->lbsGroupBtn());
    const auto pane = home->groupListController();
    ASSERT_TRUE(pane);
    // Empty at first: the header says it loads.
    EXPECT_EQ(pane->refreshView()->state(), 2);
    // Waits until the request is really held; releasing earlier would let nothing go and the
    // request would stall afterwards.
    ASSERT_TRUE(server.waitForStalled(1));
    server.releaseStalled();
    ASSERT_TRUE(settleUntil([&] { return pane->groupListModel()->resultAry().size() == 4; }));
    settleUntil([] { return false; });
    // Loading has ended, so the header must have left its loading state before the tab is changed;
    // otherwise the check after coming back would say nothing.
    EXPECT_NE(pane->refreshView()->state(), 2);

    // Back on the tab, the list is there at once while the position is checked.
    choose(*home->sessionBtn());
    choose(*home->lbsGroupBtn());
    // Looked at before any answer is waited for, so a header that loads for even a short time is
    // caught.
    EXPECT_NE(pane->refreshView()->state(), 2);
    // A negative offset would mean that the table is pulled down to show the header.
    EXPECT_GE(pane->tableView()->contentOffset().y, 0) << "the header is not pulled into sight";
    EXPECT_EQ(pane->tableView()->numberOfSections(), 4);
    writePicture(*window, "chat_home_group_pane_again");
}

TEST_F(GroupTabTest, OnTheGroupTabTheSearchKeySearchesGroupsPageByPageAndCancelResetsThePane) {
    locateAt(39992800, 116305500);
    show();
    tap(*home->lbsGroupBtn());
    // The search bar's delegate calls are made directly, in the order a user causes them: editing
    // begins, the text changes, the search key is pressed.
    home->searchBarTextDidBeginEditing(*home->findFriendsBar());
    // The kind of search follows from the tab that was open: the group tab selects groups, which
    // is segment 1.
    EXPECT_EQ(home->searchtype(), KNInstantMessageViewController::kSearchGroups);
    EXPECT_EQ(home->segmentControl()->selectedSegmentIndex(), 1);
    home->findFriendsBar()->setText("群");
    home->textDidChange(*home->findFriendsBar(), "群");
    // Runs the full 10 seconds, so a search started with a delay after typing would have shown up
    // in the calls.
    settleUntil([] { return false; });
    EXPECT_TRUE(calls("lbsgroup/getGroupsByKeyword").empty()) << "typing does not search groups";

    // Four groups match, so a page of three leaves one for the second page. The size has to be set
    // before the search is sent.
    home->groupModel()->setPageSize(3);
    home->searchBarSearchButtonClicked(*home->findFriendsBar());
    ASSERT_TRUE(settleUntil([&] { return home->groupModel()->resultAry().size() == 3; }));
    auto& table = *home->searchTable();
    EXPECT_FALSE(table.isHidden());
    EXPECT_EQ(table.numberOfRowsInSection(0), 4) << "three groups and the load-more row";
    const auto sent = calls("lbsgroup/getGroupsByKeyword").back();
    EXPECT_EQ(sent.params.value("key_words"), "群");
    writePicture(*window, "chat_home_group_search");

    // Rows 0 to 2 are groups, so row 3 is the one that loads more.
    home->search().didSelectRowAtIndexPath(*home->searchTable(), ui::IndexPath::forRow(3, 0));
    ASSERT_TRUE(settleUntil([&] { return home->groupModel()->resultAry().size() == 4; }));
    // Four groups and one further row, which stays although no page is left.
    EXPECT_EQ(home->searchTable()->numberOfRowsInSection(0), 5);
    EXPECT_FALSE(home->groupModel()->hasMore());
    // The offset counts pages and not groups: three groups were already shown, yet the second page
    // is asked for with 1.
    EXPECT_EQ(calls("lbsgroup/getGroupsByKeyword").back().params.value("offset"), "1");

    // Cancelling has to undo three things together: the kind of search, the mode of the pane and
    // the visible result table.
    home->searchBarCancelButtonClicked(*home->findFriendsBar());
    EXPECT_EQ(home->searchtype(), KNInstantMessageViewController::kSearchNone);
    EXPECT_EQ(home->groupListController()->currentMode(), KNLBSGroupListViewController::kNearbyMode);
    EXPECT_TRUE(home->searchTable()->isHidden());
}

TEST_F(GroupTabTest, CreatingAGroupAsksTheQualificationAndStopsAtTheLimit) {
    // Replaces the member signed in by SetUp before the screens are made, so that the
    // qualification is asked for this one.
    signInAs(200000002);
    KNSettingManager::setNeedShowCreateGroupGuide(false); // the introduction was seen
    show();
    tap(*home->lbsGroupBtn());
    // The guide lies over the screen and would take the tap meant for the create button.
    dismissGroupGuide();
    tap(*home->createGroupBtn());
    ASSERT_TRUE(settleUntil([&] { return !calls("lbsgroup/isQualifiedToCreateGroup").empty(); }));
    // Arrival of the request does not mean that its answer was handled; the wait for an enabled
    // button comes before the outcome is looked at.
    ASSERT_TRUE(settleUntil([&] { return home->createGroupBtn()->isEnabled(); }));
    const auto asked = calls("lbsgroup/isQualifiedToCreateGroup");
    // Exactly one question for one tap.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].params.value("log_info").find("ctcg-tabru"), std::string::npos);
    // The guide was dismissed above and left the dimming view hidden, so its being visible now
    // comes from the answer.
    EXPECT_FALSE(BlockBackground::sharedInstance()->isHidden()) << "李娜 has reached her limit";
}

TEST_F(GroupTabTest, TheCreateButtonStaysWhenAKeyboardComesUpForAnotherField) {
    show();
    tap(*home->lbsGroupBtn());
    dismissGroupGuide();
    const auto bar = home->findFriendsBar();
    // The starting state is asserted, because the later check that the button stays would mean
    // nothing if it were hidden from the start.
    ASSERT_FALSE(home->createGroupBtn()->isHidden());
    writePicture(*window, "chat_home_group_tab_guide_dismissed");

    // Typing on another screen (the content slid over the chat home does not take it off screen).
    auto elsewhere = ui::TextField::create(gfx::Rect(10, 300, 200, 30));
    // The field is added to the window beside the chat home's views, so its keyboard is none of
    // the search bar's business.
    window->addSubview(elsewhere);
    elsewhere->becomeFirstResponder();
    runUntilIdle();
    EXPECT_FALSE(home->createGroupBtn()->isHidden());
    // The bar keeps its resting width and ends at 30 + 246 = 276, which leaves room for the create
    // button beside it.
    EXPECT_EQ(bar->frame(), gfx::Rect(30, 0, 246, 44));
    EXPECT_FALSE(bar->showsCancelButton());
    // The field gives up the keyboard before it is removed, so the bar's own editing below starts
    // without another field active.
    elsewhere->resignFirstResponder();
    elsewhere->removeFromSuperview();
    runUntilIdle();
    writePicture(*window, "chat_home_group_tab_after_other_keyboard");

    // The bar's own field still opens the search with its cancel button.
    tap(*bar->searchField());
    EXPECT_TRUE(home->createGroupBtn()->isHidden());
    // Searching widens the bar by 44 points to end at 30 + 290 = 320, over the place of the create
    // button, which is why that is hidden.
    EXPECT_EQ(bar->frame(), gfx::Rect(30, 0, 290, 44));
    EXPECT_TRUE(bar->showsCancelButton());
    advanceBy(1);
    writePicture(*window, "chat_home_group_tab_searching");
}

TEST_F(GroupTabTest, TheGroupGuideGoesWithTheGroupTab) {
    show();
    tap(*home->lbsGroupBtn());
    const auto dimming = BlockBackground::sharedInstance();
    ASSERT_FALSE(dimming->isHidden()) << "the creation guide shows on the group tab";
    // A chat push brings the sessions forward without a tap on the guide.
    home->showSessionList();
    advanceBy(1);
    EXPECT_TRUE(home->isShowSessionList());
    EXPECT_TRUE(dimming->isHidden()) << "the guide left with its tab";
    home->groupListButtonClicked();
    // The time passes before the check so that a guide appearing late would be seen too.
    advanceBy(1);
    EXPECT_TRUE(dimming->isHidden()) << "shown once";
}

TEST_F(GroupTabTest, MyGroupsLeadTheFriendTabAndAreFoundByTheFriendSearch) {
    show();
    tap(*home->friendBtn());
    const auto friends = home->friendListController();
    ASSERT_TRUE(friends);
    // The list is null until it has loaded, so the pointer is tested before its size.
    ASSERT_TRUE(settleUntil([&] { return friends->allGroups() && friends->allGroups()->size() == 5; }));
    auto& table = *friends->tableView();
    // The groups' section has "$" as its index title and comes before the friends, which is why
    // section 0 is read below.
    EXPECT_EQ(table.sectionIndexTitles().front(), "$");
    const auto row = std::dynamic_pointer_cast<KNGroupListCell>(
        table.dataSource()->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->groupNameLabel()->text(), "北大校友群");
    EXPECT_EQ(row->groupMemberCountLabel()->text(), "41/50");

    // A dissolved group leaves the section.
    base::NotificationCenter::defaultCenter().post(KNGroupManager::kDismissGroupNotification,
                                                   std::make_shared<KNGroupItem>(*friends->allGroups()->front()));
    // The notice carries a copy of the first group, so the list has to find it by content and not
    // by pointer. It is handled while being posted: five groups become four with no settling.
    ASSERT_EQ(friends->allGroups()->size(), 4u);

    home->searchBarTextDidBeginEditing(*home->findFriendsBar());
    // The search loads a list of its own. It has five again, because the notice changed what the
    // friend tab shows and not what the server holds.
    ASSERT_TRUE(settleUntil([&] { return home->allGroups().size() == 5; }));
    home->findFriendsBar()->setText("美食");
    home->textDidChange(*home->findFriendsBar(), "美食");
    // The result is ignored here because the assertion below reports the actual number of matches
    // if the wait runs out.
    settleUntil([&] { return home->friendsModel()->searchLBSGroupResult().size() == 1; });
    ASSERT_EQ(home->friendsModel()->searchLBSGroupResult().size(), 1u);
    // With a single matching group, row 0 of the result table has to be a group's cell, the same
    // type as in the friend tab.
    const auto found = std::dynamic_pointer_cast<KNGroupListCell>(
        home->searchTable()->dataSource()->cellForRowAtIndexPath(*home->searchTable(), ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->groupNameLabel()->text(), "五道口美食群");
}

} // namespace
} // namespace chathometest
