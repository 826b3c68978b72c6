/*
 * Builds selectable rows with a checkbox, a head image, a name and a short second line. Each
 * kind's setData reads a record and passes its fields to the shared setters, which make and place
 * the views. The checkbox works separately: setCheckboxSelected stores the state, swaps the image
 * and tells the delegate, and a tap goes through the same method. The box joins the row only on
 * the first such call, so a new row needs one to show it.
 */
#include "KNClasses/Groups/KNLBSRecommendCheckBoxCell.h"

#include "KNClasses/Floors/Heads/KNUserHead.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "core/Skin/KCResManager.h"

#include "platform/gfx/Screen.h"
#include "platform/gfx/TextMeasure.h"

#include <algorithm>

namespace {

// A skin without the key still gives a readable label: system font 14 in dark gray.
void styleRecommendLabel(ui::Label& label, std::string_view skinKey) {
    const auto skin = KCResManager::sharedInstance();
    label.setFont(skin->fontForKey(skinKey).value_or(gfx::Font::systemFont(14)));
    label.setTextColor(skin->colorForKey(skinKey).value_or(gfx::Color::darkGrayColor()));
    label.setBackgroundColor(gfx::Color::clearColor());
    label.setNumberOfLines(1);
    label.setLineBreakMode(gfx::LineBreakMode::TruncateTail);
}

} // namespace

KNLBSRecommendCheckBoxCell::KNLBSRecommendCheckBoxCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
    const auto skin = KCResManager::sharedInstance();
    selectedImage_ = skin->imageForKey("lbsgroup_select_checkbox");
    unselectedImage_ = skin->imageForKey("lbsgroup_unselect_checkbox");
    checkboxView_ = ui::ImageView::create(unselectedImage_);
    checkboxView_->setFrame({11, 17, 26, 26});
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
}

void KNLBSRecommendCheckBoxCell::setCheckboxSelected(bool selected) {
    selected_ = selected;
    checkboxView_->setImage(selected ? selectedImage_ : unselectedImage_);
    if (!checkboxView_->superview()) {
        contentView()->addSubview(checkboxView_);
    }
    // The delegate is told on every call, whether from a tap or from code and even if the state is
    // unchanged, so calling this again for the same cell from selectedCell would loop. The state
    // and image are already updated when it hears.
    if (const auto listener = delegate_.lock()) {
        listener->selectedCell(*this, selected);
    }
}

void KNLBSRecommendCheckBoxCell::setHeaderWithUrl(std::string_view url) {
    headView_ = KNUserHead::create({48, 12, 35, 35});
    const auto placeholder = KCResManager::sharedInstance()->imageForKey("lbs_group_head_default");
    if (url.empty()) {
        headView_->setImage(placeholder);
    } else {
        headView_->setImageWithResetURL(url, gfx::Size(35, 35), placeholder);
    }
    contentView()->addSubview(headView_);
}

void KNLBSRecommendCheckBoxCell::setNameLabelWithName(std::string_view name) {
    nameLabel_ = ui::Label::create();
    styleRecommendLabel(*nameLabel_, "chatusername");
    nameLabel_->setText(std::string(name));
    if (!name.empty()) {
        // Measured after styling, since the result depends on the label's font. The 124 is the
        // left offset of 94 plus 30 kept free at the right: 196 is left on a screen 320 wide.
        const gfx::Size size =
            gfx::TextMeasure::size(nameLabel_->text(), nameLabel_->font(), {gfx::Screen::size().width - 124, 30});
        nameLabel_->setFrame({94, 13, size.width, std::min(size.height, 30.0)});
    }
    contentView()->addSubview(nameLabel_);
}

void KNLBSRecommendCheckBoxCell::setContentLabelWithContent(std::string_view content) {
    contentLabel_ = ui::Label::create();
    styleRecommendLabel(*contentLabel_, "lbsItemCellDistanceFont");
    contentLabel_->setText(std::string(content));
    if (!content.empty()) {
        contentLabel_->setFrame({94, 33, 50, 20});
    }
    contentView()->addSubview(contentLabel_);
}

void KNLBSRecommendCheckBoxCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    // Set again after the base class has done its layout, so the box keeps its place.
    checkboxView_->setFrame({11, 17, 26, 26});
}

void KNLBSRecommendCheckBoxCell::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
    setCheckboxSelected(!selected_);
    ui::TableViewCell::touchesEnded(touches, event);
}

// --- Kinds

bool KNLBSRecommendGroupCheckBoxCell::isNearlyFull(int64_t members, int64_t capacity) {
    // The ratio in single precision, so that exactly 80% counts.
    return capacity >= 1 && static_cast<float>(members) / static_cast<float>(capacity) > 0.8;
}

void KNLBSRecommendGroupCheckBoxCell::setData(const base::Value& record) {
    if (!record.isDictionary()) {
        return;
    }
    using D = NSDictionaryKNAdditions;
    groupType_ = static_cast<int32_t>(D::intForKey(record, "group_type", 0));
    groupId_ = D::longLongForKey(record, "group_id", 0);
    setHeaderWithUrl(D::stringForKey(record, "group_img_url", ""));
    setNameLabelWithName(D::stringForKey(record, "group_name", ""));
    const int64_t members = D::longLongForKey(record, "group_members_count", 0);
    // Without members there is no count to show, so no content label is made. With 40 of 50 the
    // text is "40/50" in red; with no capacity given it is "40/0" in the normal colour.
    if (members < 1) {
        return;
    }
    const int64_t capacity = D::longLongForKey(record, "max_member_count", 0);
    setContentLabelWithContent(std::to_string(members) + "/" + std::to_string(capacity));
    if (isNearlyFull(members, capacity)) {
        contentLabel()->setTextColor(gfx::Color::redColor());
    }
}

void KNLBSRecommendFriendCheckBoxCell::setData(const base::Value& record) {
    if (!record.isDictionary()) {
        return;
    }
    using D = NSDictionaryKNAdditions;
    setHeaderWithUrl(D::stringForKey(record, "head_url", ""));
    setNameLabelWithName(D::stringForKey(record, "user_name", ""));
    setContentLabelWithContent(D::stringForKey(record, "reason", ""));
}
