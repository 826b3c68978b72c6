// The own profile in the assembled program, from a fresh device: a person signs in, opens their own home from
// the menu's head and its profile page from the title's menu, taps the friend count and, in the list of their
// friends, 李娜, whose home opens; back on the own profile, the schools section's edit button opens its editor.

#include "KNClasses/Friends/KNFriendsViewController.h"
#include "KNClasses/Home/UserHome/KNNProfileEditViewControllers.h"
#include "KNClasses/Home/UserHome/KNNProfileView.h"
#include "KNClasses/Home/UserHome/KNNUserHomeViewController.h"
#include "KNClasses/Shell/Main/KNCatalogNavViewController.h"
#include "KNClasses/Shell/Main/KNMainCatalogViewController.h"
#include "KNClasses/Shell/Main/KNMainViewController.h"
#include "KNClasses/Shell/Main/KNNavigation.h"
#include "tests/KNClasses/Launch/SignedInLaunch.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"

#include <gtest/gtest.h>

namespace {

constexpr int64_t kHomeProfileLina = 200000002;

class HomeProfileLaunchTest : public launchtest::SignedInLaunchTest {
protected:
    static std::shared_ptr<ui::ViewController> shownContent() {
        const auto main = KNNavigation::mainViewController();
        return main && main->activeContentViewController() ? main->activeContentViewController()->topViewController()
                                                           : nullptr;
    }
    // The update offer and other alerts come when their requests answer: they are answered before each tap.
    void tapThrough(const ui::View& view) {
        answerAlerts();
        tapOn(view);
    }
};

TEST_F(HomeProfileLaunchTest, TheOwnProfileListsTheFriendsAndOpensItsEditors) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto main = KNNavigation::mainViewController();
    main->bringMainCatlogViewToFront();
    advanceBy(1);
    const auto menu =
        std::dynamic_pointer_cast<KNMainCatalogViewController>(main->catalogNavViewController()->topViewController());
    ASSERT_TRUE(menu && menu->tableView()->tableHeaderView());
    tapThrough(*menu->tableView()->tableHeaderView());
    std::shared_ptr<KNNUserHomeViewController> home;
    ASSERT_TRUE(within(20, [&] {
        return (home = std::dynamic_pointer_cast<KNNUserHomeViewController>(shownContent())) && home->isOwnHome();
    }));
    advanceBy(1);
    const int32_t profile = home->extendItemIndexForID(KNNUserHomeViewController::kProfilePage);
    ASSERT_GE(profile, 0);
    answerAlerts();
    home->navigationExtendViewControllerDidSelectIndex(*home->extendViewController(), static_cast<uint32_t>(profile));
    ASSERT_TRUE(within(20, [&] {
        return home->pageId() == KNNUserHomeViewController::kProfilePage && home->profileView() &&
               home->profileView()->friendsInfoSection() && !home->profileView()->friendsInfoSection()->rows().empty();
    }));
    advanceBy(1);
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
    std::shared_ptr<ui::Button> editSchools;
    for (const auto& button : home->profileView()->editButtons()) {
        if (button->tag() == 2) {
            editSchools = button;
        }
    }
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

} // namespace
