/*
 * Builds a guide tile from one record: skin pictures, head, name and a mark that starts set.
 * create makes the cell and then runs build, so a cell constructed directly would have no content.
 * Two pictures at one spot show the mark, and showMark hides the empty one while the tile is
 * marked.
 */
#include "KNClasses/Accounts/KNUserGuideCell.h"

#include "core/Skin/KCResManager.h"

#include "platform/gfx/Font.h"

namespace {

ui::ImageViewPtr guideSkinImageView(const gfx::Rect& frame, std::string_view key) {
    auto view = ui::ImageView::create(frame);
    view->setImage(KCResManager::sharedInstance()->imageForKey(key));
    // Lets touches reach the tile, which handles the tap.
    view->setUserInteractionEnabled(false);
    return view;
}

} // namespace

std::shared_ptr<KNUserGuideCell> KNUserGuideCell::create(const gfx::Rect& frame, const KNUserGuideItem& item) {
    auto cell = KNView::make<KNUserGuideCell>(frame, item);
    cell->build();
    return cell;
}

KNUserGuideCell::KNUserGuideCell(const gfx::Rect& frame, const KNUserGuideItem& item)
    : KNMultiSelectCell(frame, std::any(item), BareTile{}), guideItem_(item) {}

void KNUserGuideCell::build() {
    setBackgroundColor(gfx::Color::clearColor());
    setUserInteractionEnabled(true);
    bgImgView_ = guideSkinImageView(bounds(), "userguide_head_bg");
    addSubview(bgImgView_);

    // The head is centred in the 70 wide tile: (70 - 50) / 2 = 10. The stock picture goes in first
    // and stays when the record has no URL.
    headImgView_ = KNUserHead::create({10, 11, kHeadSide, kHeadSide});
    headImgView_->setImage(KCResManager::sharedInstance()->imageForKey("userguide_head"));
    if (guideItem_.headURL && !guideItem_.headURL->empty()) {
        headImgView_->setImageWithResetURL(*guideItem_.headURL, {kHeadSide, kHeadSide},
                                           KCResManager::sharedInstance()->imageForKey("userguide_head"));
    }
    addSubview(headImgView_);

    nameLabel_ = ui::Label::create({8, 70, 54, 18});
    nameLabel_->setFont(gfx::Font::systemFont(11));
    nameLabel_->setTextColor(gfx::Color::blackColor());
    nameLabel_->setTextAlignment(gfx::TextAlignment::Center);
    nameLabel_->setBackgroundColor(gfx::Color::clearColor());
    nameLabel_->setText(guideItem_.userName.value_or(""));
    addSubview(nameLabel_);

    markBgView_ = guideSkinImageView({49, 50, 16, 16}, "userguide_select_bg");
    addSubview(markBgView_);
    markView_ = guideSkinImageView({49, 50, 16, 16}, "userguide_select");
    addSubview(markView_);
    // Comes last because the mark views must exist before their state is set.
    setIsMarked(true);
}

void KNUserGuideCell::showMark(bool marked) {
    KNMultiSelectCell::showMark(marked);
    // Null until build has made it.
    if (markBgView_) {
        markBgView_->setHidden(marked);
    }
}
