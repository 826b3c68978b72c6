/*
 * Builds a menu row from fixed frames and skin images, and sizes its badge to the text. The badge
 * is a label over a stretched image, and showTip and hideTip change both views together so they
 * cannot drift apart. The constructor does not set whether the badge is hidden, so the code
 * filling a row calls one of the two.
 */
#include "KNClasses/Floors/Main/KNCatalogCell.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Text.h"

std::shared_ptr<KNCatalogCell> KNCatalogCell::create(const std::string& identifier) {
    return std::make_shared<KNCatalogCell>(identifier);
}

KNCatalogCell::KNCatalogCell(const std::string& identifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, identifier) {
    const auto skin = KCResManager::sharedInstance();
    setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
    setBackgroundView(ui::ImageView::create(skin->imageForKey("main_cell_bg")));
    setSelectedBackgroundView(ui::ImageView::create(skin->imageForKey("main_cell_bg_hl")));
    setBackgroundColor(gfx::Color::clearColor());

    imageViewIcon_ = ui::ImageView::create(gfx::Rect{18, 12, 20, 20});
    lblTitle_ = ui::Label::create({59, 12, 120, 20});
    lblTitle_->setTextAlignment(gfx::TextAlignment::Left);
    skin->setLabel(lblTitle_.get(), "31MainCatalogItemName");
    const gfx::ImagePtr tip = skin->imageForKey("main_cell_tip_bg");
    imageViewTip_ = ui::ImageView::create(tip ? tip->stretchable(19, 14) : nullptr);
    // A starting frame only: showTip replaces both badge frames.
    imageViewTip_->setFrame({kTipX, frame().midY() - 9, 18, 18});
    lblTip_ = ui::Label::create({kTipX, 5, 40, 30});
    lblTip_->setShadowColor(gfx::Color{0, 0, 0, 0.5});
    lblTip_->setShadowOffset({0, 1});
    lblTip_->setBackgroundColor(gfx::Color::clearColor());
    lblTip_->setTextColor(gfx::Color::whiteColor());
    lblTip_->setTextAlignment(gfx::TextAlignment::Center);
    lblTip_->setFont(gfx::Font::systemFont(12));
    // The label goes in after the image so that the text draws above it.
    for (const ui::ViewPtr& view :
         std::initializer_list<ui::ViewPtr>{imageViewIcon_, lblTitle_, imageViewTip_, lblTip_}) {
        contentView()->addSubview(view);
    }
}

void KNCatalogCell::showTip(const std::string& text, double step) {
    lblTip_->setText(text);
    const double characters = static_cast<double>(base::text::utf16Length(text));
    // Three characters with step 5.2 give a width of 40 + 5.2 x 2 = 50.4 and an x of 220 - 5.2 =
    // 214.8, so the centre stays at 240. An empty text with step 4 gives 40 - 4 = 36, narrower
    // than the minimum.
    const double width = kTipMinimumWidth + step * (characters - 1);
    const double x = kTipX - (width - kTipMinimumWidth) / 2;
    lblTip_->setFrame({x, 5, width, 30});
    imageViewTip_->setFrame({x, 6, width, 30});
    lblTip_->setHidden(false);
    imageViewTip_->setHidden(false);
}

void KNCatalogCell::hideTip() {
    lblTip_->setHidden(true);
    imageViewTip_->setHidden(true);
}
