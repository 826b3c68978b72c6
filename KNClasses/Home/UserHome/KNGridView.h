#pragma once
// A grid of cells in rows of colCount, cellWidth x cellHeight each, rowMargin apart across and colMargin apart
// down; every load takes the cell width from the grid's own width. The data-source delegate makes the cell of
// each item (none leaves a hole, the position still counts); a tap on a cell tells the delegate which item it
// shows. load puts the cells of a model's rows; loadNextPageData adds those beyond the positions filled.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNView.h"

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

// The base of the grid's cells: the item's position and the item.
class KNGridCell : public KNView {
public:
    explicit KNGridCell(const gfx::Rect& frame = {}) : KNView(frame) {}
    // Tells the delegate of the grid the cell lies in which item was tapped; nothing outside a grid.
    void tappedCell();
    int32_t index() const { return index_; }
    void setIndex(int32_t index) { index_ = index; }
    const std::any& dataItem() const { return dataItem_; }
    void setDataItem(std::any item) { dataItem_ = std::move(item); }

private:
    int32_t index_ = 0;
    std::any dataItem_;
};

class KNGridView : public ui::View {
public:
    static std::shared_ptr<KNGridView> create(const gfx::Rect& frame) { return std::make_shared<KNGridView>(frame); }
    explicit KNGridView(const gfx::Rect& frame);

    void setColCount(int32_t count) { colCount_ = count > 0 ? count : 1; }
    void setColMargin(double margin) { colMargin_ = static_cast<int32_t>(margin); }
    void setRowMargin(double margin) { rowMargin_ = static_cast<int32_t>(margin); }
    // Overwritten by each load from the grid's width.
    void setCellWidth(double width) { cellWidth_ = static_cast<int32_t>(width); }
    int32_t cellWidth() const { return cellWidth_; }
    void setCellHeight(double height) { cellHeight_ = static_cast<int32_t>(height); }
    void setDataSourceDelegate(std::weak_ptr<KNGridDataSourceDelegate> delegate) { dataSource_ = std::move(delegate); }
    void setDelegate(std::weak_ptr<KNGridViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Clears the grid (the owner's own subviews too) and makes the cells of the first `limit` rows (all when
    // negative; none for 0).
    void load(const std::vector<std::any>& rows, int64_t limit = -1);
    // The cells of the rows from position cellCount on; a full load on an empty grid.
    void loadNextPageData(const std::vector<std::any>& rows);
    // The positions filled since the last full load, also those whose factory gave no cell.
    size_t cellCount() const { return itemCount_; }
    const std::vector<ui::ViewPtr>& cells() const { return cells_; }
    // The frame of the n-th cell.
    gfx::Rect frameForIndex(size_t index) const;
    void reportSelection(int32_t index, const std::any& data) const;

private:
    void addCell(const std::any& data);
    void computeCellWidth();

    int32_t colCount_ = 1;
    int32_t colMargin_ = 0;
    int32_t rowMargin_ = 0;
    int32_t cellWidth_ = 0;
    int32_t cellHeight_ = 0;
    std::weak_ptr<KNGridDataSourceDelegate> dataSource_;
    std::weak_ptr<KNGridViewDelegate> delegate_;
    std::vector<ui::ViewPtr> cells_;
    size_t itemCount_ = 0;
};
