#pragma once
// The sections of one menu table. The main menu's data source keeps the built-in section first and gets
// extra sections of apps from the server's multi list (updateExtensionSections).
//
// The accessors assume that the section and row asked for exist.
//
// Main thread only.

#include "KNClasses/Floors/Main/KNCatalogSection.h"

#include "platform/base/Value.h"
#include "platform/ui/IndexPath.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class KNCatalogDataSource {
public:
    static constexpr size_t kInstalledAppsShown = 3;
    static constexpr int kNotifyRow = 100;
    static constexpr int kFriendPhotoRow = 300;

    // The built-in section "常用" with its seven screens.
    static std::shared_ptr<KNCatalogDataSource> mainCatalogDataSource();

    void insertCatalogSection(std::shared_ptr<KNCatalogSection> section);
    // Every section but the first.
    void removeAllDataSourceWithOutMain();
    size_t numberOfSections() const { return sections_.size(); }
    size_t numberOfRowsInSection(size_t section) const { return sections_.at(section)->items.size(); }
    const std::string& titleForHeaderInSection(size_t section) const { return sections_.at(section)->title; }
    const std::shared_ptr<KNCatalogItem>& catalogItemForIndexPath(const ui::IndexPath& indexPath) const;
    const std::shared_ptr<KNCatalogSection>& catalogSectionInSection(size_t section) const {
        return sections_.at(section);
    }
    const std::vector<std::shared_ptr<KNCatalogSection>>& sections() const { return sections_; }

    // Replaces the extra sections by the app lists of a stored "uapp/getMultiList" reply; false (nothing
    // changed) when the reply has no lists. `canOpenURL` tells whether an app is installed.
    bool updateExtensionSections(const base::Value& multiList,
                                 const std::function<bool(const std::string&)>& canOpenURL);

private:
    std::vector<std::shared_ptr<KNCatalogSection>> sections_;
    base::SequenceChecker sequence_;
};
