#pragma once
// What a search over the followed public pages finds, in one section "搜索结果": the matching pages, then one
// row "去凯沃网找:<text>" that opens the server's search for the text. The screen that hosts the search lends
// the table and sets the model (the mention list of followed pages), which holds the text and the matches.
//
// Make it with KNBaseViewController::make. Main thread only.

#include "KNClasses/Floors/Lists/KNAtFriendsModel.h"
#include "KNClasses/Floors/Lists/KNSearchResultsViewController.h"

#include <memory>
#include <string_view>

class KNNPublicPageSearchViewController : public KNSearchResultsViewController {
public:
    static constexpr std::string_view kTitle = "搜索结果";
    static constexpr std::string_view kSearchOnlineFormat = "去凯沃网找:";
    static constexpr std::string_view kPageCellId = "publicPageCell";
    static constexpr std::string_view kSearchOnlineCellId = "friendsCellSearch";
    static constexpr double kSearchOnlineRowHeight = 40;

    // The host sets the model.
    void createModel() override {}
    // The host detaches the table while the model rebuilds its matches.
    void setTableViewDelegate(bool attached) { attachResultsTable(attached); }
    void modelDidFinishLoad(KNModel& model) override;
    void kelvorViewDidUnload() override;
    void changeSkinAction(KCResManager& manager) override;

    int numberOfRowsInSection(ui::TableView& tableView, int section) override;
    std::optional<std::string> titleForHeaderInSection(ui::TableView& tableView, int section) override;
    ui::ViewPtr viewForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForHeaderInSection(ui::TableView& tableView, int section) override;
    std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    ui::TableViewCellPtr cellForRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
    ui::ViewPtr createSearchCell();

private:
    // The host's model when it is the mention list; null otherwise.
    std::shared_ptr<KNAtFriendsModel> pagesModel() const;
    size_t matchCount() const;
};
