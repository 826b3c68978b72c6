// The own profile in the assembled program, from a fresh device: a person signs in, opens their own home from
// the menu's head and its profile page from the title's menu, taps the friend count and, in the list of their
// friends, 李娜, whose home opens; back on the own profile, the schools section's edit button opens its editor.
// Another opens a public page from its row in the feed, then saves 女 as their gender in the basic section.

#include "KNClasses/Friends/KNFriendsViewController.h"
#include "KNClasses/Home/UserHome/KNNProfileBasicInfoEditViewController.h"
#include "KNClasses/Home/UserHome/KNNProfileEditViewControllers.h"
#include "KNClasses/Home/UserHome/KNNPublicPageHomeViewController.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedCell.h"
#include "KNClasses/Home/UserHome/KNNProfileView.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/Floors/Main/KNCatalogNavViewController.h"
#include "KNClasses/Floors/Main/KNMainCatalogViewController.h"
#include "KNClasses/Floors/Main/KNMainViewController.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/Snapshot.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kHomeProfileLina = 200000002;
constexpr int64_t kHomeProfileNewsPage = 600100001;

class HomeProfileLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    static std::shared_ptr<ui::ViewController> shownContent() {
        const auto main = KNNavigation::mainViewController();
        return main && main->activeContentViewController() ? main->activeContentViewController()->topViewController()
                                                           : nullptr;
    }
    // Alerts come when their requests answer: they are answered before each tap.
    void tapThrough(const ui::View& view) {
        answerAlerts();
        tapOn(view);
    }
    // The own home from the menu's head, on its profile page.
    std::shared_ptr<KNNUserHomeViewController> openOwnProfile() {
        const auto main = KNNavigation::mainViewController();
        main->bringMainCatlogViewToFront();
        advanceBy(1);
        const auto menu = std::dynamic_pointer_cast<KNMainCatalogViewController>(
            main->catalogNavViewController()->topViewController());
        EXPECT_TRUE(menu && menu->tableView()->tableHeaderView());
        if (!menu || !menu->tableView()->tableHeaderView()) {
            return nullptr;
        }
        tapThrough(*menu->tableView()->tableHeaderView());
        std::shared_ptr<KNNUserHomeViewController> home;
        EXPECT_TRUE(within(20, [&] {
            return (home = std::dynamic_pointer_cast<KNNUserHomeViewController>(shownContent())) && home->isOwnHome();
        }));
        if (!home) {
            return nullptr;
        }
        advanceBy(1);
        const int32_t profile = home->extendItemIndexForID(KNNUserHomeViewController::kProfilePage);
        EXPECT_GE(profile, 0);
        answerAlerts();
        home->navigationExtendViewControllerDidSelectIndex(*home->extendViewController(),
                                                           static_cast<uint32_t>(std::max(profile, 0)));
        EXPECT_TRUE(within(20, [&] {
            return home->pageId() == KNNUserHomeViewController::kProfilePage && home->profileView() &&
                   home->profileView()->friendsInfoSection() &&
                   !home->profileView()->friendsInfoSection()->rows().empty();
        }));
        advanceBy(1);
        return home;
    }
    static std::shared_ptr<ui::Button> editButton(const KNNUserHomeViewController& home, int tag) {
        for (const auto& button : home.profileView()->editButtons()) {
            if (button->tag() == tag) {
                return button;
            }
        }
        return nullptr;
    }
};

TEST_F(HomeProfileLaunchTest, TheOwnProfileListsTheFriendsAndOpensItsEditors) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto main = KNNavigation::mainViewController();
    const auto home = openOwnProfile();
    ASSERT_NE(home, nullptr);
    look("home_profile_launch");

    tapThrough(*home->profileView()->friendsInfoSection()->rows().front());
    std::shared_ptr<KNFriendsViewController> friends;
    ASSERT_TRUE(within(20, [&] {
        friends = std::dynamic_pointer_cast<KNFriendsViewController>(shownContent());
        // The member's own id lists the stored own friends, as the menu's list does.
        return friends && friends->model() && !friends->friendsModel().chatPersons().empty();
    })) << "the friend count opens the list of the member's friends";
    EXPECT_EQ(friends->navBar()->title(), "王小明的好友");
    advanceBy(1);
    friends->view()->layoutIfNeeded();
    look("home_friends_launch");
    std::shared_ptr<ui::TableViewCell> lina;
    for (const auto& cell : friends->tableView()->visibleCells()) {
        if (textsOf(cell).find("李娜") != std::string::npos) {
            lina = cell;
        }
    }
    ASSERT_NE(lina, nullptr);
    tapThrough(*lina);
    std::shared_ptr<KNNUserHomeViewController> hers;
    ASSERT_TRUE(within(20, [&] {
        hers = std::dynamic_pointer_cast<KNNUserHomeViewController>(shownContent());
        return hers && hers->userId() == kHomeProfileLina;
    })) << "her row opens her home";

    // Back to the own profile: the schools section's edit button.
    main->activeContentViewController()->popToViewController(home, false);
    advanceBy(1);
    ASSERT_EQ(shownContent(), home);
    const auto editSchools = editButton(*home, 2);
    ASSERT_NE(editSchools, nullptr);
    editSchools->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    std::shared_ptr<KNNProfileSchoolInfoEditViewController> editor;
    ASSERT_TRUE(within(5, [&] {
        return (editor = std::dynamic_pointer_cast<KNNProfileSchoolInfoEditViewController>(shownContent())) != nullptr;
    }));
    advanceBy(1);
    EXPECT_NE(textsOf(editor->view()).find("2008入学"), std::string::npos) << textsOf(editor->view());
    look("home_school_editor_launch");
}

TEST_F(HomeProfileLaunchTest, APagesFeedRowOpensItsHomeAndTheBasicSectionSavesTheGender) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    // A row of the news page in the feed: its head opens the page's own home.
    std::shared_ptr<KNNNewsFeedCell> row;
    ASSERT_TRUE(within(20, [&] {
        const auto feed = std::dynamic_pointer_cast<KNNewsFeedNativeViewController>(shownContent());
        if (!feed) {
            return false;
        }
        for (const auto& cell : feed->tableView()->visibleCells()) {
            const auto shown = std::dynamic_pointer_cast<KNNNewsFeedCell>(cell);
            if (shown && shown->newsFeedItem() && shown->newsFeedItem()->userId() == kHomeProfileNewsPage) {
                row = shown;
            }
        }
        if (!row) {
            feed->tableView()->setContentOffset({0, feed->tableView()->contentOffset().y + 300});
        }
        return row != nullptr;
    })) << "the feed shows a row of the news page";
    answerAlerts();
    row->headerClickAction();
    std::shared_ptr<KNNPublicPageHomeViewController> page;
    ASSERT_TRUE(within(20, [&] {
        page = std::dynamic_pointer_cast<KNNPublicPageHomeViewController>(shownContent());
        return page && page->pageId() == kHomeProfileNewsPage && !page->pageName().empty();
    })) << "the page's native home with its header";
    EXPECT_EQ(page->nameLabel()->text(), page->pageName());
    EXPECT_FALSE(page->isOwnPage());
    advanceBy(1);
    // The page itself: the start leaves the conversations slid over the content.
    ui::Snapshot::writePng(ui::Snapshot::view(*page->view()),
                           std::filesystem::current_path() / "home_page_from_feed_launch.png");

    const auto home = openOwnProfile();
    ASSERT_NE(home, nullptr);
    const auto editBasic = editButton(*home, 1);
    ASSERT_NE(editBasic, nullptr);
    tapThrough(*editBasic);
    std::shared_ptr<KNNProfileBasicInfoEditViewController> editor;
    ASSERT_TRUE(within(5, [&] {
        return (editor = std::dynamic_pointer_cast<KNNProfileBasicInfoEditViewController>(shownContent())) != nullptr;
    }));
    advanceBy(1);
    tapThrough(*editor->genderPicker()->rightButton());
    editor->onSave();
    ASSERT_TRUE(within(20, [&] { return shownContent() == home; })) << "a saved form closes";
    const auto update = server.lastRequest("user/updateInfo");
    ASSERT_TRUE(update);
    EXPECT_EQ(update->params.value("type"), "16");
    EXPECT_EQ(update->params.value("update_gender"), "1");
    advanceBy(1);
    // The basic section's gender row: the model's text, drawn as the female sign.
    std::string gender;
    for (const KNNProfileItem& item : *home->profileView()->source()->basicInfo()) {
        if (item.name == "性别") {
            gender = item.value;
        }
    }
    EXPECT_EQ(gender, "女生");
    look("home_profile_gender_saved_launch");
}

} // namespace
