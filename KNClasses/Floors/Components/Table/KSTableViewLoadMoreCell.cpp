/*
 * Builds a title label and a spinner once in the constructor, then refills them as the cell is
 * handed from item to item. setObject copies the title and loading state out of the item, and
 * layoutSubviews places the spinner left of the title. The spinner is held as a plain view so that
 * another view can take its place, which is why setAnimating has to test its type.
 */
#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreCell.h"

#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreItem.h"

#include "core/Skin/KCResManager.h"
#include "platform/gfx/StyleSheet.h"

#include <cmath>

KSTableViewLoadMoreCell::KSTableViewLoadMoreCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSTableViewCell(style, reuseIdentifier) {
    buildTitleLabel();
    buildLoadingAnimationView();
    setSelectionStyle(
        static_cast<ui::TableViewCellSelectionStyle>(gfx::StyleSheet::globalStyleSheet()->tableSelectionStyle()));
    setAccessoryType(ui::TableViewCellAccessoryType::None);
}

double KSTableViewLoadMoreCell::tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object) {
    (void)tableView;
    (void)object;
    return kRowHeight;
}

void KSTableViewLoadMoreCell::buildTitleLabel() {
    const auto sheet = gfx::StyleSheet::globalStyleSheet();
    const auto skin = KCResManager::sharedInstance();
    titleLabel_ = ui::Label::create(contentView()->bounds());
    titleLabel_->setBackgroundColor(gfx::Color::clearColor());
    titleLabel_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    titleLabel_->setFont(sheet->tableSmallFont());
    // The skin may have no colour under this key; the label then keeps the text colour it was
    // created with.
    if (auto color = skin->colorForKey("colorOfRefreshHeaderLabel")) {
        titleLabel_->setTextColor(*color);
    }
    titleLabel_->setShadowColor(skin->colorForKey("colorOfRefreshHeaderLabelShadow"));
    titleLabel_->setHighlightedTextColor(gfx::Color::whiteColor());
    titleLabel_->setTextAlignment(gfx::TextAlignment::Left);
    titleLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    contentView()->addSubview(titleLabel_);
}

void KSTableViewLoadMoreCell::buildLoadingAnimationView() {
    resetLoadingAnimationView(ui::ActivityIndicator::create(ui::ActivityIndicator::Style::White));
}

// The old view leaves the content view before the new one enters, so the two never show together.
// A null view leaves the place empty. The running state is not carried over: call setAnimating
// afterwards to start a new spinner.
void KSTableViewLoadMoreCell::resetLoadingAnimationView(const ui::ViewPtr& view) {
    if (loadingAnimationView_) {
        loadingAnimationView_->removeFromSuperview();
    }
    loadingAnimationView_ = view;
    if (view) {
        contentView()->addSubview(view);
    }
    setNeedsLayout();
}

void KSTableViewLoadMoreCell::setAnimating(bool animating) {
    // The flag is kept even when the view in place is no activity indicator, so animating() still
    // answers.
    animating_ = animating;
    if (auto spinner = std::dynamic_pointer_cast<ui::ActivityIndicator>(loadingAnimationView_)) {
        if (animating) {
            spinner->startAnimating();
        } else {
            spinner->stopAnimating();
        }
    }
}

void KSTableViewLoadMoreCell::setObject(const KSObjectPtr& object) {
    if (object == this->object()) {
        return;
    }
    KSTableViewCell::setObject(object);
    // A null object or one of another type gives no item: the title is cleared and the spinner
    // stopped, so a reused cell keeps nothing of its former row.
    const auto item = std::dynamic_pointer_cast<KSTableViewLoadMoreItem>(object);
    titleLabel_->setText(item ? item->title() : std::string());
    setAnimating(item && item->isLoading());
}

void KSTableViewLoadMoreCell::layoutSubviews() {
    KSTableViewCell::layoutSubviews();
    const gfx::Size content = contentView()->bounds().size;
    if (loadingAnimationView_) {
        gfx::Rect frame = loadingAnimationView_->frame();
        // The right edge is fixed, not the left: a spinner 20 wide starts at 14 and ends at 34, 6
        // short of the title.
        frame.origin.x = kSpinnerRight - frame.size.width;
        // Rounded down to a whole coordinate: in a height of 66, a spinner 21 high gives 22.5 and
        // lands on 22.
        frame.origin.y = std::floor(content.height / 2 - frame.size.height / 2);
        loadingAnimationView_->setFrame(frame);
    }
    gfx::Rect title = titleLabel_->frame();
    title.origin.x = kTitleLeft;
    // A content width of 320 leaves the title 320 - 40 - 6 = 274. Its y and height are left to the
    // autoresizing mask.
    title.size.width = content.width - kTitleLeft - kTitleRightMargin;
    titleLabel_->setFrame(title);
}
