// A group's home page against the stand-in, for each viewer: what it offers, the frozen group, joining at once
// and asking to join, the member heads and the copyable number.

#include "tests/KNClasses/Floors/GroupsShared/GroupsFixture.h"

#include "KNClasses/Floors/GroupsShared/KNGroupManager.h"
#include "KNClasses/Floors/GroupsShared/KNLBSGroupItemCell.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Groups/KNGroupLoactionViewController.h"
#include "KNClasses/Groups/KNGroupMainProfileViewController.h"
#include "KNClasses/Groups/KNGroupQRController.h"
#include "KNClasses/Groups/KNHotLBSGroupViewController.h"

#include "platform/base/AtomicFile.h"
#include "platform/gfx/ImageEncoder.h"
#include "platform/gfx/QRCode.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/Pasteboard.h"

#include "tests/KNClasses/Floors/ImageEditing/PickerDriver.h"
#include "tests/support/ClientReset.h"
#include "tests/support/TempDir.h"

namespace groupstest {
namespace {

// Stands for the join request screen, which the news feed registers.
class ReasonScreen : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    // The factory builds this screen, so a test holds no pointer to it; the params go into a
    // static that the test reads afterwards.
    void initWithParams(const base::Value& params) override { opened = params; }
    inline static base::Value opened;
};

// Holds the page under test and the navigation around it. Tests that call open() twice get a fresh
// page each time, and the members follow the latest one.
class GroupPageTest : public GroupsServerTest {
protected:
    GroupPageTest() {
        KNGroupMainProfileViewController::registerClass();
        KNControllerFactory::registerClass(KNControllerClass::of<ReasonScreen>("KNJoinGroupReasonController"));
        KNControllerFactory::registerControllerWithURL("KNJoinGroupReasonController", "KNJoinGroupReasonController");
        ReasonScreen::opened = base::Value();
    }
    // This body runs before the base fixture is torn down, so the navigation lets go of its
    // screens while the fixture is still whole.
    ~GroupPageTest() override { navigation.reset(); }
    // Returns only once the profile has arrived and the action button is built, so callers may
    // read both at once. Sign in first if the viewer matters, since the page asks for the profile
    // as that viewer.
    std::shared_ptr<KNGroupMainProfileViewController> open(base::Value params) {
        page = KNBaseViewController::make<KNGroupMainProfileViewController>();
        page->initWithParams(params);
        navigation = KNNavigationController::create(page);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void. After a failure here the caller still gets the page, without its item or button.
        EXPECT_TRUE(settle([&] { return page->groupItem() && page->userActionButton(); }));
        // This condition never holds, so the result is ignored; the call just gives work still
        // under way time to finish before the last layout.
        settle([&] { return false; });
        window->layoutIfNeeded();
        return page;
    }
    std::shared_ptr<KNGroupMainProfileViewController> page;
    std::shared_ptr<KNNavigationController> navigation;
};

// Runs one page per role and compares everything that depends on the role, then looks closely at
// the owner's page.
TEST_F(GroupPageTest, EachViewerSeesWhatItMayDo) {
    struct Case {
        uint64_t viewer;
        int64_t group;
        int32_t type;
        std::string_view action;
        bool rename, settings;
        double infoHeight;
        std::string picture;
    };
    // Viewer 200000001 has three different roles in three groups, so the role must come from the
    // group's profile and not from the account alone. Only the owner may rename, everyone but the
    // outsider gets settings, and the outsider's info block is 100 points shorter, 150 against
    // 250.
    const Case cases[] = {
        {200000001, 7006, KNGroupMainProfileViewController::kOwner, KNGroupMainProfileViewController::kInviteTitle,
         true, true, 250, "group_page_owner"},
        {200000001, 7003, KNGroupMainProfileViewController::kAdministrator,
         KNGroupMainProfileViewController::kInviteTitle, false, true, 250, "group_page_administrator"},
        {200000002, 7001, KNGroupMainProfileViewController::kMember, KNGroupMainProfileViewController::kRecommendTitle,
         false, true, 250, "group_page_member"},
        {200000001, 7004, KNGroupMainProfileViewController::kOutsider, KNGroupMainProfileViewController::kJoinTitle,
         false, false, 150, "group_page_outsider"},
    };
    for (const auto& c : cases) {
        signInAs(c.viewer);
        // The log_info text is handed over as a ready JSON string and must reach the server
        // unchanged, which the last check in the loop compares character by character.
        open(base::Value(
            base::Dictionary{{"groupid", c.group}, {"log_info", R"({"source":"ggp-tab","action":"click"})"}}));
        writePicture(*window, c.picture);
        EXPECT_EQ(page->eGroupProfileType(), c.type) << c.picture;
        EXPECT_EQ(page->userActionButton()->titleForState(ui::ControlStateNormal).value_or(""), c.action) << c.picture;
        EXPECT_EQ(page->headSectionView()->changeNameBtn() != nullptr, c.rename) << c.picture;
        EXPECT_EQ(page->settingsButtonView() != nullptr, c.settings) << c.picture;
        // The settings flag serves for the chat button too, as in these four cases both are there
        // for those in the group and missing for the outsider.
        EXPECT_EQ(page->navBar()->extendButtons().size(), c.settings ? 1u : 0u) << "the chat button, " << c.picture;
        EXPECT_EQ(page->groupInfoView()->frame().height(), c.infoHeight) << c.picture;
        EXPECT_EQ(sentFields("lbsgroup/getGroupProfile").at("log_info"), R"({"source":"ggp-tab","action":"click"})");
    }
    // Seven or more members draw five heads.
    signInAs(200000001);
    // The group has 60 members, yet only five heads are drawn, so the last one is at index 4. The
    // count is asserted before the heads are indexed, since reading heads[4] from a shorter list
    // would be out of range.
    open(base::Value(base::Dictionary{{"groupid", 7006}}));
    const auto& heads = page->groupMemberView()->imageListView()->subviews();
    ASSERT_EQ(heads.size(), 5u);
    EXPECT_EQ(heads[4]->frame().x(), 224);
    EXPECT_EQ(page->groupMemberView()->countLabel()->text(), "60/100");
    // The owner heads the managers' list.
    EXPECT_EQ(page->groupInfoView()->ownerNameLabel()->text(), "王小明");

    // The number copies.
    const auto& number = page->headSectionView()->aGroupIDLabel();
    EXPECT_EQ(number->text(), "107006");
    // Pressed twice in a row on purpose: the second press must leave the menu showing and not
    // toggle it away.
    number->handleLongPress();
    number->handleLongPress();
    EXPECT_TRUE(number->isMenuShow());
    EXPECT_TRUE(ui::MenuController::sharedInstance().isMenuVisible());
    EXPECT_TRUE(number->canPerformAction("copy", nullptr));
    EXPECT_FALSE(number->canPerformAction("paste", nullptr));
    // Choosing goes through the shared menu, so this covers the whole way from the menu's action
    // to the label and on to the pasteboard.
    ASSERT_TRUE(ui::MenuController::sharedInstance().chooseAction("copy"));
    EXPECT_EQ(ui::Pasteboard::general().string(), "107006");
    advanceBy(1);
    EXPECT_FALSE(number->isMenuShow());
    // The menu controller is a shared instance that outlives this test, so it is restarted for the
    // tests that follow.
    testsupport::restart<ui::MenuController>();
}

// Goes through a frozen group, one joined by a single tap and one that wants a reason, all on the
// same page class.
TEST_F(GroupPageTest, AFrozenGroupShowsItsOverlayAndAGroupOfTypeZeroIsJoinedAtOnce) {
    // Set up by hand instead of through open(), because it starts from initWithGroupID and has to
    // wait for the overlay with status 3, not for a group item and an action button.
    page = KNBaseViewController::make<KNGroupMainProfileViewController>();
    page->initWithGroupID(7005);
    navigation = KNNavigationController::create(page);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    ASSERT_TRUE(settle([&] { return page->overlayView() && page->overlayView()->status() == 3; }));
    EXPECT_EQ(page->overlayView()->emptyText(), KNGroupMainProfileViewController::kFrozenOverlayText);
    EXPECT_EQ(sentFields("lbsgroup/getGroupProfile").at("groupid"), "7005") << "an id alone";
    EXPECT_TRUE(page->navBar()->extendButtons().empty());
    writePicture(*window, "group_page_frozen");

    // The id is given as text here and as a number in other tests; the page takes both.
    open(base::Value(base::Dictionary{{"groupid", "7004"}}));
    // Counted after open() has settled, so the page's own first request is already included. An
    // equal count after joining shows that the page turned from outsider to member without
    // fetching the profile again.
    const size_t profiles = calls("lbsgroup/getGroupProfile").size();
    page->userActionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_TRUE(settle([&] { return page->eGroupProfileType() == KNGroupMainProfileViewController::kMember; }));
    EXPECT_EQ(page->userActionButton()->titleForState(ui::ControlStateNormal).value_or(""),
              KNGroupMainProfileViewController::kRecommendTitle);
    EXPECT_EQ(page->navBar()->extendButtons().size(), 1u);
    EXPECT_TRUE(page->groupItem()->hasAlreadyJoined);
    EXPECT_EQ(calls("lbsgroup/getGroupProfile").size(), profiles) << "no new profile request";
    // The join request names its field group_id, while the profile request uses groupid. The log
    // text is only searched for its source, so other entries in it may change freely.
    const auto sent = sentFields("lbsgroup/joinGroupApplication");
    EXPECT_EQ(sent.at("group_id"), "7004");
    EXPECT_NE(sent.at("log_info").find("atg-homepage"), std::string::npos);
    writePicture(*window, "group_page_joined");

    // A group that asks why opens the request screen.
    signInAs(200000002);
    open(base::Value(base::Dictionary{{"groupid", 7003}}));
    page->userActionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    runUntilIdle();
    // The request screen gets the id under groupId and as text, although the page was opened with
    // the number 7003 under groupid.
    EXPECT_EQ(ReasonScreen::opened["groupId"].asString(), "7003");
    EXPECT_EQ(ReasonScreen::opened["applyType"].asInt64(), 1);
}

// Follows a join request from the button through to the waiting state, then checks that this state
// survives a new page and belongs to one viewer only.
TEST_F(GroupPageTest, AfterAskingToJoinTheButtonWaitsForTheApproval) {
    signInAs(200000002);
    open(base::Value(base::Dictionary{{"groupid", 7003}}));
    ASSERT_EQ(page->eGroupProfileType(), KNGroupMainProfileViewController::kOutsider);
    page->userActionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    runUntilIdle();
    ASSERT_EQ(ReasonScreen::opened["groupId"].asString(), "7003");
    navigation->popToViewController(page, false);
    // The reason screen sends the request once it has closed.
    bool sent = false;
    KNGroupManager::sharedInstance()->apply2JoinGroup(
        base::Value(base::Dictionary{{"groupid", 7003}}), "我是李娜", [&](const KNGroupReply::Answer&) { sent = true; },
        nullptr);
    ASSERT_TRUE(settle([&] { return sent; }));
    // Reads the fixture's page member at each call, so after another open() the same lambda gives
    // the title of the new page.
    const auto title = [&] { return page->userActionButton()->titleForState(ui::ControlStateNormal).value_or(""); };
    EXPECT_EQ(title(), KNGroupMainProfileViewController::kAskedTitle);
    EXPECT_FALSE(page->userActionButton()->isEnabled());
    writePicture(*window, "group_page_asked");
    // The page opened again says the same; another member still may ask.
    open(base::Value(base::Dictionary{{"groupid", 7003}}));
    EXPECT_EQ(title(), KNGroupMainProfileViewController::kAskedTitle);
    // This id is 2^32 + 101, too large for 32 bits; cut to 32 bits it would become 101. It also
    // differs from the viewer who asked, so the waiting state must not carry over.
    signInAs(4294967397);
    open(base::Value(base::Dictionary{{"groupid", 7003}}));
    // The title is compared only if this viewer is outside the group, since a member's button has
    // another title.
    if (page->eGroupProfileType() == KNGroupMainProfileViewController::kOutsider) {
        EXPECT_EQ(title(), KNGroupMainProfileViewController::kJoinTitle);
    }
}

// Opens each screen from the owner's page, checks its type and goes back before the next, so every
// step starts with the page on top.
TEST_F(GroupPageTest, TheOwnersRowsAndButtonOpenTheirScreens) {
    open(base::Value(base::Dictionary{{"groupid", 7006}}));
    // Looks at the stack anew on each call, so it gives whichever screen was pushed last.
    const auto top = [&] { return navigation->viewControllers().back(); };
    const auto back = [&] {
        navigation->popViewControllerAnimated(false);
        runUntilIdle();
    };
    page->listGroupMembers();
    runUntilIdle();
    // Members and invitations share one screen class, so the cast alone can't tell them apart; the
    // controller type does.
    auto list = std::dynamic_pointer_cast<KNGroupMembersListViewController>(top());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->controllerType(), KNGroupMembersListViewController::kMemberMode);
    back();
    page->userActionButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    runUntilIdle();
    list = std::dynamic_pointer_cast<KNGroupMembersListViewController>(top());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->controllerType(), KNGroupMembersListViewController::kInviteMode);
    back();

    page->enterQRCodeDetail();
    runUntilIdle();
    EXPECT_TRUE(std::dynamic_pointer_cast<KNGroupQRController>(top()));
    back();
    page->enterLocationDetail();
    runUntilIdle();
    const auto place = std::dynamic_pointer_cast<KNGroupLoactionViewController>(top());
    ASSERT_TRUE(place);
    // The map's annotations are read only after a layout pass, and their count is asserted before
    // the first one is indexed.
    window->layoutIfNeeded();
    ASSERT_EQ(place->mapView()->annotations().size(), 1u);
    EXPECT_EQ(place->mapView()->annotations()[0]->title, page->groupItem()->poiName);
    EXPECT_NEAR(place->mapView()->annotations()[0]->coordinate.latitude, page->groupItem()->latitude, 1e-6);
    back();

    // The owner's picture tap picks a new one, uploaded and shown.
    testsupport::TempDir folder;
    const auto picture = folder.path() / "head.png";
    // The picture is generated on the spot, a QR code of size 120, so the test needs no image file
    // of its own.
    const auto png = gfx::ImageEncoder::png(*gfx::QRCode::image("head", 120));
    ASSERT_TRUE(png);
    ASSERT_TRUE(base::AtomicFile::write(picture, *png));
    const auto name = pickertest::putInLibrary(folder.path() / "library", picture);
    ASSERT_TRUE(name);
    // Taken before the picker opens, so the wait below ends only when the page shows a different
    // picture, not when the upload merely starts.
    const auto before = page->headSectionView()->headImageView()->image();
    page->updateGroupHeadImage();
    // Chosen in the client's picker.
    ASSERT_TRUE(pickertest::choose([&](const std::function<bool()>& done) { return settle(done); }, *name));
    ASSERT_TRUE(settle([&] { return page->headSectionView()->headImageView()->image() != before; }));
    EXPECT_EQ(sentFields("lbsgroup/updateGroupHeadPhoto").at("group_id"), "7006");
}

} // namespace
} // namespace groupstest

namespace groupstest {
namespace {

// Takes the place of the group page, so the recommended list can be tested for what it passes on
// without loading a profile.
class PageRecorder : public KNNavigationViewController, public KNNavigationViewControllerDelegate {
public:
    void initWithParams(const base::Value& params) override { opened = params; }
    inline static base::Value opened;
};

class RecommendedGroupsTest : public GroupsServerTest {
protected:
    // The recorder is registered under the real page's name and URL, so a tapped row opens it
    // instead. GroupPageTest registers the real page under that same name in its own constructor;
    // each fixture sets up what its tests need.
    RecommendedGroupsTest() {
        KNHotLBSGroupViewController::registerClass();
        KNControllerFactory::registerClass(KNControllerClass::of<PageRecorder>("KNGroupMainProfileViewController"));
        KNControllerFactory::registerControllerWithURL("KNGroupMainProfileViewController",
                                                       "KNGroupMainProfileViewController");
        PageRecorder::opened = base::Value();
    }
    ~RecommendedGroupsTest() override { navigation.reset(); }
    std::shared_ptr<KNNavigationController> navigation;
};

// Covers the list from its request to the tapped row: what is asked for, which groups remain and
// what the opened page is told.
TEST_F(RecommendedGroupsTest, TheRecommendedGroupsListGroupsNotJoinedAndOpenTheirPagesAsARecommendation) {
    const auto screen = KNBaseViewController::make<KNHotLBSGroupViewController>();
    screen->initWithParams(base::Value(base::Dictionary{{"latitude", "39.99"}, {"longitude", "116.30"}}));
    navigation = KNNavigationController::create(screen);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    // Waits for any row at all; the exact number is asserted afterwards, so a list with too many
    // groups fails there with its reason and not as a timeout.
    ASSERT_TRUE(settle([&] { return screen->tableView()->numberOfRowsInSection(0) > 0; }));
    EXPECT_EQ(sentFields("lbsgroup/getRecommendGroups").at("type"), "2");
    auto& table = *screen->tableView();
    ASSERT_EQ(table.numberOfRowsInSection(0), 1) << "中关村创业群 alone: 王小明 is in the others, 北大读书会 is frozen";
    // The cell is asked of the data source and the tap below goes straight to the delegate, so
    // neither depends on where the row lies on the screen.
    const auto row = std::dynamic_pointer_cast<KNLBSGroupItemCell>(
        table.dataSource()->cellForRowAtIndexPath(table, ui::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->groupNameLabel()->text(), "中关村创业群");
    writePicture(*window, "group_recommended");
    table.delegate()->didSelectRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
    runUntilIdle();
    EXPECT_EQ(PageRecorder::opened["groupid"].asInt64(), 7004);
    // A missing log_info becomes an empty string, in which the search finds nothing, so the check
    // fails cleanly instead of reading an absent value.
    EXPECT_NE(PageRecorder::opened["log_info"].asString().value_or("").find("ggp-recommend"), std::string::npos);
}

} // namespace
} // namespace groupstest
