#pragma once
// The list of places near a point ("place/poiList"), to choose the place of a check-in. Opened over the screen
// that asked (on the application delegate's modal stack): a tapped row goes to the delegate as the place's
// dictionary; the back button closes the list and tells the delegate there was none. Without a point (no saved
// position and none given) the list says location is off.
//
// Main thread only.

#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/Shell/Screens/KNNavigationViewController.h"

#include "KCCommon/KCBaseRequest.h"

#include "platform/base/Value.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNPoiListViewController : public KNNavigationViewController, public ui::TableViewDataSource, public KNPoiList {
public:
    static constexpr std::string_view kTitle = "选择位置";
    static constexpr std::string_view kMethod = "place/poiList";
    static constexpr double kRowHeight = 52;

    static constexpr std::string_view kClassName = "KNPoiListViewController";
    // The list by its class name, for the screens that open it without linking it.
    static void registerClass();

    // init: the member's saved position.
    KNPoiListViewController();
    ~KNPoiListViewController() override;
    // The places near the point, in millionths of a degree.
    void initWithLongitude(int64_t longitude, int64_t latitude);
    // The current place, shown ticked.
    void setPid(std::string pid) { pid_ = std::move(pid); }
    void setDelegate(std::weak_ptr<KNPoiListDelegate> delegate) override { delegate_ = std::move(delegate); }

    void loadView() override;
    void viewDidLoad() override;

    const base::Array& places() const { return places_; }
    const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
    // Closes the list without a place.
    void close();

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

private:
    void load();

    std::optional<int64_t> longitude_;
    std::optional<int64_t> latitude_;
    std::string pid_;
    std::weak_ptr<KNPoiListDelegate> delegate_;
    std::shared_ptr<KCBaseRequest> request_;
    std::shared_ptr<ui::TableView> tableView_;
    base::Array places_;
};
