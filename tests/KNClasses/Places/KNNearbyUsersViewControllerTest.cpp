// Nearby people: the agreement kept per member, the permission screen that asks for location services before
// storing it, the list that pages around the cached pre-location with the gender filter in its title, and
// withdrawing the position, which forgets the agreement.

#include "KNClasses/Places/KNNearbyUsersViewController.h"

#include "KNClasses/Floors/Location/KCLBSCacheManager.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Places/PlacesRoutes.h"
#include "tests/KNClasses/Places/PlacesFixture.h"

#include "KCCommon/DataPersistence/KCDataPersistenceAssistant.h"
#include "KCCommon/KCMainUser.h"
#include "platform/device/LocationManager.h"

#include <gtest/gtest.h>

namespace {

// Stands for the member home a row opens: the parameters it was opened with.
class NearbyHomeScreen : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    // The factory creates this screen, so the test holds no pointer to it. The parameters go into
    // a static member, where they can be read after the row is tapped.
    void initWithParams(const base::Value& params) override { opened = params; }
    inline static base::Value opened;
};

class KNNearbyUsersTest : public placestest::PlacesTest {
protected:
    // The authorization status, the stored data and the location cache are shared by the whole
    // process. Setting them here keeps one test's denied status or cached position from reaching
    // the next.
    KNNearbyUsersTest() {
        device::LocationManager::setAuthorizationStatus(device::AuthorizationStatus::Authorized);
        KCDataPersistenceAssistant::clearAllData();
        KCLBSCacheManager::destory();
    }
    // The agreement is withdrawn first, while the stored data is still there, and then the cache
    // and the data are cleared.
    ~KNNearbyUsersTest() override {
        KNNearbyUsersPermissionViewController::removeNearByDetection();
        KCLBSCacheManager::destory();
        KCDataPersistenceAssistant::clearAllData();
    }
    // Stores a position as if it had just been found. Coordinates are whole millionths of a
    // degree, so 39992800 means 39.9928, and the time stamp of now makes the record a recent one.
    static void cacheHere() {
        auto record = std::make_shared<KCLocationCache>();
        record->setLatitude(39992800);
        record->setLongitude(116305500);
        record->setCacheTimeStamp(base::Date::now());
        KCLBSCacheManager::sharedInstance()->saveLocationCache(record);
    }
};

TEST_F(KNNearbyUsersTest, TheAgreementBelongsToOneMemberAndWantsLocationServices) {
    EXPECT_FALSE(KNNearbyUsersPermissionViewController::isNearbyDetectionPermissive());
    KNNearbyUsersPermissionViewController::permitNearByDetection();
    // The member's id is part of the key, which is what keeps two members on one device apart.
    // Without an id the key ends in 0.
    EXPECT_EQ(KNNearbyUsersPermissionViewController::keyForRecordingPermission(),
              "kNearByPermissionKeyPre_" + std::to_string(KCMainUser::sharedInstance()->userId().value_or(0)));
    EXPECT_TRUE(KNNearbyUsersPermissionViewController::isNearbyDetectionPermissive());
    const auto me = KCMainUser::sharedInstance()->userId();
    // The id is 2^32 + 101, so it fits only in 64 bits. A key built from an id cut to 32 bits
    // would end in 101.
    KCMainUser::sharedInstance()->setUserId(4294967397);
    EXPECT_FALSE(KNNearbyUsersPermissionViewController::isNearbyDetectionPermissive()) << "another member";
    // The first member has to be back before the withdrawal, since the key follows whoever is the
    // current member.
    KCMainUser::sharedInstance()->setUserId(me);
    KNNearbyUsersPermissionViewController::removeNearByDetection();
    EXPECT_FALSE(KNNearbyUsersPermissionViewController::isNearbyDetectionPermissive());

    // From here on location services are refused, and no agreement is stored, so the button has to
    // deal with the missing services first.
    device::LocationManager::setAuthorizationStatus(device::AuthorizationStatus::Denied);
    auto permission =
        std::dynamic_pointer_cast<KNNearbyUsersPermissionViewController>(PlacesRoutes::kNearbyPermission.make({}));
    ASSERT_NE(permission, nullptr);
    present(permission);
    settle();
    writePicture(*permission->view(), "nearby_permission");
    // Counted after the screen has settled, so that only an alert caused by the button makes the
    // difference.
    const size_t alerts = shown->alerts().size();
    permission->bottomView()->permissionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    settle();
    EXPECT_EQ(shown->alerts().size(), alerts + 1) << "asks to switch location services on";
    EXPECT_FALSE(KNNearbyUsersPermissionViewController::isNearbyDetectionPermissive()) << "and stores nothing";
}

TEST_F(KNNearbyUsersTest, TheListPagesAroundThePreLocationWithTheFilterInItsTitle) {
    // The position must be cached before the screen opens, because the first request takes its
    // coordinates from it.
    cacheHere();
    auto list = std::dynamic_pointer_cast<KNNearbyUsersViewController>(PlacesRoutes::kNearbyUsers.make({}));
    ASSERT_NE(list, nullptr);
    present(list);
    // The people arrive with an asynchronous reply, so the test runs until the model has some
    // before it reads the request or the rows.
    ASSERT_TRUE(runUntil([&] { return !list->model()->userItems().empty(); }));
    settle();
    const auto sent = server.lastRequest("place/getNearbyUsers");
    ASSERT_TRUE(sent);
    // The coordinate travels as the cached whole number written out as text, not as decimal
    // degrees.
    EXPECT_EQ(sent->params.value("lat"), "39992800");
    EXPECT_EQ(list->titleString(), "附近的人（全部）");
    auto& table = *list->tableView();
    EXPECT_EQ(list->numberOfRowsInSection(table, 0), 51) << "50 people and the load-more row";
    writePicture(*list->view(), "nearby_list");

    list->reloadModelWithGender(KNNearbyUsersModel::kWomen);
    // The title follows the chosen filter at once, without waiting for the server's reply.
    EXPECT_EQ(list->titleString(), "附近的人（女生）");
    // People from the earlier list could satisfy the first condition alone, so the request must
    // also have ended before the new list is read.
    ASSERT_TRUE(runUntil([&] { return !list->model()->userItems().empty() && !list->model()->isRequesting(); }));
    settle();
    EXPECT_EQ(server.lastRequest("place/getNearbyUsers")->params.value("condition"), "2");
    // A new filter starts again at page 0, since pages of the unfiltered list mean nothing in the
    // filtered one.
    EXPECT_EQ(server.lastRequest("place/getNearbyUsers")->params.value("page"), "0");
    // Asking the data source directly gives the cell without depending on what the table has
    // scrolled into view.
    const auto cell =
        std::dynamic_pointer_cast<KNNearbyUserCell>(list->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->genderView()->isHidden());
    EXPECT_FALSE(cell->explanationsLabel()->text().empty());

    // A person opens their home as seen from the nearby list.
    KNControllerFactory::registerClass(KNControllerClass::of<NearbyHomeScreen>("NearbyHomeScreen"));
    // The "userhome" address now leads to the recording screen. The name must match the one
    // registered just before, as the factory joins the two by it.
    KNControllerFactory::registerControllerWithURL("userhome", "NearbyHomeScreen");
    list->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
    settle();
    // Reading the parameters back through the route checks that both sides agree on their form,
    // not just that a screen opened.
    const auto home = HomeRoutes::UserHome::fromValue(NearbyHomeScreen::opened);
    EXPECT_EQ(home.fid, list->model()->userItems()[0].userId);
    EXPECT_TRUE(home.fromNearby);

    // An agreement is stored first, so that the withdrawal has something to forget.
    KNNearbyUsersPermissionViewController::permitNearByDetection();
    list->removeNearByDetection();
    // The agreement does not have to be gone when the call returns, so the test runs until it is
    // and then checks that the server was asked as well.
    ASSERT_TRUE(runUntil([&] { return !KNNearbyUsersPermissionViewController::isNearbyDetectionPermissive(); }));
    EXPECT_TRUE(server.lastRequest("place/removeLocateInfo").has_value());
}

} // namespace
