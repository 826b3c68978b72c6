#pragma once
// A horizontally scrolling strip of square cells with one selected cell marked by a rounded picture behind
// it, as the photo editors show their filter previews. The delegate supplies the cells and their widths, may
// refuse a selection and hears of every selection (after the mark has slid there when animated). The strip
// does not scroll to show the selected cell.
//
// Layout: cell k is w(k) wide and high, its left edge 10 plus, for every earlier cell, its width plus 5; every
// top is 0. The content ends 2 points after where a next cell would start.
//
// Main thread only.

#include "KNClasses/Floors/Components/Widgets/KNHorTableViewDelegate.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <vector>

class KNHorTableView : public ui::ScrollView {
public:
    static std::shared_ptr<KNHorTableView> create(const gfx::Rect& frame = {});
    explicit KNHorTableView(const gfx::Rect& frame = {});
    ~KNHorTableView() override;

    std::shared_ptr<KNHorTableViewDelegate> tableViewDelegate() const { return tableViewDelegate_.lock(); }
    void setTableViewDelegate(std::weak_ptr<KNHorTableViewDelegate> delegate) {
        tableViewDelegate_ = std::move(delegate);
    }

    // Rebuilds the strip and puts the mark behind the given cell (left where it was for an index outside the
    // strip), without telling the delegate.
    void reloadDataWithDefaultCellIndex(int index);
    // Nothing for an index outside the strip.
    std::shared_ptr<ui::View> cellForIndex(int index) const;
    // Moves the mark (in 0.1 s when animated) and then tells the delegate. Nothing for an index outside the
    // strip or one the delegate refuses.
    void selectCellAtIndex(int index, bool animated = true);

    const std::vector<std::shared_ptr<ui::View>>& cellArray() const { return cellArray_; }
    const ui::ImageViewPtr& selCellBgImageView() const { return selCellBgImageView_; }

private:
    gfx::Rect cellFrame(KNHorTableViewDelegate& delegate, int index);

    std::weak_ptr<KNHorTableViewDelegate> tableViewDelegate_;
    std::vector<std::shared_ptr<ui::View>> cellArray_;
    ui::ImageViewPtr selCellBgImageView_;
};
