#pragma once
// The data source and delegate of a KNHorTableView: the cells, their widths (each cell is as high as it is
// wide), which cells may be selected, and every selection.

#include <memory>

namespace ui {
class View;
}
class KNHorTableView;

class KNHorTableViewDelegate {
public:
    virtual ~KNHorTableViewDelegate() = default;

    virtual int numberOfCellInHorTableView(KNHorTableView& tableView) = 0;
    virtual std::shared_ptr<ui::View> horTableViewCellForIndex(KNHorTableView& tableView, int index) = 0;
    virtual void horTableViewDidSelectCellAtIndex(KNHorTableView& tableView, int index) = 0;
    virtual double horTableViewWidthForIndexRow(KNHorTableView& tableView, int index) = 0;
    // Optional: every cell may be selected unless this says no.
    virtual bool horTableViewCanSelectAtIndex(KNHorTableView& tableView, int index) {
        (void)tableView;
        (void)index;
        return true;
    }
};
