// A new student's relation bar in the assembled program, from a fresh device: 李娜 signs in, the feed shows her
// bar with the freshman-group link at its top, a tap presents the freshman group offer on its own, and next
// applies to the offered group and leads to the chat list. The bar's other link has 王小明 fill in his
// university on the registration's school search, and the saved school leads to the offer.

#include "KNClasses/Accounts/KNSelectSchoolByManualRegisterViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAdvertFeedItem.h"
#include "KNClasses/Groups/KNFreshManSelectSchoolViewController.h"
#include "KNClasses/Groups/KNJoinFreshmanGroupViewController.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

namespace {

class FreshmanLinkLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    // Null covers three cases alike: no main container yet, no active content in it, or another
    // screen than the feed on top of that content.
    static std::shared_ptr<KNNewsFeedNativeViewController> shownFeed() {
        const auto main = KNNavigation::mainViewController();
        return main && main->activeContentViewController()
                   ? std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(
                         main->activeContentViewController()->topViewController())
                   : nullptr;
    }
    // Expects a root navigation controller to exist, so call it after sign-in. A cast of a null
    // pointer gives null, so nothing presented and a presented screen that is not a navigation
    // controller end the same way. Just the topmost screen is matched: once another is pushed over
    // it, a Screen further down is no longer found.
    template <class Screen> static std::shared_ptr<Screen> presentedTop() {
        const auto presented = std::dynamic_pointer_cast<ui::NavigationController>(
            KNNavigation::appRootNavController()->presentedViewController());
        return presented ? std::dynamic_pointer_cast<Screen>(presented->topViewController()) : nullptr;
    }
    static std::shared_ptr<KNJoinFreshmanGroupViewController> presentedOffer() {
        return presentedTop<KNJoinFreshmanGroupViewController>();
    }
};

TEST_F(FreshmanLinkLaunchTest, TheFeedsFreshmanBarOffersAGroupWhoseJoinLeadsToTheChatList) {
    // A fatal assertion inside a helper returns from that helper alone; the wrapper ends the test
    // here too, before later lines use screens that never came.
    ASSERT_NO_FATAL_FAILURE(signInAs("lina@kelvor.test", "lina2012"));
    std::shared_ptr<KNNewsFeedNativeViewController> feed;
    ASSERT_TRUE(within(30, [&] {
        answerAlerts();
        feed = shownFeed();
        return feed && feed->tableView() && !feed->tableView()->visibleCells().empty();
    }));
    // The first sign-in ends on the chat list; a drag on the feed's bar brings the feed back.
    input.drag({15, 30}, {300, 30}, 0.3);
    advanceBy(1);
    answerAlerts();
    const auto feeds = feed->feedModel();
    // Row 0 is read again on each poll, and only once the model has rows, so a bar that arrives
    // after the first rows is still found.
    ASSERT_TRUE(soon([&] {
        const auto bar = feeds && feeds->rowCount() > 0
                             ? std::dynamic_pointer_cast<KNNAdvertFeedItem>(feeds->feedAtIndex(0))
                             : nullptr;
        return bar && bar->clickUrl() == KNNewsFeedNativeViewController::kFreshmanJoinGroupLink;
    })) << "the freshman bar heads the feed";
    // The tap goes to a point on the screen, so the list is put back at its top to have row 0 in
    // view.
    feed->tableView()->setContentOffset({0, 0});
    advanceBy(1);
    const auto barCell = feed->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(barCell);
    look("freshman_link_bar");
    tapOn(*barCell);

    std::shared_ptr<KNJoinFreshmanGroupViewController> offer;
    // Waiting for the group item as well as the screen matters: its groupId is dereferenced below
    // to check the application.
    ASSERT_TRUE(soon([&] {
        offer = presentedOffer();
        return offer && offer->groupItem();
    })) << "the offer is presented and loads a freshman group";
    // The bar's direct link gives type 1 here; the way through the university step ends in the
    // same screen with type 2.
    EXPECT_EQ(offer->joinGroupType(), 1);
    EXPECT_FALSE(offer->groupNameLable()->text().empty());
    advanceBy(1);
    look("freshman_link_offer");
    // The join mark's picture is a box at its button's size; the next button's is a row wide and as high as the
    // button, not a small button stretched into it.
    const gfx::ImagePtr mark = offer->chooseButton()->backgroundImageForState(ui::ControlStateNormal);
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->size(), offer->chooseButton()->frame().size);
    const gfx::ImagePtr next = offer->nextButton()->backgroundImageForState(ui::ControlStateNormal);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->size().height, offer->nextButton()->frame().height());
    // The width may fall short of the button's by up to 20: for a button 300 wide, a picture of
    // 280 passes and one of 279 fails.
    EXPECT_GE(next->size().width, offer->nextButton()->frame().width() - 20);

    // Counted before the tap, so that an application already in the log cannot satisfy the wait;
    // with 0 before, the wait ends at 1, and back() is then the newest request.
    const size_t before = server.log().forMethod("lbsgroup/joinGroupApplication").size();
    tapOn(*offer->nextButton());
    ASSERT_TRUE(soon([&] { return server.log().forMethod("lbsgroup/joinGroupApplication").size() > before; }));
    EXPECT_EQ(server.log().forMethod("lbsgroup/joinGroupApplication").back().params.value("group_id"),
              std::to_string(offer->groupItem()->groupId));
    ASSERT_TRUE(soon([&] { return offer->wentTo() == "chats"; }));
    // Reaching "chats" and the offer leaving the screen are waited for separately, since the
    // presented controller may still be there when wentTo() changes.
    ASSERT_TRUE(within(5, [] { return !KNNavigation::appRootNavController()->presentedViewController(); }));
}

TEST_F(FreshmanLinkLaunchTest, TheFillInfoLinkTakesTheUniversityFromTheRegistrationsSearchAndOffersAGroup) {
    ASSERT_NO_FATAL_FAILURE(signInAs("xiaoming@kelvor.test", "xiaoming123"));
    std::shared_ptr<KNNewsFeedNativeViewController> feed;
    ASSERT_TRUE(within(30, [&] {
        answerAlerts();
        feed = shownFeed();
        return feed && feed->tableView() && !feed->tableView()->visibleCells().empty();
    }));
    // A new student's bar that asks for the university, as the feed's bar row hands its tap on.
    feed->newsFeedTableCellAction(
        static_cast<int32_t>(KNNFeedActionCode::RelationshipBar),
        std::make_shared<KNNAdvertFeedItem>(base::Value(base::Dictionary{
            {"id", base::Value(int64_t{9000000005})},
            {"data_type", base::Value(int64_t{KNNAdvertFeedItem::kDataTypeRelationBar})},
            {"click_url", base::Value(std::string(KNNewsFeedNativeViewController::kFreshmanFillInfoLink))}})));
    std::shared_ptr<KNFreshManSelectSchoolViewController> step;
    // The pointer is kept for the whole test: the later steps check that the search returns to
    // this very screen.
    ASSERT_TRUE(soon([&] {
        step = presentedTop<KNFreshManSelectSchoolViewController>();
        return step != nullptr;
    })) << "the university step is presented";
    EXPECT_EQ(step->registerType(), 2);
    advanceBy(1);
    tapOn(*step->schoolNameButton());
    std::shared_ptr<KNSelectSchoolByManualRegisterViewController> search;
    ASSERT_TRUE(soon([&] {
        search = presentedTop<KNSelectSchoolByManualRegisterViewController>();
        return search != nullptr;
    })) << "the registration's school search";
    advanceBy(1);
    tapOn(*search->schoolNameField());
    ui::Keyboard::sharedInstance().typeText("北京");
    auto& matches = *search->schoolNameListTableView();
    // -1 stands for not found, since 0 is a valid row. The loop stops at the first match.
    int peking = -1;
    // The rows are asked of the controller itself, not of the cells in view, so a match further
    // down the list counts too. While the list is empty the inner loop does not run and the poll
    // goes on.
    ASSERT_TRUE(soon([&] {
        for (int row = 0; row < search->numberOfRowsInSection(matches, 0) && peking < 0; ++row) {
            const auto cell = std::dynamic_pointer_cast<UISchoolListTableViewCell>(
                search->cellForRowAtIndexPath(matches, ui::IndexPath::forRow(row, 0)));
            if (cell && cell->schoolName == "北京大学") {
                peking = row;
            }
        }
        return peking >= 0;
    }));
    advanceBy(1);
    look("freshman_fill_info_school_search");
    // The choice is handed straight to the controller, so the row need not be scrolled into view.
    // The right button has to be enabled after it, or the tap that confirms the school would be
    // pointless.
    search->didSelectRowAtIndexPath(matches, ui::IndexPath::forRow(peking, 0));
    ASSERT_TRUE(search->rightButton()->isEnabled());
    tapOn(*search->rightButton());
    ASSERT_TRUE(soon([&] { return step->schoolId() == "1001"; })) << "the search hands the university back";
    // Compares the pointers, not just the types: a newly made university step would fail here even
    // if it looked the same.
    ASSERT_TRUE(soon([&] { return presentedTop<KNFreshManSelectSchoolViewController>() == step; }));
    EXPECT_EQ(step->schoolNameButton()->titleForState(ui::ControlStateNormal), "北京大学");
    advanceBy(1);
    look("freshman_fill_info_school_chosen");

    step->nextAction();
    ASSERT_TRUE(soon([&] { return step->wentTo() == "offer"; }));
    // Read after the step has gone on to the offer, so the save has to be in the log by now. The
    // emptiness check protects back() below.
    const auto saved = server.log().forMethod("user/updateInfo");
    ASSERT_FALSE(saved.empty());
    // The parameter is searched for the name rather than compared whole, so other content in it
    // does not matter.
    EXPECT_NE(saved.back().params.value("save_university_info").find("北京大学"), std::string::npos);
    std::shared_ptr<KNJoinFreshmanGroupViewController> offer;
    ASSERT_TRUE(soon([&] {
        offer = presentedOffer();
        return offer && offer->groupItem();
    }));
    EXPECT_EQ(offer->joinGroupType(), 2);
    advanceBy(1);
    look("freshman_fill_info_offer");
}

} // namespace
