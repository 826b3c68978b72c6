#pragma once
// A menu list screen: draws a KNCatalogDataSource as a table with section headers, count badges on the
// built-in rows, app marks on app rows, and an overflow row under sections that have more than they show.
// Rows a visitor may not use are greyed out; a visitor's choice of one asks for a sign-in instead. A chosen
// row goes to the navigation delegate.
//
// Main thread only.

#include "KNClasses/Floors/Main/KNCatalogCell.h"
#include "KNClasses/Floors/Main/KNCatalogDataSource.h"
#include "KNClasses/Floors/Main/KNCatalogNavDelegate.h"
#include "KNClasses/Floors/Main/KNCoverTableView.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerInitInfo.h"

#include "platform/base/Date.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <optional>
#include <string>

inline constexpr std::string_view kAppGameRefreshNotification = "appGameRefreshNotification";

class KNCatalogViewController : public KNBaseViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
public:
    static constexpr double kRowHeight = 44.0;
    static constexpr double kHeaderHeight = 22.0;
    static constexpr int kOverflowTagBase = 1000016;
    static constexpr std::string_view kCellIdentifier = "catalogCell";
    static constexpr std::string_view kTipNumKey = "tipNumInfoKeyNum";
    // Built-in rows: nearby, public pages, popular shares, apps and games.
    static constexpr int kNearbyRow = 3;
    static constexpr int kPublicPagesRow = 4;
    static constexpr int kHotShareRow = 5;
    static constexpr int kAppGamesRow = 6;

    explicit KNCatalogViewController(std::shared_ptr<KNCatalogDataSource> dataSource);
    ~KNCatalogViewController() override;

    void loadView() override;
    void changeSkinAction(KCResManager& manager) override;
    void kelvorViewDidUnload() override;

    // The screen takes touches again.
    void changeTableViewState();
    // Opens the screen as the root container's content, when this screen is in the menu's stack.
    void pushViewControllerWithInitInfo(const KNControllerInitInfo& info);
    virtual bool isReusableCell() const { return true; }
    static bool isSameDay(base::Date a, base::Date b);
    // The overflow button: the sub-menu of its section.
    void navToSubCatalog(int tag);

    // The badge text of a built-in row's count; nothing when no badge shows.
    static std::optional<std::string> tipText(int row, int64_t count);
    // The stored count of a built-in row (0 when none).
    static int64_t storedTipNum(int row);

    // --- Table
    int numberOfSectionsInTableView(ui::TableView& tableView) override;
    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

    const std::shared_ptr<KNCatalogDataSource>& catalogDataSource() const { return catalogDataSource_; }
    std::shared_ptr<KNCatalogNavDelegate> catalogNavDelegate() const { return catalogNavDelegate_.lock(); }
    void setCatalogNavDelegate(std::weak_ptr<KNCatalogNavDelegate> delegate) {
        catalogNavDelegate_ = std::move(delegate);
    }
    const std::shared_ptr<KNCoverTableView>& tableView() const { return tableView_; }

protected:
    void didAttachToOwner() override;

private:
    ui::TableViewCellPtr overflowCell(ui::TableView& tableView, int section);

    std::shared_ptr<KNCatalogDataSource> catalogDataSource_;
    std::weak_ptr<KNCatalogNavDelegate> catalogNavDelegate_;
    std::shared_ptr<KNCoverTableView> tableView_;
    base::ObserverToken cellEnableObserver_;
};
