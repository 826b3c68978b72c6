/*
 * Fills a table row with grid views and drives their thumbnails: new views release the old ones'
 * pictures and schedule a layout, and that layout asks each view for its picture before placing
 * it.
 */
#include "KNClasses/Floors/ImageEditing/KNAssetsGridCell.h"

#include "KNClasses/Floors/ImageEditing/KNImagePickerConstants.h"

std::shared_ptr<KNAssetsGridCell> KNAssetsGridCell::initWithGridViewArray(GridViews views,
                                                                          const std::string& reuseIdentifier) {
    auto cell = std::make_shared<KNAssetsGridCell>(reuseIdentifier);
    cell->setGridViewArray(std::move(views));
    return cell;
}

KNAssetsGridCell::KNAssetsGridCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setBackgroundColor(gfx::Color::blackColor());
}

void KNAssetsGridCell::setGridViewArray(GridViews views) {
    // Compares the pointers, so a cell handed the very same views keeps their pictures and skips
    // the rebuild.
    if (views == views_) {
        return;
    }
    for (const auto& shown : views_) {
        shown->dropThumbnailImage();
    }
    views_ = std::move(views);
    // The cell shows its grid views alone, its content view included.
    const auto subviews = this->subviews();
    // Walks the copy, as each removal alters the cell's own list.
    for (const auto& subview : subviews) {
        subview->removeFromSuperview();
    }
    for (const auto& view : views_) {
        addSubview(view);
    }
    setNeedsLayout();
}

void KNAssetsGridCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    setGridViewArray({});
}

void KNAssetsGridCell::layoutSubviews() {
    const gfx::Rect item = KNImagePickerConstants::itemRect();
    double x = item.x();
    for (const auto& view : views_) {
        view->loadAssetThumbnailImage();
        view->setFrame(gfx::Rect(x, 0, item.width(), item.height()));
        // The gap repeats between items: with a gap of 5 and a width of 75, say, the views start
        // at 5, 85 and 165.
        x += item.width() + item.x();
    }
}
