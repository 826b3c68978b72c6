// Menu list screens: rows and overflow rows, count badges and app marks, what a visitor may choose, and what
// the menu's navigation controller opens for each navigation type.

#include "tests/KNClasses/Floors/Main/MainFixture.h"

#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Main/KNSubCatalogViewController.h"

#include "KNClasses/Floors/Settings/KNSettingManager.h"

#include "core/Skin/KCResManager.h"

#include "platform/ui/Button.h"

#include <gtest/gtest.h>

namespace maintest {
namespace {

// Drives menu list screens through the table's own callbacks and checks what they show and what
// they pass on. A chosen item goes from the screen to its nav delegate; here that is a recorder,
// so a test can see the choice without a screen opening. Tests that care about the opening hand an
// item to the menu's navigation controller themselves, or use a launched app where the real
// container is behind it. Stored counts and the session are read from shared state, so they must
// be set before a screen is built.
class RecordingNav : public KNCatalogNavDelegate {
public:
    void navigateWithKNCatalogViewController(KNCatalogViewController&,
                                             const std::shared_ptr<KNCatalogBaseItem>& item) override {
        items.push_back(item);
    }
    std::vector<std::shared_ptr<KNCatalogBaseItem>> items;
};

// App 0 is of type 1 and the rest are of type 2, and each has a package. The list is of type 2, so
// app 0 depends on the caller's installed predicate, while the others are listed without it.
base::Value apps(int count) {
    base::Array list;
    for (int i = 0; i < count; ++i) {
        list.push_back(base::Value(base::Dictionary{{"name", base::Value("app" + std::to_string(i))},
                                                    {"type", base::Value(i == 0 ? 1 : 2)},
                                                    {"package_name", base::Value("pkg" + std::to_string(i))}}));
    }
    return base::Value(base::Dictionary{
        {"multi_list",
         base::Value(base::Array{base::Value(base::Dictionary{
             {"list_name", base::Value("装了的")}, {"list_type", base::Value(2)}, {"list", base::Value(list)}})})}});
}

class KNCatalogViewControllerTest : public MainTest {
protected:
    // Puts the screen in a navigation controller but leaves the recorder as its delegate, so
    // choices still arrive in nav. The view is 1000 high to leave room for the rows of both
    // sections, and it is laid out here because cell() reads rows straight from the table.
    std::shared_ptr<KNCatalogViewController> showList(std::shared_ptr<KNCatalogDataSource> dataSource) {
        auto screen = KNBaseViewController::make<KNCatalogViewController>(std::move(dataSource));
        screen->setCatalogNavDelegate(nav);
        navigation = KNCatalogNavViewController::create(screen);
        navigation->view()->setFrame({0, 0, 320, 1000});
        window->addSubview(navigation->view());
        navigation->view()->layoutIfNeeded();
        return screen;
    }
    // Gives null when the row has no cell or its cell is of another class, so callers must check
    // before using it.
    std::shared_ptr<KNCatalogCell> cell(const std::shared_ptr<KNCatalogViewController>& screen, int row,
                                        int section = 0) {
        return std::dynamic_pointer_cast<KNCatalogCell>(
            screen->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, section)));
    }
    // Calls the table delegate's method directly, so a row can be chosen even where its cell's
    // selection style is None.
    void select(const std::shared_ptr<KNCatalogViewController>& screen, int row, int section = 0) {
        screen->didSelectRowAtIndexPath(*screen->tableView(), ui::IndexPath::forRow(row, section));
    }
    // The count is stored under section 0, the built-in one. Call it before showList, since a new
    // screen takes its badges from the store.
    static void storeTip(int row, int64_t count) {
        KNSettingManager::setTipNumWithIndexPath(
            0, row, base::Value(base::Dictionary{{"tipNumInfoKeyNum", base::Value(count)}}));
    }

    std::shared_ptr<RecordingNav> nav = std::make_shared<RecordingNav>();
    std::shared_ptr<KNCatalogNavViewController> navigation;
};

TEST_F(KNCatalogViewControllerTest, ASectionWithASubMenuEndsInAnOverflowRow) {
    signIn();
    auto dataSource = KNCatalogDataSource::mainCatalogDataSource();
    // Only "pkg" apps of type 1 count as installed here: all of type 2 are.
    dataSource->updateExtensionSections(apps(5), [](const std::string&) { return true; });
    const auto screen = showList(dataSource);
    auto& table = *screen->tableView();
    EXPECT_EQ(screen->numberOfRowsInSection(table, 0), 7);
    // Five apps give three shown rows plus one overflow row, hence 4, and the overflow row has
    // index 3.
    EXPECT_EQ(screen->numberOfRowsInSection(table, 1), 4);
    const auto overflow = table.cellForRowAtIndexPath(ui::IndexPath::forRow(3, 1));
    ASSERT_NE(overflow, nullptr);
    // The button's tag is its section added to 1000016, so section 1 has the tag 1000017.
    const auto button = std::dynamic_pointer_cast<ui::Button>(overflow->viewWithTag(1 + 1000016));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->titleForState(ui::ControlStateNormal), std::optional<std::string>("查看更多    >>"));

    // Choosing the overflow row itself does nothing. Its button is what passes the section on, and
    // the section object serves as the catalog item.
    select(screen, 3, 1);
    EXPECT_TRUE(nav->items.empty());
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    ASSERT_EQ(nav->items.size(), 1u);
    EXPECT_EQ(nav->items[0], dataSource->catalogSectionInSection(1));

    // The menu's navigation controller pushes the sub-menu with all five apps.
    navigation->navigateWithKNCatalogViewController(*screen, nav->items[0]);
    // Time is moved on so that the push has ended before the top screen is read.
    advanceBy(1);
    const auto sub = std::dynamic_pointer_cast<KNSubCatalogViewController>(navigation->topViewController());
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->numberOfRowsInSection(*sub->tableView(), 0), 5);
    EXPECT_EQ(sub->title(), "更多应用");
    sub->backButton()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    advanceBy(1);
    EXPECT_EQ(navigation->topViewController(), screen);
}

TEST_F(KNCatalogViewControllerTest, CountBadgesOnTheNearbyAndAppsRows) {
    signIn();
    struct Case {
        int row;
        int64_t count;
        std::optional<std::string> text;
        gfx::Rect frame;
    };
    // The badge stays centred at x 240 and is 36 wide plus 4 for each character: "7" gives 40 from
    // x 220, "10" gives 44 from 218 and "99+" gives 48 from 216. Row 6 shows counts up to 99 and
    // row 3 up to 10, with a plus sign beyond that. A count of 0 hides the badge, so that case's
    // empty frame is not compared.
    const Case cases[] = {
        {6, 100, "99+", {216, 5, 48, 30}}, {6, 7, "7", {220, 5, 40, 30}}, {3, 11, "10+", {216, 5, 48, 30}},
        {3, 10, "10", {218, 5, 44, 30}},   {3, 0, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        storeTip(c.row, c.count);
        const auto screen = showList(KNCatalogDataSource::mainCatalogDataSource());
        const auto row = cell(screen, c.row);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->lblTip()->isHidden(), !c.text);
        if (c.text) {
            EXPECT_EQ(row->lblTip()->text(), *c.text);
            EXPECT_EQ(row->lblTip()->frame(), c.frame);
            EXPECT_FALSE(row->imageViewTip()->isHidden());
        }
    }
    // The nearby page showed today's count already.
    storeTip(3, 5);
    // The stored count is still 5, but a notification date of today for the nearby page keeps its
    // badge hidden.
    KNSettingManager::setLastNotificationDateForLBS(base::Date::now().timeIntervalSince1970());
    EXPECT_TRUE(cell(showList(KNCatalogDataSource::mainCatalogDataSource()), 3)->lblTip()->isHidden());
}

TEST_F(KNCatalogViewControllerTest, AVisitorMayOpenOnlyThePublicPagesAndThePopularShares) {
    auto dataSource = KNCatalogDataSource::mainCatalogDataSource();
    dataSource->updateExtensionSections(apps(2), [](const std::string&) { return true; });
    const auto screen = showList(dataSource);
    // Nobody is signed in here. Row 1 is closed to a visitor, so it is dimmed to half and can't be
    // highlighted, while row 5 is open and keeps its full alpha.
    EXPECT_EQ(cell(screen, 1)->lblTitle()->alpha(), 0.5);
    EXPECT_EQ(cell(screen, 1)->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    EXPECT_EQ(cell(screen, 5)->lblTitle()->alpha(), 1.0);

    int asked = 0;
    // The observer counts through a reference to asked, which is declared first and so outlives
    // the token.
    auto token = base::NotificationCenter::defaultCenter().addObserver(kNotificationShowActionLogin,
                                                                       [&](const base::Notification&) { ++asked; });
    select(screen, 1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(nav->items.empty());
    // An extra app row is refused without a sign-in offer: nothing is recorded, and the check at
    // the end still finds asked at 1.
    select(screen, 0, 1);
    EXPECT_TRUE(nav->items.empty());
    // Row 5 is chosen before row 4, so the first recorded item must be hotshare.
    select(screen, 5);
    select(screen, 4);
    ASSERT_EQ(nav->items.size(), 2u);
    EXPECT_EQ(std::dynamic_pointer_cast<KNCatalogItem>(nav->items[0])->controllerInitInfo->classURL(), "hotshare");
    EXPECT_EQ(asked, 1);
}

TEST_F(KNCatalogViewControllerTest, AppRowsShowWhetherTheAppIsInstalled) {
    signIn();
    auto dataSource = KNCatalogDataSource::mainCatalogDataSource();
    base::Value lists = apps(2);
    // The list is turned from type 2 into type 1 and put back into the value. With the predicate
    // below saying that nothing is installed, a type-2 list would leave out app 0, and its mark
    // could not be checked.
    auto& list = lists.mutableDictionary();
    base::Value all = list.find("multi_list");
    base::Value first = all[size_t{0}];
    first.set("list_type", base::Value(1));
    list.set("multi_list", base::Value(base::Array{first}));
    dataSource->updateExtensionSections(lists, [](const std::string&) { return false; });
    const auto screen = showList(dataSource);
    const auto skin = KCResManager::sharedInstance();
    // App 0 is of type 1 and not installed, so it gets the app_c_hot mark. App 1 is of type 2, so
    // the predicate doesn't matter and it gets app_c_start. The mark uses the badge's image view,
    // while the count label stays hidden.
    const auto notInstalled = cell(screen, 0, 1);
    const auto other = cell(screen, 1, 1);
    EXPECT_EQ(notInstalled->imageViewTip()->image(), skin->imageForKey("app_c_hot"));
    EXPECT_EQ(other->imageViewTip()->image(), skin->imageForKey("app_c_start"));
    EXPECT_FALSE(other->imageViewTip()->isHidden());
    EXPECT_TRUE(other->lblTip()->isHidden());
}

TEST_F(KNCatalogViewControllerTest, ActionsRunAndEmptyEntriesDoNothing) {
    signIn();
    const auto screen = showList(KNCatalogDataSource::mainCatalogDataSource());
    int runs = 0;
    auto action = std::make_shared<KNCatalogItem>();
    action->navigationType = KNCatalogBaseItem::kNavigationAction;
    // The item has no function yet, so this call must do nothing. Only the second call, after the
    // function is set, brings runs to 1.
    navigation->navigateWithKNCatalogViewController(*screen, action);
    action->action = [&] { ++runs; };
    navigation->navigateWithKNCatalogViewController(*screen, action);
    auto none = std::make_shared<KNCatalogItem>();
    none->navigationType = KNCatalogBaseItem::kNavigationNone;
    // The item names a real target, yet kNavigationNone wins and the stack keeps its single
    // screen.
    none->controllerInitInfo = KNControllerInitInfo::controllerInitInfoWithClassURL("friends");
    navigation->navigateWithKNCatalogViewController(*screen, none);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

class KNCatalogNavigationTest : public LaunchedTest {};

class AppPage : public KNBaseViewController {};

TEST_F(KNCatalogNavigationTest, RowsOpenTheirSectionAndAppPagesReplaceTheRootModal) {
    signIn();
    // The content starts at hotshare, so finding friends later proves that the row changed it.
    const auto container = openMain({"kelvor://internal.nav/hotshare"});
    ASSERT_NE(container, nullptr);
    container->bringMainCatlogViewToFront();
    const auto& menuNav = container->catalogNavViewController();
    ASSERT_NE(menuNav, nullptr);
    EXPECT_EQ(menuNav->mainViewController(), container);
    const auto menu = std::dynamic_pointer_cast<KNCatalogViewController>(menuNav->viewControllers().front());
    ASSERT_NE(menu, nullptr);
    menu->view()->layoutIfNeeded();
    menu->didSelectRowAtIndexPath(*menu->tableView(), ui::IndexPath::forRow(1, 0));
    advanceBy(1);
    EXPECT_EQ(container->controllerInitInfo().classURL(), "friends");

    // Stands in for the maker of app pages, so that the page that opens can be told by its class.
    struct Pages : RecordingKinds {
        std::shared_ptr<ui::ViewController> makeAppPage(const KNCatalogItem&) override {
            return KNBaseViewController::make<AppPage>();
        }
    };
    KNMainScreenKinds::install(std::make_shared<Pages>());
    // A modal of another class is put up first, without animation. The app page must take its
    // place on the root and not be refused or stacked behind it.
    root()->presentModalViewController(KNBaseViewController::make<Section>(), false);
    auto app = std::make_shared<KNCatalogItem>();
    app->navigationType = KNCatalogBaseItem::kNavigationAppPage;
    menuNav->navigateWithKNCatalogViewController(*menu, app);
    advanceBy(1);
    EXPECT_NE(std::dynamic_pointer_cast<AppPage>(root()->presentedViewController()), nullptr);
}

} // namespace
} // namespace maintest
