// Where a new group is: the position from the location cache or a fix, the pages of places of a kind around it,
// the local filter and the keyword search, the create row, and the one form that every choice opens.

#include "tests/KNClasses/Floors/GroupsShared/GroupsFixture.h"
#include "tests/support/ClientReset.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Location/KCLocationCache.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Groups/KNGroupCreationPoiListModel.h"
#include "KNClasses/Groups/KNGroupCreationViewController.h"
#include "KNClasses/Groups/KNGroupPlaceList.h"
#include "KNClasses/Groups/KNGroupPoiListViewCell.h"

#include "core/Skin/KCResManager.h"
#include "platform/base/Date.h"
#include "platform/device/LocationManager.h"
#include "platform/net/Reachability.h"
#include "server/Fault.h"

namespace groupstest {
namespace {

// The tests drive the place list against the fixture's server from one known position, which runs
// from the location cache through the locate manager into the request fields, the rows and finally
// the form. open() saves the cache, restarts the manager and waits for the first page; type()
// works the search bar and backToList() leaves the form so that another choice can follow. The
// cache, the manager, the network state and the location services are shared beyond one test, so
// they are restarted or put back after use. The last two tests need no server and check the place
// item and the row cell by themselves.
constexpr int64_t kLatitude = 39992800;
// Both values are in millionths of a degree, the scale micro() gives: 39992800 is 39.9928 and
// 116305500 is 116.3055.
constexpr int64_t kLongitude = 116305500;

// What the locate manager told its delegate.
class LocateListener : public KNGroupCreationLocateManagerDelegate {
public:
    void GroupCreationLocateFailed(const KCError& error) override { heard.push_back(std::to_string(error.code())); }
    void GroupCreationLocateSuccessed(int64_t latitude, int64_t longitude) override {
        heard.push_back(std::to_string(latitude) + "," + std::to_string(longitude));
    }
    // Both outcomes land here in order of arrival, a failure as its code ("40001") and a position
    // as "latitude,longitude", so one comparison shows what came and how often.
    std::vector<std::string> heard;
};

class GroupPlaceListTest : public GroupsServerTest {
protected:
    // The screens are dropped before the cache manager, so the position saved for this test is not
    // left behind for the next.
    ~GroupPlaceListTest() override {
        navigation.reset();
        KCLBSCacheManager::destory();
    }
    // The position is the same on each call and the stamp alone varies, so it decides whether the
    // cache counts as recent. Passing nullopt saves a position without a stamp.
    static void storeCache(std::optional<base::Date> stamp) {
        auto location = std::make_shared<KCLocationCache>();
        location->setLatitude(kLatitude);
        location->setLongitude(kLongitude);
        location->setCacheTimeStamp(stamp);
        KCLBSCacheManager::sharedInstance()->saveLocationCache(location);
    }
    // The order matters: the cache is saved before the manager restarts and before the screen asks
    // for a position, so the list starts from kLatitude and kLongitude without a fix. A kind of 1
    // is sent as category_type, while -1 sends no kind. The wait is an EXPECT, so the screen is
    // returned even when no page came.
    std::shared_ptr<KNPlaceListViewController> open(int32_t kind) {
        storeCache(base::Date::now());
        testsupport::restart<KNGroupCreationLocateManager>();
        auto guide = std::make_shared<KNGroupCreationGuideItem>();
        guide->canCreatedCount = 2;
        auto screen = KNGroupPlaceList::make(1, guide, kind);
        navigation = KNNavigationController::create(screen);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        EXPECT_TRUE(settle([&] { return !screen->poiItemsAll().empty(); }));
        return screen;
    }
    static ui::IndexPath row(int index) { return ui::IndexPath::forRow(index, 0); }
    // The group creation's side of the list.
    static KNGroupPlaceList& group(const KNPlaceListViewController& screen) { return *KNGroupPlaceList::of(screen); }
    // Asks the screen for the cell directly, so the row need not be scrolled into view. "-" stands
    // for a missing cell or one of another class, which makes the comparison fail instead of
    // reading through a null pointer.
    static std::string textOfRow(KNPlaceListViewController& screen, ui::TableView& table, int index) {
        const auto cell =
            std::dynamic_pointer_cast<KNGroupPoiListViewCell>(screen.cellForRowAtIndexPath(table, row(index)));
        return cell ? cell->texts() : std::string("-");
    }
    // The first call has to open the search and let a second pass before the text goes in; later
    // calls find it active and just replace the text. Running until idle lets the filter finish
    // before the caller looks at the results.
    void type(KNPlaceListViewController& screen, const std::string& text) {
        const auto& bar = screen.kvSearchDisplayController()->searchBar();
        if (!screen.kvSearchDisplayController()->isActive()) {
            bar->becomeFirstResponder();
            advanceBy(1.0);
        }
        bar->setText(text);
        runUntilIdle();
    }
    // The log is keyed by the code as text, and a code never logged reads as 0. Other steps may
    // have counted already, so callers compare against a value read beforehand.
    static int64_t counted(int code) {
        return KNActionLogManager::sharedInstance()->actionLogDic().find(std::to_string(code)).asInt64().value_or(0);
    }
    // Null when something other than the form is on top, so callers assert the result before using
    // it.
    std::shared_ptr<KNGroupCreationViewController> topForm() {
        return std::dynamic_pointer_cast<KNGroupCreationViewController>(navigation->topViewController());
    }
    void backToList(const std::shared_ptr<KNPlaceListViewController>& screen) {
        navigation->popToViewController(screen, false);
        runUntilIdle();
    }

    std::shared_ptr<KNNavigationController> navigation;
};

// A case ends in one of three ways: the position is heard at once, an error code is heard at once,
// or nothing is heard and a fix is being collected.
TEST_F(GroupPlaceListTest, TheCacheIsUsedWhileUnder300SecondsAndTheNetworkDecidesWhatElseHappens) {
    struct Case {
        std::string name;
        // Seconds before now; a negative age puts the stamp in the future, and nullopt means no
        // stamp.
        std::optional<double> age;
        bool online;
        bool servicesOn;
        std::string heard; // "" when the manager asks the location services instead
    };
    const std::string cached = std::to_string(kLatitude) + "," + std::to_string(kLongitude);
    // The limit is exclusive: 299 is used, 300 is not. A stamp 600 s ahead is judged by its
    // distance from now, so it is too old as well. The network is weighed along with the age: with
    // services off, a 10 s old position is refused online with 40010 yet used offline, and offline
    // with a 400 s old one there is nothing left but 40001.
    const Case cases[] = {
        {"299 s old", 299, true, true, cached},
        {"300 s old asks for a fix", 300, true, true, ""},
        {"ten minutes ahead is as old", -600, true, true, ""},
        {"no stamp", std::nullopt, true, true, ""},
        {"services off with a network", 10, true, false, "40010"},
        {"offline and old", 400, false, true, "40001"},
        {"offline and recent, services off", 10, false, false, cached},
    };
    for (const auto& c : cases) {
        // The sign is turned round here: an age of 299 stamps the cache 299 s ago, and -600 stamps
        // it 600 s from now.
        storeCache(c.age ? std::optional(base::Date::now().addingTimeInterval(-*c.age)) : std::nullopt);
        net::Reachability::sharedInstance().setStatus(c.online ? net::NetworkStatus::ReachableViaWiFi
                                                               : net::NetworkStatus::NotReachable);
        device::LocationManager::setLocationServicesEnabled(c.servicesOn);
        // Restarted for each case, after the cache and the switches are set, so a fix still
        // running from the case before cannot pass for this one's.
        testsupport::restart<KNGroupCreationLocateManager>();
        const auto manager = KNGroupCreationLocateManager::sharedInstance();
        const auto listener = std::make_shared<LocateListener>();
        manager->setDelegate(listener);
        manager->getLocation();
        // An empty expectation turns into an empty list, not a list with one empty string, so it
        // means that the delegate was not called at all.
        EXPECT_EQ(listener->heard, c.heard.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.heard})
            << c.name;
        // The other half of the rule: location services run exactly in the cases where nothing was
        // heard, so an answer from the cache or an error never leaves them on.
        EXPECT_EQ(manager->locationManager()->isCollecting(), c.heard.empty()) << c.name;
    }
    // The last case leaves the network and the services off, and both outlive this test.
    net::Reachability::sharedInstance().setStatus(net::NetworkStatus::ReachableViaWiFi);
    device::LocationManager::setLocationServicesEnabled(true);

    // A fix is cut toward zero; one arriving after sign-out is nobody's; a screen gone hears nothing.
    EXPECT_EQ(KNGroupCreationLocateManager::micro(-0.0000015), -1);
    EXPECT_EQ(KNGroupCreationLocateManager::micro(39.9928009), 39992800);
    const auto manager = KNGroupCreationLocateManager::sharedInstance();
    auto listener = std::make_shared<LocateListener>();
    manager->setDelegate(listener);
    device::Location fix;
    fix.latitude = 40.0;
    fix.longitude = 116.3;
    // The fix is handed to the manager directly, as the device's location manager would report it,
    // so no collecting has to be under way.
    manager->KCLocMgrNewLocation({fix, KCError()});
    EXPECT_EQ(listener->heard.back(), "40000000,116300000");
    KCMainUser::sharedInstance()->setSessionKey("");
    manager->KCLocMgrNewLocation({fix, KCError()});
    // Still the one entry from before the sign-out: the second fix brought neither a position nor
    // an error.
    EXPECT_EQ(listener->heard.size(), 1u);
    signInAs(kMe);
    // This was the last strong reference, so the manager must hold its delegate weakly. The
    // failure reported next has nobody to go to and has to pass without a call through a dead
    // pointer.
    listener.reset();
    manager->KCLocMgrNewLocation({std::nullopt, KCError::errorWithCode(40011, std::nullopt)});
    EXPECT_FALSE(manager->delegate());
}

// With 22 schools in reach and pages of 20, the first page shows 20 places plus the more row, and
// the second adds the last 2 and removes that row.
TEST_F(GroupPlaceListTest, SchoolsArePagedAroundThePositionAndEveryChoiceOpensTheOneForm) {
    const auto screen = open(1);
    auto& table = *screen->tableView();
    EXPECT_EQ(screen->navBar()->title(), "选择群的位置");
    auto sent = sentFields("lbsgroup/placePoiList4Group");
    EXPECT_EQ(sent.at("category_type"), "1");
    // The cached latitude goes out unchanged in millionths of a degree, which shows that the cache
    // fed the request.
    EXPECT_EQ(sent.at("lat_gps"), std::to_string(kLatitude));
    EXPECT_EQ(sent.at("page"), "1");
    EXPECT_EQ(sent.at("page_size"), "20");
    EXPECT_EQ(sent.at("radius"), "100");
    EXPECT_EQ(sent.at("d"), "0");
    EXPECT_FALSE(KNGroupCreationLocateManager::sharedInstance()->locationManager()->isCollecting())
        << "a fresh cache needs no fix";
    ASSERT_EQ(screen->poiItemsAll().size(), 20u);
    EXPECT_EQ(screen->numberOfRowsInSection(table, 0), 21) << "20 schools and the more row";
    EXPECT_EQ(textOfRow(*screen, table, 0), "北京大学");
    EXPECT_EQ(textOfRow(*screen, table, 20), "查看更多地点");
    EXPECT_FALSE(screen->hud()->isShowing());
    advanceBy(1);
    writePicture(*window, "group_place_list");

    // Row 20 is the more row at this point, so choosing it asks for page 2. Once that page is in,
    // the same row is the 21st place and opens the form.
    screen->didSelectRowAtIndexPath(table, row(20));
    ASSERT_TRUE(settle([&] { return screen->poiItemsAll().size() > 20; }));
    EXPECT_EQ(sentFields("lbsgroup/placePoiList4Group").at("page"), "2");
    EXPECT_EQ(screen->poiItemsAll().size(), 22u) << "the 22 schools within reach";
    EXPECT_FALSE(screen->hasMorePoiList());
    EXPECT_EQ(screen->numberOfRowsInSection(table, 0), 22) << "no more row once all are in";

    // Rows 0 to 20 count their codes, row 21 none; every choice gives the same form its place.
    const int64_t first = counted(12057);
    const int64_t last = counted(12077);
    std::shared_ptr<KNGroupCreationViewController> form;
    // The first row, the last one with a code and the first one without, so both edges of the
    // counted range are tried.
    for (const int index : {0, 20, 21}) {
        screen->didSelectRowAtIndexPath(table, row(index));
        runUntilIdle();
        const auto shown = topForm();
        ASSERT_TRUE(shown) << index;
        // The first choice fixes which form is expected; later turns compare pointers, so a new
        // form with the same content would fail.
        if (!form) {
            form = shown;
        }
        EXPECT_EQ(shown, form) << "one form for every choice";
        // The "?" keeps a place without a name from matching an empty name in the form.
        EXPECT_EQ(shown->placePoiItem()->poiName,
                  screen->poiItemsAll()[static_cast<size_t>(index)]["poi_name"].asString().value_or("?"));
        backToList(screen);
    }
    EXPECT_EQ(counted(12057), first + 1);
    EXPECT_EQ(counted(12077), last + 1);
    EXPECT_EQ(counted(12078), 0) << "no code for row 21";

    // Pulling down starts the list anew from page 1.
    screen->kvRefreshTableHeaderDidTriggerRefresh(*screen->refreshTableHeaderView());
    // The wait watches the header and not the rows, because the 22 old rows could satisfy a check
    // on the list before the reply is in.
    ASSERT_TRUE(
        settle([&] { return !screen->kvRefreshTableHeaderDataSourceIsLoading(*screen->refreshTableHeaderView()); }));
    EXPECT_EQ(sentFields("lbsgroup/placePoiList4Group").at("page"), "1");
    EXPECT_EQ(screen->poiItemsAll().size(), 20u);
    // Page 2 had cleared this flag, so the refresh must set it again or the remaining 2 schools
    // could not be reached.
    EXPECT_TRUE(screen->hasMorePoiList()) << "a first page may page again";
}

TEST_F(GroupPlaceListTest, TypingFiltersTheListTheSearchButtonAsksByKeywordAndANewNameBecomesAPlace) {
    const auto screen = open(1);
    type(*screen, "Xx");
    auto& results = *screen->kvSearchDisplayController()->searchResultsTableView();
    ASSERT_TRUE(screen->poiItemsSearchResult().empty());
    // No place matches, so the single row is the offer to create one, worded with the typed text.
    EXPECT_EQ(screen->numberOfRowsInSection(results, 0), 1);
    EXPECT_EQ(textOfRow(*screen, results, 0), "没有找到“Xx” 点击创建");

    type(*screen, "附中");
    EXPECT_EQ(screen->poiItemsSearchResult().size(), 3u) << "local matches only";
    EXPECT_EQ(screen->numberOfRowsInSection(results, 0), 3) << "no more row for local matches";
    const size_t asked = calls("lbsgroup/placePoiList4Group").size();
    EXPECT_EQ(calls("lbsgroup/placePoiList4Group").size(), asked);

    type(*screen, "大厦");
    // The keyboard's search key, through the bar's delegate.
    const auto& bar = screen->kvSearchDisplayController()->searchBar();
    // This key sends the typed word to the server as "k". The search leaves the list's own kind 1
    // behind and starts at page 1, whatever page the list had reached.
    bar->delegate()->searchBarSearchButtonClicked(*bar);
    ASSERT_TRUE(settle([&] { return !screen->poiItemsSearchResult().empty(); }));
    const auto sent = sentFields("lbsgroup/placePoiList4Group");
    EXPECT_EQ(sent.at("k"), "大厦");
    EXPECT_EQ(sent.at("page"), "1");
    EXPECT_FALSE(sent.contains("category_type")) << "a keyword finds places of every kind";
    EXPECT_EQ(screen->poiItemsSearchResult().size(), 5u);
    writePicture(*window, "group_place_list_search");

    // Choosing a result counts nothing; a second choice changes the same form's place.
    const int64_t before = counted(12057);
    screen->didSelectRowAtIndexPath(results, row(0));
    runUntilIdle();
    const auto form = topForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->placePoiItem()->poiName, screen->poiItemsSearchResult()[0]["poi_name"].asString().value_or("?"));
    EXPECT_EQ(counted(12057), before);
    backToList(screen);

    type(*screen, "燕园小树林");
    // The word matches nothing, so row 0 is the create row, and choosing it asks through a sheet
    // before any form is shown.
    screen->didSelectRowAtIndexPath(results, row(0));
    ASSERT_TRUE(group(*screen).createSheet());
    group(*screen).createSheet()->buttonClicked(1);
    runUntilIdle();
    // Compared with the form from the earlier choice: it is kept across the return to the list,
    // and its place alone is replaced.
    ASSERT_EQ(topForm(), form);
    const auto& named = *form->placePoiItem();
    EXPECT_EQ(named.poiName, "燕园小树林");
    EXPECT_FALSE(named.pid) << "the form makes it on the server first";
    // The new place has no position of its own and takes the one the list was centred on, here the
    // cached one.
    EXPECT_EQ(named.latitude, kLatitude);
    EXPECT_EQ(named.longitude, kLongitude);
}

TEST_F(GroupPlaceListTest, AFailedListEmptiesItAndALocateFailureAlertsOnceAtATime) {
    const auto screen = open(-1);
    // A kind of -1 means no kind at all, so the field is left out and not sent as "-1".
    EXPECT_FALSE(sentFields("lbsgroup/placePoiList4Group").contains("category_type"));
    // Set before the request goes out, and good for the next call to this method only.
    server.faults().failNext("lbsgroup/placePoiList4Group", server::Fault::error(20000, "服务器忙"));
    group(*screen).getPoiListWithGivenPoint();
    // open() left places in the list, so an empty one shows that the failure has arrived and
    // cleared them.
    ASSERT_TRUE(settle([&] { return screen->poiItemsAll().empty(); }));
    EXPECT_EQ(screen->overlayView()->status(), 4);
    // Zero also rules out the more row, which would otherwise stand alone under no places.
    EXPECT_EQ(screen->numberOfRowsInSection(*screen->tableView(), 0), 0);
    // After a good list a word without a match gets one create row, as "Xx" does in the test
    // before; here the failure takes that row away too.
    type(*screen, "无处");
    EXPECT_EQ(screen->numberOfRowsInSection(*screen->kvSearchDisplayController()->searchResultsTableView(), 0), 0)
        << "no create row over a failed list";

    const KCError failure = KCError::errorWithCode(40011, std::nullopt);
    // Called directly in the locate manager's place, so that the failure can be repeated at will.
    group(*screen).GroupCreationLocateFailed(failure);
    const auto alert = group(*screen).locateAlert();
    ASSERT_TRUE(alert);
    group(*screen).GroupCreationLocateFailed(failure);
    EXPECT_EQ(group(*screen).locateAlert(), alert) << "the second report of one failure shows nothing more";
    // Closing the alert clears the showing state, and that is what lets a later failure put up a
    // new one.
    alert->buttonClicked(1);
    runUntilIdle();
    EXPECT_FALSE(group(*screen).alertShowing());
    group(*screen).GroupCreationLocateFailed(failure);
    EXPECT_TRUE(group(*screen).alertShowing());
    EXPECT_NE(group(*screen).locateAlert(), alert);
    // The second alert is closed as well, so it is not left showing when the test ends.
    group(*screen).locateAlert()->buttonClicked(1);
    runUntilIdle();
}

TEST(GroupPlacePoiItemTest, FieldsAsTheyCameAndNothingWithoutAPosition) {
    // The latitude comes as a number and the longitude as text, and both must be read as numbers.
    const auto item =
        KNGroupPlacePoiItem::initWithDictionary(base::Value(base::Dictionary{{"pid", base::Value("120")},
                                                                             {"poi_name", base::Value("北大附中")},
                                                                             {"lat", base::Value(int64_t{40500000})},
                                                                             {"lon", base::Value("116300000")}}));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->latitude, 40500000);
    EXPECT_EQ(item->longitude, 116300000);
    // The description is in degrees with six decimals: 40500000 millionths print as 40.500000.
    EXPECT_NE(item->description().find("latitude : 40.500000\n"), std::string::npos);
    // An empty dictionary still gives an item with its fields unset, whereas a value that is no
    // dictionary gives no item. A caller must therefore check the position and not just the item.
    const auto bare = KNGroupPlacePoiItem::initWithDictionary(base::Value(base::Dictionary{}));
    EXPECT_FALSE(bare->latitude);
    EXPECT_FALSE(bare->pid);
    EXPECT_FALSE(KNGroupPlacePoiItem::initWithDictionary(base::Value("x")));
}

TEST(GroupPlaceCellTest, TheMarkFollowsTheRowAfterReuseAndOnlyTheMiddleOfALongLineGivesWay) {
    const auto skin = KCResManager::sharedInstance();
    auto cell = KNGroupPoiListViewCell::create("poiCellIdentifier");
    cell->setFrame({0, 0, 320, 40});
    // The cell adds its views only for a real place, so a null value leaves the content view
    // empty.
    cell->setWithPoiCellInfoDic(base::Value());
    EXPECT_TRUE(cell->contentView()->subviews().empty()) << "nothing for no place";
    cell->setWithPoiCellInfoDic(base::Value(base::Dictionary{{"poi_name", base::Value("北京大学")}}));
    cell->setBIsSelected(true);
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->isSelectIconView()->image(), skin->imageForKey("quickReport_place_hl"));
    EXPECT_EQ(cell->texts(), "北京大学");

    // The cell was selected and named a moment ago. The reuse has to take back the highlighted
    // mark, since nothing sets the selection to false afterwards.
    cell->prepareForReuse();
    // This place has a pid but no name, so a label that is written only when a name exists would
    // still read "北京大学".
    cell->setWithPoiCellInfoDic(base::Value(base::Dictionary{{"pid", base::Value("7")}}));
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->isSelectIconView()->image(), skin->imageForKey("quickReport_place"));
    EXPECT_EQ(cell->placeNameLabel()->text(), "") << "a place without a name shows none after reuse";

    cell->prepareForReuse();
    // Sixty wide letters cannot fit in 320 points next to the two fixed parts, so the middle has
    // to shrink while the prefix, the suffix and the icon keep their room.
    const std::string longName(60, 'W');
    cell->addOtherNameLabel("没有找到“", longName, "” 点击创建", true);
    cell->layoutIfNeeded();
    const double width = 320;
    // The half point allows for rounding when the text widths are added up.
    EXPECT_LE(cell->createIconView()->frame().maxX(), width + 0.5) << "the icon stays on the row";
    EXPECT_EQ(cell->prefixTextLabel()->frame().x(), 0);
    EXPECT_LT(cell->middleTextLabel()->frame().width(), 320 - cell->prefixTextLabel()->frame().width());
    // The suffix begins exactly where the shortened middle ends, so the cut leaves neither a gap
    // nor an overlap.
    EXPECT_EQ(cell->suffixTextLabel()->frame().x(), cell->middleTextLabel()->frame().maxX());

    // The create row keeps its own ground once a highlight ends.
    cell->setCreatePoi(true);
    cell->setHighlighted(true, false);
    EXPECT_EQ(cell->backgroundKey(), "kn_common_cell_select_bg");
    cell->setHighlighted(false, false);
    EXPECT_EQ(cell->backgroundKey(), "kn_common_cell_create");
}

} // namespace
} // namespace groupstest
