#pragma once
// The developer's server switch: the list of settable endpoints from the bundle's "debugApiSettings" (the API
// base, the chat host and port, the hybrid pages' host, the application centre, the relation bar's link, and
// the splash-advert pictures' folder), and for one endpoint its prepared values plus a free input, applied at
// once through the settings store. The about screen's edition line opens the list on a long press.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNNavigationViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationViewControllerDelegate.h"

#include "platform/base/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class KNAPISetListViewController : public KNNavigationViewController,
                                   public KNNavigationViewControllerDelegate,
                                   public ui::TableViewDataSource {
public:
    static constexpr std::string_view kClassName = "KNAPISetListViewController";
    static constexpr std::string_view kTitle = "debug API 设置";
    enum ApiType : int32_t {
        kApiURL = 0,
        kSocketAddress = 1,
        kSocketPort = 2,
        kTesselHost = 3,
        kAppCenterURL = 4,
        kRelationShipBarClickURL = 5,
        kAdvertisementImages = 6
    };

    static void registerClass();
    // The value of the endpoint as the client uses it now; nothing for a kind it does not know.
    static std::optional<std::string> currentValue(int32_t apiType);

    KNAPISetListViewController();

    void initWithParams(const base::Value& params) override { (void)params; }
    void loadView() override;
    void handleSwipeRight() override;

    int numberOfSectionsInTableView(ui::TableView& tableView) override { return (void)tableView, 1; }
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    const base::Array& apiSetList() const { return apiSetList_; }
    const std::shared_ptr<ui::TableView>& apiListView() const { return apiListView_; }

private:
    base::Array apiSetList_;
    std::shared_ptr<ui::TableView> apiListView_;
};

class KNAPISetViewController : public KNNavigationViewController,
                               public KNNavigationViewControllerDelegate,
                               public ui::TableViewDataSource,
                               public ui::AlertViewDelegate {
public:
    static constexpr std::string_view kClassName = "KNAPISetViewController";
    static constexpr std::string_view kCustomRow = "自定义...";
    static constexpr std::string_view kResultTitle = "设置结果";

    static void registerClass();
    // The text typed last time for the kind, kept in the user defaults.
    static std::string storedCustomValue(int32_t apiType);

    // "debugApiSettings": the entry; "customSelected": the current value; "apiType": its kind.
    void initWithParams(const base::Value& params) override;
    void loadView() override;
    void handleSwipeRight() override;

    // Applies a value to the endpoint: NO for an empty text.
    bool updateSettings(const std::optional<std::string>& value);

    int numberOfSectionsInTableView(ui::TableView& tableView) override { return (void)tableView, 1; }
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

    const std::shared_ptr<ui::TableView>& selectView() const { return selectView_; }
    const std::string& customSelectedUrl() const { return customSelectedUrl_; }
    const std::optional<ui::IndexPath>& customSelectedIndexPath() const { return customSelectedIndexPath_; }

private:
    std::vector<std::string> choices() const;
    void showResult(bool applied);

    base::Value apiSettingsDic_;
    int32_t apiType_ = 0;
    std::shared_ptr<ui::TableView> selectView_;
    std::string customSelectedUrl_;
    std::optional<ui::IndexPath> customSelectedIndexPath_;
    std::shared_ptr<ui::AlertView> customAlert_;
};
