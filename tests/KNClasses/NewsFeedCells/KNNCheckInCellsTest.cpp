// Check-ins and their merchant promotion: the block's layout for every promotion and order kind, the cell's
// own taps, and the tracking requests that promoted clicks send to the stand-in's web host.

#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNCheckInFeedCell.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNCheckInStatic.h"
#include "KNClasses/NewsFeedCells/Module/NewsFeedCellsModule.h"
#include "tests/KNClasses/NewsFeed/FeedScreenFixture.h"
#include "tests/KNClasses/NewsFeedCells/FeedCellsFixture.h"

#include "KCCommon/KCMainUser.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/Json.h"
#include "platform/device/UrlOpener.h"
#include "platform/ui/AlertView.h"
#include "server/api/FeedApi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the promotion block on its own first, then inside a cell on a running screen. The block
// tests build views from small JSON texts and compare frames, labels and tracking addresses
// directly. The tracking tests take feeds from the server's world, put a cell in a window, tap it
// and read back what the web host received. Requests travel asynchronously there, so the number of
// clicks is waited for before their contents are compared. JSON that fails to parse marks the test
// failed and goes on as an empty value.
base::Value KNNCheckInCellsTestJson(const std::string& text) {
    auto result = base::Json::read(text);
    EXPECT_TRUE(result) << text;
    return std::move(result).value_or(base::Value());
}

class KNNCheckInBlockTest : public testsupport::FeedCellsTest {};

TEST_F(KNNCheckInBlockTest, PromotionBlockForEachPromotionAndOrderKind) {
    struct Case {
        const char* para;
        const char* iconKey; // "" for none
        // 0 means the position is not compared, because the icon then follows the measured end of
        // the name. The first row can state 70 since an empty name measures nothing: 65 + 0 + 5.
        double iconX;
        // In the block's own coordinates, whatever x the block is placed at. In the group-buy row
        // the icon stands at 65 in front of the name, which moves to 85.
        double nameX;
        double nameWidth;
        // True in the two rows that also expect a button; both give orderNum3G and a nonzero
        // actionType. The row with actionType 0 and the one without orderNum3G expect neither line
        // nor button.
        bool line;
        const char* button; // "" for none
    };
    const Case cases[] = {
        {R"({})", "renzheng", 70, 65, 170, false, ""},
        {R"({"name": "店", "promotionType": 1, "actionType": 1, "orderNum3G": "1"})", "youhui", 0, 65, 110, true,
         "电话"},
        {R"({"name": "店", "promotionType": 2, "actionType": 2, "orderNum3G": "1"})", "tuan", 65, 85, 120, true,
         "闪购"},
        {R"({"name": "店", "promotionType": 5, "actionType": 0, "orderNum3G": "1"})", "", 0, 65, 140, false, ""},
        {R"({"name": "店", "promotionType": 0, "actionType": 1})", "renzheng", 0, 65, 170, false, ""},
    };
    auto skin = KCResManager::sharedInstance();
    for (const auto& c : cases) {
        auto block = KNNCheckInView::create({46, 0, 264, 70}, KNNCheckInCellsTestJson(c.para), 8026);
        EXPECT_EQ(block->nameLabel()->frame().x(), c.nameX) << c.para;
        EXPECT_EQ(block->nameLabel()->frame().width(), c.nameWidth) << c.para;
        if (*c.iconKey) {
            ASSERT_TRUE(block->tagView()) << c.para;
            EXPECT_EQ(block->tagView()->image(), skin->imageForKey(c.iconKey)) << c.para;
            if (c.iconX > 0) {
                EXPECT_EQ(block->tagView()->frame().x(), c.iconX) << c.para;
            }
        } else {
            EXPECT_FALSE(block->tagView()) << c.para;
        }
        EXPECT_EQ(block->cutline() != nullptr, c.line) << c.para;
        if (*c.button) {
            ASSERT_TRUE(block->phoneView()) << c.para;
            // The line fills 220 to 221 and the button starts right there, ending at 261 inside
            // the 264-wide block. Both leave 10 points above and below in its 70 points of height.
            EXPECT_EQ(block->cutline()->frame(), gfx::Rect(220, 10, 1, 50));
            EXPECT_EQ(block->phoneView()->frame(), gfx::Rect(221, 10, 40, 50));
            EXPECT_EQ(block->phoneView()->phoneLabel()->text(), c.button);
        } else {
            EXPECT_FALSE(block->phoneView()) << c.para;
        }
    }
    // The description: the promotion's own words for promotions and group buys, the merchant's otherwise.
    const auto promoted = KNNCheckInView::create(
        {0, 0, 264, 70}, KNNCheckInCellsTestJson(R"({"promotionType": 2, "promotionDesc": "a", "description": "b"})"),
        8026);
    EXPECT_EQ(promoted->descriptionLabel()->text(), "a");
    const auto other = KNNCheckInView::create(
        {0, 0, 264, 70}, KNNCheckInCellsTestJson(R"({"promotionType": 5, "promotionDesc": "a", "description": "b"})"),
        8026);
    EXPECT_EQ(other->descriptionLabel()->text(), "b");
    EXPECT_EQ(other->descriptionLabel()->frame().width(), 200);

    // A long name is cut at its end; the icon after it sits at the label's right end.
    const auto longName =
        KNNCheckInView::create({0, 0, 264, 70},
                               KNNCheckInCellsTestJson(R"({"name": ")" + std::string(60, 'n') +
                                                       R"(", "promotionType": 1, "orderNum3G": "1"})"),
                               8026);
    // The 60 letters need more than the label's 110 points, so the icon lands at 180, 5 points
    // after the label's end and not after the full text.
    EXPECT_EQ(longName->tagView()->frame().x(), 65 + 110 + 5);
}

// A tracking address is the feed's ss_click_url with the encoded target appended, then
// platformref, uid, action_type and nc. The base must therefore end in its open url= parameter, as
// the sample does. The third argument becomes action_type and the fourth nc.
TEST_F(KNNCheckInBlockTest, TrackingAddressesNeedTheirBase) {
    // The uid parameter comes from this shared user object, so it has to be set before an address
    // is built.
    KCMainUser::sharedInstance()->setUserId(int64_t{42});
    const base::Value para = KNNCheckInCellsTestJson(R"({"ss_click_url": "http://t/c?id=1&url="})");
    // Colon, slashes, hyphen and plus of the target are all escaped: a-b+c becomes a%2Db%2Bc.
    EXPECT_EQ(KNNCheckInStatic::trackingAddress(para, "http://m/a-b+c", 2, 0),
              "http://t/c?id=1&url=http%3A%2F%2Fm%2Fa%2Db%2Bc&platformref=3G&uid=42&action_type=2&nc=0");
    // An empty target still yields an address, with url= left blank; an unusable base does not, as
    // the loop below shows.
    EXPECT_EQ(KNNCheckInStatic::trackingAddress(para, "", 7, 1),
              "http://t/c?id=1&url=&platformref=3G&uid=42&action_type=7&nc=1");
    for (const char* without : {R"({})", R"({"ss_click_url": ""})", R"({"ss_click_url": 5})"}) {
        EXPECT_FALSE(KNNCheckInStatic::trackingAddress(KNNCheckInCellsTestJson(without), "http://m", 2, 0)) << without;
    }
    // Digits, +, * and # survive, while hyphens, spaces, brackets and letters are dropped. A text
    // with none of the kept characters comes back empty.
    EXPECT_EQ(KNNPhoneView::dialableNumber("010-8888 6666"), "01088886666");
    EXPECT_EQ(KNNPhoneView::dialableNumber("+86 (10) 6555*0#"), "+86106555*0#");
    EXPECT_EQ(KNNPhoneView::dialableNumber("javascript:x"), "");
}

// The 8024 item lists three photos yet shows one, and its block sits 5 points below the place
// button. The 8026 item takes its photo from imageSrc and hides the comment button although it has
// two comments.
TEST_F(KNNCheckInBlockTest, CheckInCellShowsOneLargePhotoAndThePromotionUnderThePlace) {
    const std::string photos = R"([{"large_url": "http://img/a/l0.jpg", "big_width": 800, "big_height": 600},
                                   {"large_url": "http://img/a/l1.jpg"}, {"large_url": "http://img/a/l2.jpg"}])";
    auto own = KNNCheckInFeedItem::getNewsFeedWithData(
        json(R"({"type": 8024, "id": 1, "user_id": 5, "user_name": "a", "source_id": 3, "attachement_list": )" +
             photos + R"(, "place": {"pname": "西单"}, "like": {"gid": "g", "like_count": 1}})"),
        2);
    auto cell = std::dynamic_pointer_cast<KNNCheckInFeedCell>(fill(own, 2));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->photoLayer()->photoCount(), 1u);
    EXPECT_EQ(cell->photoLayer()->frame().y(), 51);
    EXPECT_EQ(cell->checkInView()->frame(),
              gfx::Rect(46, cell->locationButton()->frame().maxY() + 5, 264, KNNCheckInView::kHeight));
    EXPECT_FALSE(cell->operation()->commentButton()->isHidden());
    cell->commentListClickAction();
    cell->cellDidSelected();
    EXPECT_EQ(screen->codes, (std::vector<int32_t>{17}));
    EXPECT_EQ(screen->popups.size(), 1u) << "the row shows the photo full-size";

    auto promoted = KNNCheckInFeedItem::getNewsFeedWithData(
        json(R"({"type": 8026, "id": 2, "user_id": 5, "source_id": 3, "imageSrc": "http://img/m/7.jpg",
                 "like": {"gid": "g", "like_count": 1}, "comment_count": 2})"),
        2);
    auto merchant = std::dynamic_pointer_cast<KNNCheckInFeedCell>(fill(promoted, 2));
    EXPECT_NE(merchant->photoLayer()->photoUrls().front().find("/p/m2w300h300q70lt_7.jpg"), std::string::npos);
    EXPECT_TRUE(merchant->operation()->commentButton()->isHidden());
    // Both cells report to the same screen. Clearing the codes isolates the merchant's two calls,
    // while popups keeps the first cell's entry, so a final count of 1 means that no popup was
    // added.
    screen->codes.clear();
    merchant->commentListClickAction();
    merchant->cellDidSelected(); // no "imageUrl": nothing opens, nothing is reported
    EXPECT_TRUE(screen->codes.empty());
    EXPECT_EQ(screen->popups.size(), 1u);
}

// Promoted clicks against the stand-in: the tracking GETs arrive at its web host with the click's numbers.
class KNNCheckInTrackingTest : public feedtest::FeedScreenTest {
protected:
    KNNCheckInTrackingTest() {
        NewsFeedCellsModule::registerCells();
        device::UrlOpener::registerScheme("tel");
    }
    // Registered cells and URL schemes outlive a test object, so both are taken back here before
    // the next test runs.
    ~KNNCheckInTrackingTest() override {
        testsupport::unregisterFeedKindCells();
        device::UrlOpener::reset();
    }

    // The world's feed with its hosts filled in, as the server sends it.
    base::Value worldFeed(int64_t id) {
        for (const base::Value& feed : server::FeedApi::feedWorld()["feeds"].asArray()) {
            if (feed["id"].asInt64() == id) {
                // Working on the serialised text reaches the marks wherever they are nested,
                // without knowing which fields hold addresses.
                std::string text = base::Json::write(feed);
                for (const auto& [mark, host] :
                     {std::pair<std::string, std::string>{"{web}", server.baseUrl(server::Endpoint::Web)},
                      {"{img}", server.imageUrl()}}) {
                    // After a replacement the search goes on from the same position, which now
                    // holds the host. It ends as long as a host does not itself contain the mark.
                    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
                        text.replace(at, mark.size(), host);
                    }
                }
                return KNNCheckInCellsTestJson(text);
            }
        }
        // Reached for an id the world does not have: the failure names the id, and the caller goes
        // on with an empty value.
        ADD_FAILURE() << id;
        return {};
    }
    std::shared_ptr<KNNCheckInFeedCell> shown(int64_t id) {
        auto item = KNNCheckInFeedItem::getNewsFeedWithData(worldFeed(id), 2);
        EXPECT_TRUE(item);
        auto cell = KNNCheckInFeedCell::create("checkinPhotoFeedCell");
        cell->setFrame({0, 0, 320, 44});
        cell->setObject(item);
        // Taps are aimed in window coordinates, so the cell has to be in the window and laid out
        // before it is returned. A second call puts its cell over the first at the same origin,
        // where it takes the later taps.
        window->addSubview(cell);
        window->layoutIfNeeded();
        return cell;
    }
    // The queries of the tracking GETs the web host received so far.
    std::vector<std::string> clicks() { return server.webHost().queries("/ss/click"); }
    // A match does not use the request up, and one request satisfies the check as well as two
    // equal ones, so the tests check the number of clicks separately.
    bool clicked(const std::string& fragment) {
        for (const auto& query : clicks()) {
            if (query.find(fragment) != std::string::npos) {
                return true;
            }
        }
        ADD_FAILURE() << "no tracking request with " << fragment;
        return false;
    }
    void tapCentre(const ui::View& view) {
        // A null target view means window coordinates, which the injector expects.
        input().tap(view.convertPointTo({view.bounds().width() / 2, view.bounds().height() / 2}, nullptr));
        runUntilIdle();
        // A merchant page opened on the application's navigation would take the next tap.
        const auto app = KSAppDelegate::sharedInstance();
        if (const auto root = app ? app->rootNavViewController() : nullptr) {
            root->popToRootViewControllerAnimated(false);
            runUntilIdle();
        }
    }
};

// Three taps give action types 2, 3 and 10 with three different merchant pages as targets, and a
// confirmed call adds type 7. The host's list is not cleared on the way, so the counts run on: 3,
// then 4, then 5 after the second feed's logo.
TEST_F(KNNCheckInTrackingTest, PromotedClicksReportTheirActionTypes) {
    const std::string uid = "&uid=" + std::to_string(feedtest::kXiaoming);
    auto cell = shown(9100000000057); // a promotion with a flash-sale button
    ASSERT_TRUE(cell->checkInView()->phoneView());
    cell->loadMyImage();
    ASSERT_TRUE(runUntil([&] { return cell->photoLayer()->imageViewAtIndex(0)->image() != nullptr; }));
    advanceBy(0.6);
    writePicture(*cell, "promoted_check_in");

    tapCentre(*cell->checkInView()->logoView());
    tapCentre(*cell->checkInView()->nameLabel());
    cell->cellDidSelected();
    // Tracking requests share the transfer workers with whatever loads are still under way.
    ASSERT_TRUE(runUntil([&] { return clicks().size() == 3; }, 30));
    // The requests run side by side: they may arrive in any order.
    EXPECT_TRUE(clicked("merchant%2F31%2Fhome&platformref=3G" + uid + "&action_type=2&nc=0"));
    EXPECT_TRUE(clicked("merchant%2F31%2Fpromotion&platformref=3G" + uid + "&action_type=3&nc=0"));
    // The & directly after 31 sets this target apart from the two above, whose paths go on with an
    // encoded slash.
    EXPECT_TRUE(clicked("merchant%2F31&platformref=3G" + uid + "&action_type=10&nc=0"));

    // The flash-sale button asks first; only the confirmation reports and dials what a phone can dial.
    tapCentre(*cell->checkInView()->phoneView());
    const auto alerts = ui::AlertView::visibleAlerts();
    ASSERT_FALSE(alerts.empty());
    // The question shows the number as the merchant wrote it; the address opened further down has
    // its digits alone.
    EXPECT_EQ(alerts.back()->message(), "电话:010-8888 6666");
    // The delegate is called directly in place of a tap on the alert. Button 0 leaves the opener's
    // list empty, and the alert stays for the second answer.
    alerts.back()->delegate()->alertViewClickedButtonAtIndex(*alerts.back(), 0);
    EXPECT_TRUE(device::UrlOpener::opened().empty());
    alerts.back()->delegate()->alertViewClickedButtonAtIndex(*alerts.back(), 1);
    // Calling the delegate does not close the alert, so it is dismissed before the next taps. The
    // single opened address checked next also shows that dismissing does not dial again.
    alerts.back()->dismissWithClickedButtonIndex(1, false);
    EXPECT_EQ(device::UrlOpener::opened(), (std::vector<std::string>{"tel://01088886666"}));
    ASSERT_TRUE(runUntil([&] { return clicks().size() == 4; }));
    EXPECT_TRUE(clicked("&action_type=7&nc=1"));

    // A promotion without the merchant's picture page opens and reports nothing on a photo tap; its block of
    // another kind reports nothing, while its logo still does.
    auto other = shown(9100000000055);
    other->cellDidSelected();
    tapCentre(*other->checkInView()->nameLabel());
    // Of these three actions the logo's alone is reported, which takes the total from 4 to 5.
    tapCentre(*other->checkInView()->logoView());
    ASSERT_TRUE(runUntil([&] { return clicks().size() == 5; }));
    EXPECT_TRUE(clicked("id=8028&url=http%3A%2F%2F"));
}

} // namespace
