#pragma once
// The base of the screens that show a search display's results: the display lends its table when it shows
// and takes it back (nullptr) when the search ends; the lent table becomes this screen's, with it as data
// source and delegate, the friends lists' ground colour, no separators, reloaded at the top. While a model
// rebuilds what the rows read, the table can be detached from the screen and attached again. Also the
// results' section header and the single-text row that several results screens end with.
//
// Make screens with KNBaseViewController::make<T>(). Main thread only.

#include "KNClasses/Floors/Lists/KNNavigationTableViewController.h"

#include "platform/gfx/Geometry.h"

#include <memory>
#include <string>

class KNSearchResultsViewController : public KNNavigationTableViewController {
public:
    static constexpr double kHeaderHeight = 23;

    void loadView() override;
    void setTableView(std::shared_ptr<ui::TableView> tableView) override;
    // false: the table reads nothing from this screen; true: it reads it again.
    void attachResultsTable(bool attached);

    // "queue_section_header" as wide as given, with the title in the section label's skin.
    static ui::ViewPtr resultsHeaderView(double width, const std::string& title);
    // A row-high view holding one centred label of the system font 14 in the given frame.
    static ui::ViewPtr textRowView(double width, double height, const gfx::Rect& labelFrame, std::string text);

protected:
    // The lent table was just taken in or given back.
    virtual void resultsTableChanged() {}
    // Places a shown table; nothing here.
    virtual void layoutResultsTable(ui::TableView& table) { (void)table; }
};
