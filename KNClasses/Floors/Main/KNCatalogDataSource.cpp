/*
 * Holds the menu's sections: a built-in one made in code, then those built from a server reply.
 * mainCatalogDataSource sets up the first, and updateExtensionSections replaces what follows it at
 * each reply that holds lists, which works because the built-in section stays at index 0. Items
 * are shared pointers, so a long list of installed apps and its sub-menu show the same item
 * objects.
 */
#include "KNClasses/Floors/Main/KNCatalogDataSource.h"

#include <algorithm>
#include <array>
#include <set>

namespace {

struct BuiltInRow {
    std::string_view title;
    std::string_view icon;
    std::string_view route;
};

constexpr std::array<BuiltInRow, 7> kBuiltInRows{{
    {"新鲜事", "main_icon_newsfeed", "newsfeed"},
    {"好友", "main_icon_friend", "friends"},
    {"找人", "main_icon_find", "findPeople"},
    {"附近", "main_icon_pos", "userNearbyPageController"},
    {"公共主页", "main_icon_page", "publichomelist"},
    {"热门分享", "main_icon_share", "hotshare"},
    {"应用与游戏", "main_icon_app", "appcenter"},
}};

std::string text(const base::Value& value) {
    return std::string(value.asString().value_or(""));
}

// Server flags come as numbers, booleans or texts.
bool flag(const base::Value& value) {
    if (const auto b = value.asBool()) {
        return *b;
    }
    // Text counts by its leading number or by one of three exact words, so "2" and "YES" are true,
    // while "0" and "True" are false.
    if (const auto t = value.asString()) {
        return std::atoll(std::string(*t).c_str()) != 0 || *t == "true" || *t == "YES" || *t == "yes";
    }
    return false;
}

int32_t integer(const base::Value& value) {
    if (const auto number = value.asInt64()) {
        return static_cast<int32_t>(*number);
    }
    if (const auto t = value.asString()) {
        return static_cast<int32_t>(std::atoll(std::string(*t).c_str()));
    }
    return 0;
}

std::shared_ptr<KNCatalogItem> appItem(const base::Value& entry,
                                       const std::function<bool(const std::string&)>& canOpenURL) {
    auto item = std::make_shared<KNCatalogItem>();
    item->name = text(entry["name"]);
    item->icon = text(entry["icon"]);
    item->downloadURL = text(entry["download_url"]);
    item->isIncluded = flag(entry["is_included"]);
    if (const auto package = entry["package_name"].asString()) {
        item->packageName = std::string(*package);
    }
    item->startURL = text(entry["start_url"]);
    item->type = integer(entry["type"]);
    item->navigationType = KNCatalogBaseItem::kNavigationAppPage;
    item->isCanOauth = flag(entry["is_can_oauth"]);
    // Only apps of this type are probed; a missing package name or a missing probe counts as not
    // installed.
    if (item->type == KNCatalogItem::kTypeTestedApp) {
        item->isSetup = item->packageName && canOpenURL && canOpenURL(*item->packageName);
    }
    return item;
}

} // namespace

std::shared_ptr<KNCatalogDataSource> KNCatalogDataSource::mainCatalogDataSource() {
    auto dataSource = std::make_shared<KNCatalogDataSource>();
    auto section = std::make_shared<KNCatalogSection>();
    section->title = "常用";
    section->sectionType = KNCatalogSection::kTypeBuiltIn;
    for (size_t i = 0; i < kBuiltInRows.size(); ++i) {
        const BuiltInRow& row = kBuiltInRows[i];
        auto item = std::make_shared<KNCatalogItem>();
        item->name = std::string(row.title);
        item->icon = std::string(row.icon);
        item->navigationType = KNCatalogBaseItem::kNavigationContent;
        item->controllerInitInfo =
            i == 0 ? KNControllerInitInfo::controllerInitInfoWithClassURL(std::string(row.route), "", {},
                                                                          KNControllerInitInfo::kModeKeep)
                   : KNControllerInitInfo::controllerInitInfoWithClassURL(std::string(row.route));
        section->items.push_back(std::move(item));
    }
    dataSource->insertCatalogSection(std::move(section));
    return dataSource;
}

void KNCatalogDataSource::insertCatalogSection(std::shared_ptr<KNCatalogSection> section) {
    sequence_.check();
    sections_.push_back(std::move(section));
}

void KNCatalogDataSource::removeAllDataSourceWithOutMain() {
    sequence_.check();
    // Keeps the section at index 0, so the built-in one has to be inserted first; with one section
    // or none nothing changes.
    if (sections_.size() > 1) {
        sections_.resize(1);
    }
}

const std::shared_ptr<KNCatalogItem>&
KNCatalogDataSource::catalogItemForIndexPath(const ui::IndexPath& indexPath) const {
    // A path outside the sections or rows throws from at(); a negative index turns into a huge
    // unsigned one and throws too.
    return sections_.at(static_cast<size_t>(indexPath.section))->items.at(static_cast<size_t>(indexPath.row));
}

bool KNCatalogDataSource::updateExtensionSections(const base::Value& multiList,
                                                  const std::function<bool(const std::string&)>& canOpenURL) {
    sequence_.check();
    const base::ArrayView lists = multiList["multi_list"].asArray();
    // An empty or missing list leaves the earlier sections in place, so such a reply does not
    // blank the menu.
    if (lists.empty()) {
        return false;
    }
    removeAllDataSourceWithOutMain();
    // The names are gathered in a pass of their own, since an all-apps list may come after the
    // installed list that has to leave its apps out.
    std::set<std::string> shownByAllAppLists;
    for (const base::Value& list : lists) {
        if (integer(list["list_type"]) == KNCatalogSection::kTypeAllApps) {
            for (const base::Value& entry : list["list"].asArray()) {
                shownByAllAppLists.insert(text(entry["name"]));
            }
        }
    }
    for (const base::Value& list : lists) {
        const base::ArrayView entries = list["list"].asArray();
        if (entries.empty()) {
            continue;
        }
        auto section = std::make_shared<KNCatalogSection>();
        section->title = text(list["list_name"]);
        section->sectionType = integer(list["list_type"]);
        const bool installedOnly = section->sectionType == KNCatalogSection::kTypeInstalledApps;
        std::vector<std::shared_ptr<KNCatalogItem>> kept;
        for (const base::Value& entry : entries) {
            auto item = appItem(entry, canOpenURL);
            // An installed app that also stands in an all-apps list is left out here; the match is
            // by name, not by package.
            if (installedOnly && (!item->isSetup || shownByAllAppLists.contains(item->name))) {
                continue;
            }
            kept.push_back(std::move(item));
        }
        if (installedOnly && kept.size() > kInstalledAppsShown) {
            auto all = std::make_shared<KNCatalogSection>();
            all->title = section->title;
            all->sectionType = section->sectionType;
            // Copied before kept is cut, so the sub-menu lists every kept app while the section
            // shows the first few; with a limit of 3, five apps would give 3 rows here and 5
            // there.
            all->items = kept;
            section->subCatalogDataSource = std::make_shared<KNCatalogDataSource>();
            section->subCatalogDataSource->insertCatalogSection(std::move(all));
            kept.resize(kInstalledAppsShown);
        }
        section->items = std::move(kept);
        // A list whose entries were all filtered out adds no section, so no title stands over
        // nothing.
        if (!section->items.empty()) {
            insertCatalogSection(std::move(section));
        }
    }
    // True means the reply held lists, even when none of them gave a section.
    return true;
}
