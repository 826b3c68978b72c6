#pragma once
// The table of the list screens: it tells whether a reload is running, so that a model holding back rows
// during a reload can ask.
//
// Main thread only.

#include "platform/ui/TableView.h"

#include <memory>

class KNTableView : public ui::TableView {
public:
    static std::shared_ptr<KNTableView> create(const gfx::Rect& frame = {},
                                               ui::TableViewStyle style = ui::TableViewStyle::Plain) {
        return std::make_shared<KNTableView>(frame, style);
    }
    KNTableView(const gfx::Rect& frame, ui::TableViewStyle style) : ui::TableView(frame, style) {}

    void reloadData() override;

    // False only while reloadData runs.
    bool isTableViewFinishedReload() const { return isTableViewFinishedReload_; }
    void setIsTableViewFinishedReload(bool finished) { isTableViewFinishedReload_ = finished; }

private:
    bool isTableViewFinishedReload_ = true;
    // A data source may call reloadData from inside a reload; only the outermost one ends it.
    int reloadDepth_ = 0;
};
