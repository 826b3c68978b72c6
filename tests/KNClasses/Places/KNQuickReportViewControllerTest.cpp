// The quick check-in chooser: the last pre-location's site and places without a server call, rows with their
// visits and marks, a chosen or typed place handed to the opener, the empty name refused, the action codes.

#include "KNClasses/Places/KNQuickReportViewController.h"
#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Places/KNQuickReportTableViewCell.h"
#include "KNClasses/Places/PlacesRoutes.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "tests/KNClasses/Places/PlacesFixture.h"

#include "server/api/PlaceApi.h"

#include <gtest/gtest.h>

namespace {

using placestest::kLatitude;
using placestest::kLongitude;

// Receives the chosen place as a dictionary and stores it as a value, so the tests can look keys
// up with find().
class Page final : public KNQuickReportViewControllerDelegate {
public:
    void quickReportSendPOIInfo(const base::Dictionary& place) override { places.emplace_back(place); }
    std::vector<base::Value> places;
};

class KNQuickReportTest : public placestest::PlacesTest {
protected:
    // The chooser reads the last cached position and adds to the shared action counts, so both
    // start empty for each test.
    KNQuickReportTest() {
        KCDataPersistenceAssistant::clearAllData();
        KCLBSCacheManager::destory();
        KNActionLogManager::sharedInstance()->setActionLogDic({});
    }
    ~KNQuickReportTest() override {
        KCLBSCacheManager::destory();
        KCDataPersistenceAssistant::clearAllData();
        KNActionLogManager::sharedInstance()->setActionLogDic({});
    }
    static void cacheNearby() {
        auto record = std::make_shared<KCLocationCache>();
        record->setLatitude(kLatitude);
        record->setLongitude(kLongitude);
        base::Array nearest = server::PlaceApi::placesNear(kLatitude, kLongitude);
        // The list is cut to the 20 nearest, which with the site makes the 21 rows expected below.
        nearest.resize(20);
        // Taking the visits from index 2 gives one place without a visits line. It appears in row
        // 3, because the site takes row 0.
        nearest[2].erase("total_vistited");
        record->setPoiListFirstPage(nearest);
        record->setGateInfo(base::Dictionary{{"poi_name", base::Value("北京大学")},
                                             {"address", base::Value("北京市海淀区颐和园路5号")}});
        record->setCacheTimeStamp(base::Date::now());
        KCLBSCacheManager::sharedInstance()->saveLocationCache(record);
    }
    // The page is passed in as the delegate when the screen is made, so each place handed over
    // ends up in page->places.
    std::shared_ptr<KNQuickReportViewController> openChooser() {
        auto screen = std::dynamic_pointer_cast<KNQuickReportViewController>(PlacesRoutes::makeQuickReport(page));
        EXPECT_NE(screen, nullptr);
        if (screen) {
            present(screen);
        }
        return screen;
    }
    // Asks the controller for the cell directly, so a row can be checked whether or not the table
    // shows it.
    std::shared_ptr<KNQuickReportTableViewCell> cellAt(KNQuickReportViewController& screen, int row) {
        return std::dynamic_pointer_cast<KNQuickReportTableViewCell>(
            screen.cellForRowAtIndexPath(*screen.tableView(), ui::IndexPath::forRow(row, 0)));
    }
    // Fills the name field and confirms as the button would. The second that follows gives the
    // chooser time to close, or to show that it stays.
    void typeAndConfirm(KNQuickReportViewController& screen, const std::string& text) {
        screen.footView();
        screen.textField()->setText(text);
        screen.buttonAction();
        advanceBy(1.0);
    }
    // The log is keyed by the code written as text, and a code without an entry reads as 0.
    int64_t counted(int code) const {
        return KNActionLogManager::sharedInstance()->actionLogDic().find(std::to_string(code)).asInt64().value_or(0);
    }

    std::shared_ptr<Page> page = std::make_shared<Page>();
};

TEST_F(KNQuickReportTest, TheLastPreLocationIsListedWithoutTheServer) {
    cacheNearby();
    const auto screen = openChooser();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->numberOfRowsInSection(*screen->tableView(), 0), 21);
    // Both requests are ruled out at once: neither the list of places nor a new pre-location is
    // needed when a record is cached.
    EXPECT_EQ(callsOf("place/poiList") + callsOf("place/preLocate"), 0u);

    const auto site = cellAt(*screen, 0);
    EXPECT_TRUE(site->itemData()->isInfo) << "the site has no place id";
    const auto lake = cellAt(*screen, 1);
    EXPECT_EQ(lake->nameLabel()->text(), "未名湖");
    EXPECT_EQ(lake->detailLabel()->text(), "1200次到访");
    EXPECT_TRUE(lake->itemData()->isSelected) << "the member checked in there";
    const auto unvisited = cellAt(*screen, 3);
    // A place without a visit count has an empty line, not one that reads as zero visits.
    EXPECT_TRUE(unvisited->detailLabel()->text().empty());
    // A cell taken straight from the controller has not been sized by the table, so it gets a
    // row's frame and is laid out before its label is measured.
    unvisited->setFrame({0, 0, 320, KNQuickReportViewController::kRowHeight});
    unvisited->layoutIfNeeded();
    EXPECT_EQ(unvisited->nameLabel()->frame().midY(), KNQuickReportViewController::kRowHeight / 2)
        << "without a visits line the name is centred";
    writePicture(*KSAppDelegate::sharedInstance()->window(), "KNQuickReportViewController");

    // Row 5 is the fifth place, index 4 of the cached list, as the site comes before it.
    screen->didSelectRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(5, 0));
    advanceBy(1.0);
    ASSERT_EQ(page->places.size(), 1u);
    // The whole cached entry is handed over under its own keys, such as "pid" and
    // "total_vistited". The places picker, by contrast, passes on just four renamed keys.
    EXPECT_EQ(page->places[0].find("pid").asString(), "B000A7BE00") << "the entry as the list holds it";
    EXPECT_TRUE(page->places[0].contains("total_vistited"));
    EXPECT_EQ(counted(12012), 1);
    EXPECT_NE(topModal(), screen);
}

TEST_F(KNQuickReportTest, ATypedPlaceGoesWithTheCachesPointAndAnEmptyNameIsRefused) {
    // No record is cached here, so the list is empty and the typed place has no position to take
    // over.
    const auto screen = openChooser();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->numberOfRowsInSection(*screen->tableView(), 0), 0) << "no pre-location yet";
    typeAndConfirm(*screen, "");
    EXPECT_TRUE(page->places.empty());
    EXPECT_EQ(topModal(), screen) << "the chooser stays";

    // The refused attempt left the same chooser open, so the second one goes through the same
    // field.
    typeAndConfirm(*screen, "西单");
    ASSERT_EQ(page->places.size(), 1u);
    const base::Value& typed = page->places[0];
    EXPECT_EQ(typed.find("poi_name").asString(), "西单");
    // A typed place has the keys of a listed one, but its id is an empty text and its coordinates
    // are 0 because no position is cached.
    EXPECT_EQ(typed.find("pid").asString(), "");
    EXPECT_EQ(typed.find("lat").asInt64(), 0);
    EXPECT_EQ(typed.find("lon").asInt64(), 0);
    // Two confirmations gave one count, so the refused empty name was not logged as a typed place.
    EXPECT_EQ(counted(12079), 1);
    EXPECT_NE(topModal(), screen);
}

TEST_F(KNQuickReportTest, BackClosesWithoutAWord) {
    cacheNearby();
    const auto screen = openChooser();
    ASSERT_NE(screen, nullptr);
    // The 21 rows end at index 20, so row 21 is just past the end. The tap must be ignored,
    // without handing over a place.
    screen->didSelectRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(21, 0));
    EXPECT_TRUE(page->places.empty()) << "past the rows";
    screen->backButtonAction();
    advanceBy(1.0);
    // Leaving sends nothing at all, unlike the places picker, which sends a null value. An opener
    // cannot wait for an answer here.
    EXPECT_TRUE(page->places.empty());
    EXPECT_NE(topModal(), screen);
}

} // namespace
