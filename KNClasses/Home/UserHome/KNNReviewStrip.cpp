/*
 * Builds the strip from top to bottom and hands the grid its rows last, once the strip is set as
 * its data source and delegate.
 */
#include "KNClasses/Home/UserHome/KNNReviewStrip.h"

// Call it once, since each call adds another set of subviews. The strip must already be owned by a
// shared_ptr, because shared_from_this() fails without one, so a constructor cannot call this. The
// title is left without text for the caller to fill through title().
void KNNReviewStrip::buildStrip(const GridLook& look, const KNModel* model, int64_t limit) {
    const double width = frame().width();
    setBackgroundColor(gfx::Color::white(0.8));
    title_ = ui::Label::create(gfx::Rect(5, 3, 100, 20));
    title_->setTextColor(gfx::Color::blackColor());
    title_->setFont(gfx::Font::systemFont(11));
    title_->setTextAlignment(gfx::TextAlignment::Left);
    title_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(title_);
    line_ = ui::ImageView::create(gfx::Rect(1, 26, width - 2, 1));
    line_->setBackgroundColor(gfx::Color::blackColor());
    addSubview(line_);
    grid_ = KNGridView::create(gfx::Rect(0, 27, width, look.height));
    grid_->setColCount(look.columns);
    grid_->setColMargin(look.colMargin);
    grid_->setRowMargin(look.rowMargin);
    grid_->setCellHeight(look.cellHeight);
    grid_->setDataSourceDelegate(std::dynamic_pointer_cast<KNGridDataSourceDelegate>(shared_from_this()));
    grid_->setDelegate(std::dynamic_pointer_cast<KNGridViewDelegate>(shared_from_this()));
    addSubview(grid_);
    if (model) {
        grid_->load(std::vector<std::any>(model->resultAry().begin(), model->resultAry().end()), limit);
    }
}
