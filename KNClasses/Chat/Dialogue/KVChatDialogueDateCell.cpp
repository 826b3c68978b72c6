/*
 * Shows a date as a pill whose width follows its text, in a row of fixed height. Setting the
 * object fills the label and requests a layout, which then measures the text. Colours come from
 * the skin at construction and again on each skin change.
 */
#include "KNClasses/Chat/Dialogue/KVChatDialogueDateCell.h"

#include "KNClasses/Chat/Dialogue/KVChatDialogueDateItem.h"

#include "KLBaseLibs/Categories/NSDateExt.h"
#include "core/Skin/KCResManager.h"
#include "platform/ui/Layer.h"

double KVChatDialogueDateCell::tableViewRowHeightForObject(ui::TableView& /*tableView*/, const KSObjectPtr& object) {
    if (const auto item = std::dynamic_pointer_cast<KVChatDialogueDateItem>(object)) {
        // The height is also stored in the item, so asking for it has a side effect; 42 is the
        // 22-point pill with 10 points above and below.
        item->setCellHeight(static_cast<float>(kRowHeight));
    }
    return kRowHeight;
}

KVChatDialogueDateCell::KVChatDialogueDateCell(ui::TableViewCellStyle style, const std::string& reuseIdentifier)
    : KSTableViewCell(style, reuseIdentifier), dateLabel_(ui::Label::create()) {
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setAccessoryType(ui::TableViewCellAccessoryType::None);
    dateLabel_->setFont(gfx::Font::systemFont(12));
    dateLabel_->setTextAlignment(gfx::TextAlignment::Center);
    dateLabel_->layer()->setCornerRadius(5);
    dateLabel_->setClipsToBounds(true);
    dateLabel_->setAlpha(0.7);
    contentView()->addSubview(dateLabel_);
    applySkin(*KCResManager::sharedInstance());
}

void KVChatDialogueDateCell::applySkin(KCResManager& manager) {
    // The background is passed on even when the skin lacks it, while a missing text colour leaves
    // the old one.
    dateLabel_->setBackgroundColor(manager.colorForKey("colorOfPromptBg"));
    if (const auto color = manager.colorForKey("colorOfChatDateCell")) {
        dateLabel_->setTextColor(*color);
    }
}

void KVChatDialogueDateCell::changeSkinAction(KCResManager& manager) {
    KSTableViewCell::changeSkinAction(manager);
    applySkin(manager);
}

void KVChatDialogueDateCell::setEditing(bool /*editing*/, bool /*animated*/) {}

void KVChatDialogueDateCell::setObject(const KSObjectPtr& object) {
    KSTableViewCell::setObject(object);
    const auto item = std::dynamic_pointer_cast<KVChatDialogueDateItem>(object);
    // An object of another type empties the label, so a reused cell does not keep an old date.
    dateLabel_->setText(item ? NSDateExt::stringForSectionTitle6(item->date()) : std::string());
    setNeedsLayout();
}

void KVChatDialogueDateCell::layoutSubviews() {
    KSTableViewCell::layoutSubviews();
    const double cellWidth = contentView()->bounds().size.width;
    // The huge width lets the text measure unwrapped. In a 320-point cell, 220-point text gives a
    // pill of 240, which stays; 230-point text gives 250, over the limit of 240, and the pill
    // becomes 260.
    double width = dateLabel_->sizeThatFits({1e6, 22}).width + 20;
    if (width > cellWidth - 80) {
        width = cellWidth - 60;
    }
    dateLabel_->setFrame({{(cellWidth - width) / 2, 10}, {width, 22}});
}
