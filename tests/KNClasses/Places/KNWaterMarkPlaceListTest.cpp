// The watermark editor's place button opens the place picker over it, the city of the weather its first row
// and marked; a chosen place is shown by the watermark pages and marked when the list opens again.

#include "KNClasses/Floors/ImageEditing/KNWaterMarkEditViewController.h"
#include "KNClasses/Floors/ImageEditing/KNWeatherPaser.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Places/KNPlacePicker.h"
#include "KNClasses/Places/KNPoiListCell.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "tests/KNClasses/Places/PlacesFixture.h"

#include "platform/base/UserDefaults.h"
#include "platform/device/LocationManager.h"
#include "platform/ui/Application.h"
#include "server/api/PlaceApi.h"

#include <gtest/gtest.h>

namespace {

// Adds a cached weather item with a city and a cached location with nearby places to the places
// fixture, so the picker can fill its list without a live fix. The caches are process-wide, so
// they are emptied both before and after each test.
class WaterMarkPlaceTest : public placestest::PlacesTest {
protected:
    WaterMarkPlaceTest() {
        // Set in the constructor because SetUp launches the application, which must already find
        // the location service authorized.
        device::LocationManager::setAuthorizationStatus(device::AuthorizationStatus::Authorized);
        KCDataPersistenceAssistant::clearAllData();
        KCLBSCacheManager::destory();
    }
    ~WaterMarkPlaceTest() override {
        // The weather is kept in the user defaults, which outlive the fixture, so both of its keys
        // are removed here by hand.
        auto& defaults = base::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey(KNWeatherPaser::keyForLastCampWeatherItem);
        defaults.removeObjectForKey(KNWeatherPaser::keyForLastCampDate);
        KCLBSCacheManager::destory();
        KCDataPersistenceAssistant::clearAllData();
    }
    void SetUp() override {
        PlacesTest::SetUp();
        KNWeatherItem weather;
        weather.temperatureString = "21";
        weather.cityName = "北京";
        KNWeatherPaser::saveWeatherToCach(weather);
        // A pre-location just now: the nearest places as the stand-in gives them.
        auto record = std::make_shared<KCLocationCache>();
        record->setLatitude(placestest::kLatitude);
        record->setLongitude(placestest::kLongitude);
        base::Array nearest = server::PlaceApi::placesNear(placestest::kLatitude, placestest::kLongitude);
        // Shortens the page to ten places at most. The minimum matters for a shorter list, which a
        // plain resize to ten would fill up with empty entries.
        nearest.resize(std::min<size_t>(10, nearest.size()));
        record->setPoiListFirstPage(nearest);
        record->setCacheTimeStamp(base::Date::now());
        KCLBSCacheManager::sharedInstance()->saveLocationCache(record);
    }
    // Asks the controller for the cell instead of looking among the visible ones, so the row need
    // not be on screen. A cell of another class gives an empty text.
    static std::string textOfRow(KNPlaceListViewController& list, int index) {
        auto& table = *list.tableView();
        const auto cell = std::dynamic_pointer_cast<KNPoiListCell>(
            list.cellForRowAtIndexPath(table, ui::IndexPath::forRow(index, 0)));
        return cell ? cell->texts() : std::string();
    }
    // Unlike textOfRow this doesn't check the cast, so it may only be asked about rows that hold a
    // KNPoiListCell.
    static bool marked(KNPlaceListViewController& list, int index) {
        auto& table = *list.tableView();
        return std::dynamic_pointer_cast<KNPoiListCell>(
                   list.cellForRowAtIndexPath(table, ui::IndexPath::forRow(index, 0)))
            ->bIsSelected();
    }
};

} // namespace

TEST_F(WaterMarkPlaceTest, TheCityComesFirstAndTheChosenPlaceReachesThePagesAndIsMarkedNextTime) {
    auto bitmap = gfx::Bitmap::create(640, 480, true);
    const auto screen = KNWaterMarkEditViewController::initWithImage(gfx::Image::create(bitmap));
    present(screen);
    settle();
    ASSERT_FALSE(screen->locationButton()->isHidden()) << "the first layout shows a place";
    tap(*screen->locationButton());
    settle();
    auto list = KNPlacePicker::screenOf(topModal());
    ASSERT_TRUE(list);
    // The editor runs without a status bar and the picker with one; the bar is hidden again once
    // the picker has closed.
    EXPECT_FALSE(ui::Application::sharedInstance().isStatusBarHidden());
    EXPECT_EQ(textOfRow(*list, 0), "北京");
    EXPECT_TRUE(marked(*list, 0)) << "the city is the place until one is chosen";
    writePicture(*KSAppDelegate::sharedInstance()->window(), "watermark_place_list");

    // The items count the city as number 0 just as the rows do, so item 1 is the place shown in
    // row 1.
    const base::Value& second = list->poiItemsAll().at(1);
    // Copied into a string of its own, since the name is still compared after this list has been
    // replaced by the second one.
    const std::string name(second.find("poi_name").asString().value_or(""));
    ASSERT_FALSE(name.empty());
    list->didSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(1, 0));
    settle();
    EXPECT_EQ(topModal(), screen);
    EXPECT_TRUE(ui::Application::sharedInstance().isStatusBarHidden());
    EXPECT_EQ(screen->waterScrollView()->weatherItem()->poiName, name);
    EXPECT_EQ(screen->waterScrollView()->pagesArray()[0]->locationLabel()->text(), name);
    // Has to hold before going on: the message of a later check dereferences the id.
    ASSERT_TRUE(screen->placeId());

    tap(*screen->locationButton());
    settle();
    // The picker is opened afresh, so a mark on row 1 can only come from the place id the editor
    // handed over.
    list = KNPlacePicker::screenOf(topModal());
    ASSERT_TRUE(list);
    EXPECT_FALSE(marked(*list, 0));
    EXPECT_TRUE(marked(*list, 1)) << *screen->placeId();
    // Back without a choice changes nothing.
    list->backButtonAction();
    settle();
    EXPECT_EQ(topModal(), screen);
    EXPECT_EQ(screen->waterScrollView()->weatherItem()->poiName, name);
}
