/*
 * Builds a fixed row of icon and title once, at creation, and afterwards changes only its
 * background. Pictures, colour and font come from the shared skin manager, with a fallback for the
 * font. Touch feedback works by replacing the whole background view, so no pressed state is stored
 * here.
 */
#include "KNClasses/NewsFeedCells/KNForcusFriendHeadCell.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

namespace {

ui::ViewPtr KNForcusFriendHeadCellBackground(bool pressed) {
    auto manager = KCResManager::sharedInstance();
    return ui::ImageView::create(pressed
                                     ? manager->imageForKey("kn_common_cell_select_bg")
                                     : UIImageKNAdditions::middleStretchableImageWithKey("kn_light_contact_cell_bg"));
}

} // namespace

std::shared_ptr<KNForcusFriendManageView> KNForcusFriendManageView::create(const gfx::Rect& frame) {
    return std::make_shared<KNForcusFriendManageView>(frame);
}

KNForcusFriendManageView::KNForcusFriendManageView(const gfx::Rect& frame) : ui::ImageView(frame) {
    setImage(KCResManager::sharedInstance()->imageForKey("forcusfriendhead"));
}

// Construction alone leaves the row empty: build adds the icon and title, and it is private, so
// create is the way to get a complete cell.
std::shared_ptr<KNForcusFriendHeadCell> KNForcusFriendHeadCell::create(std::string reuseIdentifier) {
    auto cell = std::make_shared<KNForcusFriendHeadCell>(ui::TableViewCellStyle::Default, std::move(reuseIdentifier));
    cell->build();
    return cell;
}

KNForcusFriendHeadCell::KNForcusFriendHeadCell(ui::TableViewCellStyle style, std::string reuseIdentifier)
    : ui::TableViewCell(style, std::move(reuseIdentifier)) {}

void KNForcusFriendHeadCell::build() {
    // Half the height the cell has at creation; nothing here moves the subviews if the row's
    // height changes later. At a height of 50 the middle is 25, so both the icon and the title run
    // from 20 to 50.
    const double middle = bounds().height() / 2;
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    manageView_ = KNForcusFriendManageView::create({15, middle - 5, 30, 30});
    contentView()->addSubview(manageView_);
    titleLabel_ = ui::Label::create(gfx::Rect{60, middle - 5, 200, 30});
    titleLabel_->setText(std::string(kTitle));
    // A skin without this colour leaves the label's own default in place.
    if (const auto colour = KCResManager::sharedInstance()->colorForKey("_newsFeedSharePhotoAlbum")) {
        titleLabel_->setTextColor(*colour);
    }
    titleLabel_->setTextAlignment(gfx::TextAlignment::Left);
    titleLabel_->setFont(gfx::Font::fontWithName("Helvetica-Bold", 18).value_or(gfx::Font::boldSystemFont(18)));
    titleLabel_->setLineBreakMode(gfx::LineBreakMode::WordWrap);
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setBackgroundColor(gfx::Color::clearColor());
    contentView()->addSubview(titleLabel_);
    setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    setBackgroundView(KNForcusFriendHeadCellBackground(false));
}

// Each call makes a new background view and drops the previous one. The animated argument is
// ignored, so the change is immediate.
void KNForcusFriendHeadCell::setHighlighted(bool highlighted, bool) {
    setBackgroundView(KNForcusFriendHeadCellBackground(highlighted));
}
