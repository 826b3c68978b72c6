#pragma once
// A row of the album grid: the grid views it is given, side by side from the picker's item gap. The thumbnails
// are read when the row is laid out and let go when the cell takes other views or is reused, so the grid holds
// pictures only for the rows on screen.
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNAssetsGridView.h"

#include "platform/ui/TableViewCell.h"

#include <memory>
#include <string>
#include <vector>

class KNAssetsGridCell : public ui::TableViewCell {
public:
    using GridViews = std::vector<std::shared_ptr<KNAssetsGridView>>;

    static std::shared_ptr<KNAssetsGridCell> initWithGridViewArray(GridViews views, const std::string& reuseIdentifier);
    explicit KNAssetsGridCell(const std::string& reuseIdentifier);

    // The same views again change nothing; others take the cell over, none leave it bare.
    void setGridViewArray(GridViews views);
    const GridViews& gridViewArray() const { return views_; }

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    GridViews views_;
};
