// The menu's data: the built-in section and the extra sections made from the server's app lists.

#include "KNClasses/Floors/Main/KNCatalogDataSource.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// Feeds hand-built app lists to the menu's data source and checks which sections, rows and
// sub-menus come out. The builders nest: app entries go into a list, lists go into a multi_list
// value, and updateExtensionSections takes that value with a predicate that says which packages
// are installed. A fresh data source already holds the built-in section 0, so extra sections start
// at index 1. No state is shared, since each test makes its own data source.
base::Value app(std::string name, int type, std::optional<std::string> package = std::nullopt) {
    base::Value entry(base::Dictionary{{"name", base::Value(name)},
                                       {"type", base::Value(type)},
                                       {"icon", base::Value("http://img/" + name)},
                                       {"is_can_oauth", base::Value(1)},
                                       {"start_url", base::Value("http://start/" + name)}});
    // Without a package the key is left out of the entry, so the tests can tell an app that has no
    // package from one whose package is not installed.
    if (package) {
        entry.set("package_name", base::Value(*package));
    }
    return entry;
}

// The list type goes in as text, "2" rather than 2, so these tests also cover a number sent as a
// string.
base::Value list(std::string title, int type, base::Array apps) {
    return base::Value(base::Dictionary{{"list_name", base::Value(title)},
                                        {"list_type", base::Value(std::to_string(type))},
                                        {"list", base::Value(std::move(apps))}});
}

base::Value multiList(base::Array lists) {
    return base::Value(base::Dictionary{{"multi_list", base::Value(std::move(lists))}});
}

// Apps whose package starts with "yes" are installed.
bool installed(const std::string& url) {
    return url.starts_with("yes");
}

std::vector<std::string> names(const KNCatalogSection& section) {
    std::vector<std::string> all;
    for (const auto& item : section.items) {
        all.push_back(item->name);
    }
    return all;
}

TEST(KNCatalogDataSourceTest, TheBuiltInSectionHasSevenScreens) {
    const auto dataSource = KNCatalogDataSource::mainCatalogDataSource();
    ASSERT_EQ(dataSource->numberOfSections(), 1u);
    EXPECT_EQ(dataSource->titleForHeaderInSection(0), "常用");
    ASSERT_EQ(dataSource->numberOfRowsInSection(0), 7u);
    const auto feed = dataSource->catalogItemForIndexPath(ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(feed->name, "新鲜事");
    EXPECT_EQ(feed->icon, "main_icon_newsfeed");
    EXPECT_EQ(feed->controllerInitInfo->classURL(), "newsfeed");
    EXPECT_EQ(feed->controllerInitInfo->controllerMode(), 1);
    const auto apps = dataSource->catalogItemForIndexPath(ui::IndexPath::forRow(6, 0));
    EXPECT_EQ(apps->controllerInitInfo->classURL(), "appcenter");
    EXPECT_EQ(apps->controllerInitInfo->controllerMode(), 0);
    EXPECT_EQ(apps->navigationType, KNCatalogBaseItem::kNavigationContent);
    EXPECT_EQ(dataSource->catalogSectionInSection(0)->navigationType, KNCatalogBaseItem::kNavigationSubCatalog);
    // Dropping the extras must leave section 0 in place.
    dataSource->removeAllDataSourceWithOutMain();
    EXPECT_EQ(dataSource->numberOfSections(), 1u);
}

TEST(KNCatalogDataSourceTest, InstalledAppListsShowThreeAndOverflowIntoASubMenu) {
    struct Case {
        const char* what;
        base::Array lists;
        std::vector<std::vector<std::string>> sections;
        std::vector<size_t> subMenuRows; // per section, 0 for none
    };
    const base::Array five{app("a", 1, "yes-a"), app("b", 1, "yes-b"), app("c", 2), app("d", 1, "yes-d"),
                           app("e", 1, "yes-e")};
    // In the first case c has no package but is of type 2, so all five apps pass: three are shown
    // and the sub-menu holds the five. In the second exactly three pass, so nothing is left over
    // and no sub-menu is made. In the fourth the type-1 list shows a although it is not installed,
    // and the type-2 list after it adds no section for the same two names.
    const Case cases[] = {
        {"five installed", {list("L", 2, five)}, {{"a", "b", "c"}}, {5}},
        {"exactly three",
         {list("L", 2, {app("a", 1, "yes-a"), app("b", 0), app("c", 1, "yes-c")})},
         {{"a", "b", "c"}},
         {0}},
        {"none installed, none without a package", {list("L", 2, {app("a", 1, "no-a"), app("b", 1)})}, {}, {}},
        {"all shown by a type-1 list",
         {list("All", 1, {app("a", 1, "no-a"), app("b", 3)}), list("L", 2, {app("a", 1, "yes-a"), app("b", 2)})},
         {{"a", "b"}},
         {0}},
        {"empty lists are dropped", {list("E", 1, {}), list("All", 1, {app("x", 1)})}, {{"x"}}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto dataSource = KNCatalogDataSource::mainCatalogDataSource();
        // True is expected even where no section comes out, as in the third case: lists were
        // given, though no app in them passed.
        EXPECT_TRUE(dataSource->updateExtensionSections(multiList(c.lists), installed));
        ASSERT_EQ(dataSource->numberOfSections(), c.sections.size() + 1);
        for (size_t i = 0; i < c.sections.size(); ++i) {
            const auto& section = dataSource->catalogSectionInSection(i + 1);
            EXPECT_EQ(names(*section), c.sections[i]);
            if (c.subMenuRows[i] == 0) {
                EXPECT_EQ(section->subCatalogDataSource, nullptr);
            } else {
                ASSERT_NE(section->subCatalogDataSource, nullptr);
                EXPECT_EQ(section->subCatalogDataSource->numberOfRowsInSection(0), c.subMenuRows[i]);
                EXPECT_EQ(section->subCatalogDataSource->titleForHeaderInSection(0), section->title);
            }
        }
    }
}

TEST(KNCatalogDataSourceTest, AppRowsOpenTheirPageAndKeepTheServerFields) {
    const auto dataSource = KNCatalogDataSource::mainCatalogDataSource();
    dataSource->updateExtensionSections(multiList({list("All", 1, {app("a", 1, "no-a"), app("b", 7)})}), installed);
    ASSERT_EQ(dataSource->numberOfSections(), 2u);
    const auto& section = *dataSource->catalogSectionInSection(1);
    EXPECT_EQ(section.title, "All");
    EXPECT_EQ(section.sectionType, 1);
    const auto& a = *section.items[0];
    // App a is of type 1 and its package lacks the "yes" prefix, so it is listed but not set up.
    // App b is of type 7 without a package and counts as set up.
    EXPECT_FALSE(a.isSetup);
    EXPECT_EQ(a.navigationType, KNCatalogBaseItem::kNavigationAppPage);
    EXPECT_EQ(a.icon, "http://img/a");
    EXPECT_EQ(a.startURL, "http://start/a");
    EXPECT_TRUE(a.isCanOauth);
    EXPECT_TRUE(section.items[1]->isSetup);
}

// An empty multi_list and a null value both give false and leave the old extras alone. A filled
// one replaces the extras instead of adding to them, so the section count stays at 2 while the
// title changes.
TEST(KNCatalogDataSourceTest, AnEmptyMultiListKeepsTheMenuAndAFullOneReplacesTheExtras) {
    const auto dataSource = KNCatalogDataSource::mainCatalogDataSource();
    dataSource->updateExtensionSections(multiList({list("Old", 1, {app("a", 3)})}), installed);
    EXPECT_FALSE(dataSource->updateExtensionSections(multiList({}), installed));
    EXPECT_FALSE(dataSource->updateExtensionSections(base::Value(), installed));
    ASSERT_EQ(dataSource->numberOfSections(), 2u);
    EXPECT_EQ(dataSource->titleForHeaderInSection(1), "Old");
    dataSource->updateExtensionSections(multiList({list("New", 1, {app("b", 3)})}), installed);
    ASSERT_EQ(dataSource->numberOfSections(), 2u);
    EXPECT_EQ(dataSource->titleForHeaderInSection(1), "New");
}

} // namespace
