/*
 * Marks a reload as unfinished until the outermost of possibly nested reloads returns.
 */
#include "KNClasses/Floors/Lists/KNTableView.h"

void KNTableView::reloadData() {
    isTableViewFinishedReload_ = false;
    ++reloadDepth_;
    ui::TableView::reloadData();
    if (--reloadDepth_ == 0) {
        isTableViewFinishedReload_ = true;
    }
}
