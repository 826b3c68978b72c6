// Choosing a place: the rows built from the location cache (its site first), the more-places and create rows,
// pages of "place/poiList" after the cached first page, the local filter and the keyword search after it, the
// marked row, the picked-place dictionary, the action codes of the first rows, a list around a given point
// and what the picker says when location is off.

#include "KNClasses/Places/KNPlacePicker.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Places/KNCreatePoiViewController.h"
#include "KNClasses/Places/KNPoiListCell.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "tests/KNClasses/Places/PlacesFixture.h"

#include "platform/device/LocationManager.h"
#include "server/api/PlaceApi.h"

#include <gtest/gtest.h>

namespace {

using placestest::kLatitude;
using placestest::kLongitude;

// Keeps whatever the picker hands over, in order. A null value counts as an entry too, as that is
// how the picker reports leaving without a choice.
class Chooser final : public KNPoiListDelegate {
public:
    void didSlectedPoiItem(const base::Value& place) override { chosen.push_back(place); }
    std::vector<base::Value> chosen;
};

// The site carries no place id of any kind, which sets it apart from the places in the list: it is
// marked when there is no current choice, and picking it yields no "place_id".
const base::Dictionary kSite{{"poi_name", base::Value("北京大学")},
                             {"address", base::Value("北京市海淀区颐和园路5号")},
                             {"city", base::Value("北京")}};

class KNPoiListTest : public placestest::PlacesTest {
protected:
    // Location is allowed, and the stored data, the location cache and the action counts are
    // emptied, because all of them outlive a single test. The counts must start at zero for the
    // checks on single codes.
    KNPoiListTest() {
        device::LocationManager::setAuthorizationStatus(device::AuthorizationStatus::Authorized);
        KCDataPersistenceAssistant::clearAllData();
        KCLBSCacheManager::destory();
        KNActionLogManager::sharedInstance()->setActionLogDic({});
    }
    // The same shared state is cleared again, so tests of other screens do not find this one's
    // cached places or counts.
    ~KNPoiListTest() override {
        KCLBSCacheManager::destory();
        KCDataPersistenceAssistant::clearAllData();
        KNActionLogManager::sharedInstance()->setActionLogDic({});
    }

    // A pre-location just now at the demo point: the site and the nearest places, as the stand-in gives them.
    static void cacheNearby(size_t places, bool site = true) {
        auto record = std::make_shared<KCLocationCache>();
        record->setLatitude(kLatitude);
        record->setLongitude(kLongitude);
        base::Array nearest = server::PlaceApi::placesNear(kLatitude, kLongitude);
        // The std::min lets resize only shorten the list. A larger size would pad it with null
        // places.
        nearest.resize(std::min(places, nearest.size()));
        record->setPoiListFirstPage(nearest);
        if (site) {
            record->setGateInfo(kSite);
        }
        // The time stamp of now makes the record fresh, and a fresh record is what lets the picker
        // open without asking the server.
        record->setCacheTimeStamp(base::Date::now());
        KCLBSCacheManager::sharedInstance()->saveLocationCache(record);
    }

    // The optional `set` runs after the picker is made and before it is presented, so a given
    // point is in place when the first page is loaded. Anything set later would miss that load.
    std::shared_ptr<KNPlaceListViewController>
    openPicker(const std::function<void(KNPlaceListViewController&)>& set = {}) {
        // The picker comes from the route that other screens use, with the chooser as its
        // delegate, so the registration is covered as well.
        auto screen = KNPlacePicker::screenOf(HomeRoutes::makePlaceList(chooser));
        EXPECT_NE(screen, nullptr) << "the picker is the registered places list";
        if (!screen) {
            return nullptr;
        }
        if (set) {
            set(*screen);
        }
        present(screen);
        settle();
        return screen;
    }
    static ui::IndexPath row(int index) { return ui::IndexPath::forRow(index, 0); }
    // Reads a row through the table's own data source. A cell's texts are joined by "|", as in
    // "未名湖|1200次到访", and a row of another cell type reads as empty.
    std::string textOfRow(ui::TableView& table, int index) {
        auto& source = *std::dynamic_pointer_cast<KNPlaceListViewController>(table.dataSource());
        const auto cell = std::dynamic_pointer_cast<KNPoiListCell>(source.cellForRowAtIndexPath(table, row(index)));
        return cell ? cell->texts() : std::string();
    }
    // The search has its own table with the same controller behind it, so the controller tells the
    // full list from the results by the table it is passed.
    ui::TableView& results(KNPlaceListViewController& screen) {
        return *screen.kvSearchDisplayController()->searchResultsTableView();
    }
    // Types the text into the active search as the keyboard does.
    void type(KNPlaceListViewController& screen, const std::string& text) {
        const auto& bar = screen.kvSearchDisplayController()->searchBar();
        // Only a search that is not yet active needs the bar to be focused. A second text in the
        // same search goes straight in.
        if (!screen.kvSearchDisplayController()->isActive()) {
            bar->becomeFirstResponder();
            // The search begins once the bar's move has run.
            advanceBy(1.0);
        }
        bar->setText(text);
        runUntilIdle();
    }
    // A code that was never logged has no entry and reads as 0, so "not counted" and "counted zero
    // times" look the same here.
    int64_t counted(int code) const {
        return KNActionLogManager::sharedInstance()->actionLogDic().find(std::to_string(code)).asInt64().value_or(0);
    }

    std::shared_ptr<Chooser> chooser = std::make_shared<Chooser>();
};

TEST_F(KNPoiListTest, TheCachedSiteAndPlacesComeFirstAndTheMoreRowAsksForPageTwo) {
    cacheNearby(20);
    const auto screen = openPicker();
    ASSERT_NE(screen, nullptr);
    auto& table = *screen->tableView();
    // The 20 cached places and the site in front of them make 21 entries. The two rows after them
    // belong to the table and are not part of this list.
    ASSERT_EQ(screen->poiItemsAll().size(), 21u);
    EXPECT_EQ(screen->numberOfRowsInSection(table, 0), 23) << "21 places, more, create";
    EXPECT_EQ(callsOf("place/poiList"), 0u) << "a fresh cache answers without the server";
    EXPECT_EQ(textOfRow(table, 21), "查看更多地点");
    EXPECT_EQ(textOfRow(table, 22), "没有想要的地点？立即创建");
    EXPECT_EQ(textOfRow(table, 1), "未名湖|1200次到访");
    // Without a current choice the site (no place id) is the marked row.
    const auto marked = [&](int index) {
        return std::dynamic_pointer_cast<KNPoiListCell>(screen->cellForRowAtIndexPath(table, row(index)))
            ->bIsSelected();
    };
    EXPECT_TRUE(marked(0));
    EXPECT_FALSE(marked(1));
    writePicture(*KSAppDelegate::sharedInstance()->window(), "KNPoiListViewController");

    // With 21 places in rows 0 to 20, row 21 is the one that asks for more.
    screen->didSelectRowAtIndexPath(table, row(21));
    settle();
    // The cached places count as page 1, so the first request to the server is already for page 2.
    EXPECT_EQ(sent("place/poiList", "page"), "2");
    EXPECT_EQ(sent("place/poiList", "lat_gps"), std::to_string(kLatitude));
    EXPECT_EQ(sent("place/poiList", "radius"), "100");
    // The stand-in's second page follows the cached 21 rows, each place once: all 34 and the site.
    EXPECT_EQ(screen->poiItemsAll().size(), 35u);
    // Once the server has no further page the "more" row goes, and the create row moves up to
    // directly follow the last place.
    EXPECT_FALSE(screen->hasMorePoiList());
    const int n = static_cast<int>(screen->poiItemsAll().size());
    EXPECT_EQ(screen->numberOfRowsInSection(table, 0), n + 1);
    EXPECT_EQ(textOfRow(table, n), "没有想要的地点？立即创建");
}

TEST_F(KNPoiListTest, AnEmptyListOffersOnlyTheCreateRowWhichOpensTheForm) {
    // The record has a position but no places and no site, so it is the list that is empty, not
    // the location.
    cacheNearby(0, false);
    const auto screen = openPicker();
    ASSERT_NE(screen, nullptr);
    auto& table = *screen->tableView();
    EXPECT_EQ(screen->numberOfRowsInSection(table, 0), 1);
    EXPECT_EQ(textOfRow(table, 0), "没有想要的地点？立即创建");
    screen->didSelectRowAtIndexPath(table, row(0));
    settle();
    const auto form = std::dynamic_pointer_cast<KNCreatePoiViewController>(topModal());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->query().has_value());
    // The form receives the cached position even though no place was listed there. The 0 in "d"
    // says that the point is the device's own, where a point given by the caller sends 1.
    EXPECT_EQ(form->query()->find("lat_gps").asInt64(), kLatitude);
    EXPECT_EQ(form->query()->find("d").asInt64(), 0);

    // A created place goes on to the opener as it came.
    KNPlacePicker::of(*screen)->enterPublisherView(base::Value(base::Dictionary{{"place_id", base::Value("9000001")}}));
    ASSERT_EQ(chooser->chosen.size(), 1u);
    EXPECT_EQ(chooser->chosen.front().find("place_id").asString(), "9000001");
}

TEST_F(KNPoiListTest, PickingHandsOnThePickedPlaceAndCountsTheFirstRows) {
    // The site and 21 places fill rows 0 to 21, so row 21 is still a place and not the "more" row.
    cacheNearby(21);
    const auto screen = openPicker();
    ASSERT_NE(screen, nullptr);
    auto& table = *screen->tableView();
    screen->didSelectRowAtIndexPath(table, row(1));
    ASSERT_EQ(chooser->chosen.size(), 1u);
    const base::Value& picked = chooser->chosen.front();
    EXPECT_EQ(picked.find("place_id").asString(), "B000A7BD6C");
    EXPECT_EQ(picked.find("place_name").asString(), "未名湖");
    // Coordinates are handed on in millionths of a degree: 39993600 is 39.9936, a little north of
    // the demo point.
    EXPECT_EQ(picked.find("gps_latitude").asInt64(), 39993600);
    EXPECT_EQ(picked.find("gps_longitude").asInt64(), 116305500);
    EXPECT_FALSE(picked.contains("address")) << "only the four keys";
    EXPECT_FALSE(table.isUserInteractionEnabled()) << "the opener closes the picker; no second choice meanwhile";
    EXPECT_EQ(topModal(), screen);

    // The chooser here does not close the picker as an opener would, so the table is switched on
    // again by hand before the next picks.
    table.setUserInteractionEnabled(true);
    screen->didSelectRowAtIndexPath(table, row(20));
    screen->didSelectRowAtIndexPath(table, row(21));
    // Row 1 counts 12058 and row 20 counts 12077, which fits 12057 plus the row number. Row 21
    // would continue with 12078, but the counting stops before it.
    EXPECT_EQ(counted(12058), 1);
    EXPECT_EQ(counted(12077), 1);
    EXPECT_EQ(counted(12078), 0) << "row 21 counts nothing";

    // The site row has no id: its dictionary has no place_id.
    EXPECT_FALSE(base::Value(KNPlacePicker::pickedPlace(base::Value(kSite))).contains("place_id"));

    screen->backButtonAction();
    settle();
    // Three picks and the null sent on leaving make four entries.
    ASSERT_EQ(chooser->chosen.size(), 4u);
    EXPECT_TRUE(chooser->chosen.back().isNull()) << "leaving tells the opener there was no choice";
    EXPECT_NE(topModal(), screen);
}

TEST_F(KNPoiListTest, TheFilterShowsLocalMatchesAndTheSearchButtonAddsTheServersPage) {
    // Without the site, all 20 entries are places and the filter's single match cannot be the
    // site.
    cacheNearby(20, false);
    const auto screen = openPicker();
    ASSERT_NE(screen, nullptr);
    type(*screen, "咖啡");
    ASSERT_TRUE(screen->kvSearchDisplayController()->isActive());
    // 万泉河咖啡馆 is among the 20 nearest; 雕刻时光咖啡 is not.
    ASSERT_EQ(screen->poiItemsSearchResult().size(), 1u);
    auto& list = results(*screen);
    EXPECT_EQ(screen->numberOfRowsInSection(list, 0), 3) << "the match, more, create";
    EXPECT_EQ(screen->titleForHeaderInSection(list, 0), "搜索结果");
    EXPECT_EQ(textOfRow(list, 1), "查看更多地点");
    // The typed text is a label of its own between the two fixed parts, which is why it stands
    // between bars here.
    EXPECT_EQ(textOfRow(list, 2), "创建地点\"|咖啡|\"并使用");
    EXPECT_EQ(callsOf("place/poiList"), 0u) << "typing filters locally";

    // The keyboard's search key, through the bar's delegate.
    const auto& bar = screen->kvSearchDisplayController()->searchBar();
    bar->delegate()->searchBarSearchButtonClicked(*bar);
    settle();
    EXPECT_EQ(sent("place/poiList", "k"), "咖啡");
    // The keyword search starts at the server's first page. The local match is no page of it,
    // unlike the cached list, which stands for page 1.
    EXPECT_EQ(sent("place/poiList", "page"), "1");
    // The local match first, then the server's page without it again: both cafés within 5 km.
    ASSERT_EQ(screen->poiItemsSearchResult().size(), 2u);
    EXPECT_EQ(screen->poiItemsSearchResult()[0].find("poi_name").asString(), "万泉河咖啡馆");
    EXPECT_EQ(screen->poiItemsSearchResult()[1].find("poi_name").asString(), "雕刻时光咖啡");
    EXPECT_FALSE(screen->hasMoreSearchList());
    writePicture(*KSAppDelegate::sharedInstance()->window(), "KNPoiListViewController_search");

    // New text filters the local places afresh, so the two cafés from the last search must not
    // stay in the results.
    type(*screen, "不存在的地方");
    EXPECT_TRUE(screen->poiItemsSearchResult().empty());
    EXPECT_EQ(textOfRow(list, 0), "查看更多地点");
    EXPECT_EQ(textOfRow(list, 1), "创建地点\"|不存在的地方|\"并使用");
    // With no local match the "more" row moves up to row 0, and tapping it sends the keyword just
    // as the search key does.
    screen->didSelectRowAtIndexPath(list, row(0));
    settle();
    EXPECT_EQ(sent("place/poiList", "k"), "不存在的地方");
    // There are still two rows, but an empty answer turns the first from "more" into the notice
    // that nothing was found. The create row stays below it.
    EXPECT_EQ(screen->numberOfRowsInSection(list, 0), 2);
    EXPECT_EQ(textOfRow(list, 0), "没有找到相关结果，您可以换个词语搜索");

    screen->didSelectRowAtIndexPath(list, row(1));
    settle();
    const auto form = std::dynamic_pointer_cast<KNCreatePoiViewController>(topModal());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->poiNameField()->text(), "不存在的地方") << "the typed name goes to the form";
}

TEST_F(KNPoiListTest, AroundAGivenPointTheFirstPageComesFromTheServerAndARefreshDoesNotRepeatIt) {
    const auto screen = openPicker([](KNPlaceListViewController& picker) {
        // The longitude comes first in this call, the reverse of the usual order. Swapped
        // arguments would compile without complaint, as both are plain numbers.
        KNPlacePicker::of(picker)->initWithLongitude(kLongitude, kLatitude, "B000A7BDB6");
    });
    ASSERT_NE(screen, nullptr);
    // Nothing was cached in this test, so the places have to come from the server, and the request
    // must say that the point was given.
    EXPECT_EQ(sent("place/poiList", "d"), "1") << "a given point is sent as such";
    EXPECT_EQ(sent("place/poiList", "page"), "1");
    // Around a given point there is no site row, so the 20 entries are all places from the
    // server's page.
    ASSERT_EQ(screen->poiItemsAll().size(), 20u);
    auto& table = *screen->tableView();
    int marked = 0;
    // Goes through every place to show that the mark sits on the caller's id and on no other row,
    // the first row included.
    for (int index = 0; index < 20; ++index) {
        const auto cell = std::dynamic_pointer_cast<KNPoiListCell>(screen->cellForRowAtIndexPath(table, row(index)));
        marked += cell->bIsSelected() ? 1 : 0;
        if (cell->bIsSelected()) {
            EXPECT_EQ(screen->poiItemsAll()[static_cast<size_t>(index)].find("pid").asString(), "B000A7BDB6");
        }
    }
    EXPECT_EQ(marked, 1) << "only the caller's place";

    screen->kvRefreshTableHeaderDidTriggerRefresh(*screen->refreshTableHeaderView());
    // The loading flag must be up as soon as the pull is reported, before any reply has arrived.
    EXPECT_TRUE(screen->isLoading());
    settle();
    // A refresh replaces the first page. Adding the same page again would give 40 entries.
    EXPECT_EQ(screen->poiItemsAll().size(), 20u);
    EXPECT_FALSE(screen->isLoading());
}

TEST_F(KNPoiListTest, FromAFreshDeviceThePlacesComeFromLocatingAndThePreLocation) {
    device::Location campus;
    campus.latitude = 39.9928;
    campus.longitude = 116.3055;
    // The device has a position but no cached record, so the picker has to locate first and then
    // ask the server for the places around it.
    device::LocationManager::setDevicePosition(campus);
    const auto screen = openPicker();
    ASSERT_NE(screen, nullptr);
    // Checked before time moves on: the picker opens empty rather than waiting for a position.
    EXPECT_TRUE(screen->poiItemsAll().empty()) << "no earlier record";
    // Locating takes simulated time, so the clock is moved on before the requests are left to
    // finish.
    advanceBy(3.0);
    settle();
    EXPECT_EQ(callsOf("place/preLocate"), 1u);
    // The site takes the first entry here too, so the nearest place is at index 1, as with a
    // cached record.
    EXPECT_EQ(screen->poiItemsAll().size(), 21u) << "the site and the 20 nearest places";
    EXPECT_EQ(screen->poiItemsAll()[1].find("poi_name").asString(), "未名湖");
}

TEST_F(KNPoiListTest, LocationOffAsksToSwitchItOnAndCreatesNothing) {
    // Overrides the status from the constructor, and has to do so before the picker opens, since
    // the picker asks on opening.
    device::LocationManager::setAuthorizationStatus(device::AuthorizationStatus::Denied);
    const auto screen = openPicker();
    ASSERT_NE(screen, nullptr);
    advanceBy(1.0);
    ASSERT_FALSE(shown->alerts().empty()) << "the open-location alert";
    auto& table = *screen->tableView();
    // The create row is offered even without location. Refusing is left to the tap on it.
    EXPECT_EQ(screen->numberOfRowsInSection(table, 0), 1);
    // One alert is already there from opening, so the tap is judged by the one it adds.
    const size_t alerts = shown->alerts().size();
    screen->didSelectRowAtIndexPath(table, row(0));
    settle();
    EXPECT_EQ(shown->alerts().size(), alerts + 1);
    EXPECT_EQ(topModal(), screen) << "no form without location";
}

} // namespace
