/*
 * Builds a section header from fixed frames and then fits it to its texts. The constructor places
 * the strip, the title label and the count badge and styles them from the skin; setTitle measures
 * both texts with the fonts under the same two keys and moves the badge to follow the title.
 */
#include "KNClasses/Chat/Home/KNFriendSectionView.h"

#include "core/Skin/KCResManager.h"
#include "core/Skin/UIImageKNAdditions.h"

#include "platform/gfx/TextMeasure.h"

namespace {

constexpr std::string_view kTitleKey = "38FriendListSectionZhIndex";
constexpr std::string_view kCountKey = "37FriendListSectionCount";

// Zero for an empty text or a key with no font: the label then shrinks to nothing, and the badge
// stays at its minimum width.
double widthIn(std::string_view key, const std::string& text) {
    const auto font = KCResManager::sharedInstance()->fontForKey(key);
    return font && !text.empty() ? gfx::TextMeasure::sizeOfLine(text, *font).width : 0;
}

} // namespace

KNFriendSectionView::KNFriendSectionView(const gfx::Rect& frame) : KNView(frame) {
    const auto skin = KCResManager::sharedInstance();
    auto strip = ui::ImageView::create(skin->imageForKey("taolunzu"));
    strip->setFrame(gfx::Rect(35, 4, 255, 24));
    addSubview(strip);
    titleLabel_ = ui::Label::create(gfx::Rect(40, 6, 40, 20));
    skin->setLabel(titleLabel_.get(), kTitleKey);
    titleLabel_->setBackgroundColor(gfx::Color::clearColor());
    addSubview(titleLabel_);
    numberButton_ = ui::Button::create(gfx::Rect(90, 9, 20, 14));
    numberButton_->setBackgroundImage(
        UIImageKNAdditions::middleStretchableImageWithKey("kn_light_contact_cell_titlecount"), ui::ControlStateNormal);
    skin->setButton(numberButton_.get(), kCountKey, false);
    addSubview(numberButton_);
}

void KNFriendSectionView::setTitle(const std::string& title, const std::string& number) {
    titleLabel_->setText(title);
    numberButton_->setTitle(number, ui::ControlStateNormal);
    const double titleWidth = widthIn(kTitleKey, title);
    const double countWidth = widthIn(kCountKey, number);
    gfx::Rect label = titleLabel_->frame();
    label.size.width = titleWidth;
    titleLabel_->setFrame(label);
    // 45 is the label's left edge, 40, plus the gap of 5. A title 60 wide with a count 12 wide
    // puts the badge at x 105, 20 wide.
    numberButton_->setFrame({titleWidth + 45, 9, countWidth > 20 ? countWidth : 20, 14});
}
