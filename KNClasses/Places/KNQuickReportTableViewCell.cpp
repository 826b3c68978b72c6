/*
 * Draws one place row with an icon, a name, an optional detail line and a check-in mark. The
 * subviews are built by their accessors on first use, and setData fills them through those
 * accessors, then asks for a layout pass. layoutSubviews works on the raw members instead, so it
 * never creates a view, and it picks between two arrangements by whether the detail text is empty.
 * prepareForReuse drops the name label because its vertical position carries over from the
 * previous layout.
 */
#include "KNClasses/Places/KNQuickReportTableViewCell.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

namespace {

// Text starts 5 points after the icon, which ends at 11 + 22 = 33. Labels are the row width less
// 88: in a 320-point row they are 232 wide and end at 270, clear of the status mark that starts at
// 280.
constexpr double kLeft = 38;
constexpr double kLabelHeight = 20;

} // namespace

std::shared_ptr<KNQuickReportTableViewCell> KNQuickReportTableViewCell::create(const std::string& reuseIdentifier) {
    return std::make_shared<KNQuickReportTableViewCell>(reuseIdentifier);
}

KNQuickReportTableViewCell::KNQuickReportTableViewCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    background_ = ui::ImageView::create(UIImageKNAdditions::middleStretchableImageWithKey("kn_common_cell_bg"));
    setBackgroundView(background_);
}

const std::shared_ptr<ui::ImageView>& KNQuickReportTableViewCell::headImageView() {
    if (!headImageView_) {
        headImageView_ = ui::ImageView::create({11, 9, 22, 22});
        headImageView_->setImage(KCResManager::sharedInstance()->imageForKey("quickReport_place"));
        headImageView_->setBackgroundColor(gfx::Color::clearColor());
        contentView()->addSubview(headImageView_);
    }
    return headImageView_;
}

const std::shared_ptr<ui::Label>& KNQuickReportTableViewCell::nameLabel() {
    if (!nameLabel_) {
        nameLabel_ = ui::Label::create({kLeft, 9, bounds().width() - 88, kLabelHeight});
        KCResManager::sharedInstance()->setLabel(nameLabel_.get(), "4ListMainLabel");
        nameLabel_->setBackgroundColor(gfx::Color::clearColor());
        contentView()->addSubview(nameLabel_);
    }
    return nameLabel_;
}

const std::shared_ptr<ui::Label>& KNQuickReportTableViewCell::detailLabel() {
    if (!detailLabel_) {
        detailLabel_ = ui::Label::create({kLeft, 34, bounds().width() - 88, kLabelHeight});
        KCResManager::sharedInstance()->setLabel(detailLabel_.get(), "5ListViceLabel");
        detailLabel_->setBackgroundColor(gfx::Color::clearColor());
        contentView()->addSubview(detailLabel_);
    }
    return detailLabel_;
}

const std::shared_ptr<ui::ImageView>& KNQuickReportTableViewCell::statusImageView() {
    if (!statusImageView_) {
        statusImageView_ = ui::ImageView::create({bounds().width() - 40, 12, 35, 35});
        statusImageView_->setBackgroundColor(gfx::Color::clearColor());
        contentView()->addSubview(statusImageView_);
    }
    return statusImageView_;
}

// A null item changes nothing, so the cell keeps its previous content and item.
void KNQuickReportTableViewCell::setData(const std::optional<KNQuickReportTableItem>& item) {
    if (!item) {
        return;
    }
    itemData_ = item;
    nameLabel()->setText(item->locName);
    // A missing detail is written as empty text, not skipped, since a reused cell would otherwise
    // show the old line and layoutSubviews would choose the two-line arrangement.
    detailLabel()->setText(item->locDetail.value_or(""));
    const auto skin = KCResManager::sharedInstance();
    headImageView()->setImage(skin->imageForKey(item->highlighted() ? "quickReport_place_hl" : "quickReport_place"));
    // Setting a null image takes the mark off a reused cell whose last place was selected.
    statusImageView()->setImage(item->isSelected ? skin->imageForKey("quickReport_place_select") : nullptr);
    setNeedsLayout();
}

void KNQuickReportTableViewCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    setSelectionStyle(ui::TableViewCellSelectionStyle::Blue);
    setAccessoryType(ui::TableViewCellAccessoryType::None);
    const double width = bounds().width();
    if (nameLabel_) {
        // Keeps the label's current y, which is 9 for a newly built label; only the width follows
        // the row.
        nameLabel_->setFrame({kLeft, nameLabel_->frame().y(), width - 88, kLabelHeight});
    }
    if (statusImageView_) {
        statusImageView_->setFrame({width - 40, 12, 35, 35});
    }
    if (detailLabel_) {
        detailLabel_->setFrame({kLeft, 34, width - 88, kLabelHeight});
        // Two-line rows end here. The code below centres the name and icon for rows without detail
        // text: at a height of 60 the name goes to (60 - 20) / 2 = 20 and the icon to (60 - 22) /
        // 2 = 19.
        if (!detailLabel_->text().empty()) {
            return;
        }
    }
    const double height = bounds().height();
    if (nameLabel_) {
        nameLabel_->setFrame({kLeft, (height - kLabelHeight) / 2, width - 88, kLabelHeight});
    }
    if (headImageView_) {
        headImageView_->setFrame({11, (height - 22) / 2, 22, 22});
    }
}

void KNQuickReportTableViewCell::setHighlighted(bool highlighted, bool animated) {
    ui::TableViewCell::setHighlighted(highlighted, animated);
    background_->setImage(UIImageKNAdditions::middleStretchableImageWithKey(highlighted ? "kn_common_cell_select_bg"
                                                                                        : "kn_common_cell_bg"));
}

// Deliberately empty and without a call to the base class, so selecting a row does not alter the
// cell; the pressed look comes from setHighlighted alone.
void KNQuickReportTableViewCell::setSelected(bool, bool) {}

void KNQuickReportTableViewCell::prepareForReuse() {
    ui::TableViewCell::prepareForReuse();
    // A centred row leaves the name label at a lower y, and the two-line layout would keep it.
    // Removing the label makes the next nameLabel() call build a new one at y 9.
    if (nameLabel_) {
        nameLabel_->removeFromSuperview();
        nameLabel_ = nullptr;
    }
}
