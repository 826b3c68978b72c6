#pragma once
// A grid of cells in rows of colCount, cellWidth x cellHeight each, rowMargin apart across and colMargin apart
// down. The data-source delegate makes the cell of each item; a tap on a cell tells the delegate which item
// it shows. load puts the cells of a model's rows; loadNextPageData adds those beyond the cells shown.
//
// Main thread only.

#include "platform/ui/View.h"

#include <any>
#include <cstdint>
#include <memory>
#include <vector>

class KNGridDataSourceDelegate {
public:
    virtual ~KNGridDataSourceDelegate() = default;
    // Nothing: the item shows no cell.
    virtual ui::ViewPtr instanceGridCellWithFrame(const gfx::Rect& frame, const std::any& data) = 0;
};

class KNGridViewDelegate {
public:
    virtual ~KNGridViewDelegate() = default;
    virtual void gridViewItemSelected(int32_t index, const std::any& data) = 0;
};

class KNGridView : public ui::View {
public:
    static std::shared_ptr<KNGridView> create(const gfx::Rect& frame) { return std::make_shared<KNGridView>(frame); }
    explicit KNGridView(const gfx::Rect& frame);

    void setColCount(int32_t count) { colCount_ = count > 0 ? count : 1; }
    void setColMargin(double margin) { colMargin_ = margin; }
    void setRowMargin(double margin) { rowMargin_ = margin; }
    void setCellWidth(double width) { cellWidth_ = width; }
    void setCellHeight(double height) { cellHeight_ = height; }
    void setDataSourceDelegate(std::weak_ptr<KNGridDataSourceDelegate> delegate) { dataSource_ = std::move(delegate); }
    void setDelegate(std::weak_ptr<KNGridViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The cells of every row, replacing those shown.
    void load(const std::vector<std::any>& rows);
    // The cells of the rows past those shown.
    void loadNextPageData(const std::vector<std::any>& rows);
    size_t cellCount() const { return cells_.size(); }
    const std::vector<ui::ViewPtr>& cells() const { return cells_; }
    // The frame of the n-th cell.
    gfx::Rect frameForIndex(size_t index) const;

private:
    void addCell(const std::any& data);

    int32_t colCount_ = 1;
    double colMargin_ = 0;
    double rowMargin_ = 0;
    double cellWidth_ = 0;
    double cellHeight_ = 0;
    std::weak_ptr<KNGridDataSourceDelegate> dataSource_;
    std::weak_ptr<KNGridViewDelegate> delegate_;
    std::vector<ui::ViewPtr> cells_;
    size_t itemCount_ = 0;
};
