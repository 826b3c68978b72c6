/*
 * Shows a text item in the base cell's detail label, at one fixed row height. Both overrides call
 * the base class first, so the look set here wins over whatever the base sets in the same call.
 */
#include "KNClasses/Floors/Components/Table/KSTextTableViewCell.h"

#include "KNClasses/Floors/Components/Table/KSTextTableViewItem.h"

#include "core/Skin/KCResManager.h"

double KSTextTableViewCell::tableViewRowHeightForObject(ui::TableView& tableView, const KSObjectPtr& object) {
    (void)tableView;
    (void)object;
    return kRowHeight;
}

void KSTextTableViewCell::setObject(const KSObjectPtr& object) {
    KSTableViewCell::setObject(object);
    const auto item = std::dynamic_pointer_cast<KSTextTableViewItem>(object);
    // For another kind of object or an empty text, the label's text, font and colour are not
    // touched; the selection style and accessory below are set regardless.
    if (item && !item->text().empty()) {
        const auto& detail = detailTextLabel();
        detail->setText(item->text());
        detail->setFont(gfx::Font::boldSystemFont(kTextFontSize));
        if (auto color = KCResManager::sharedInstance()->colorForKey("colorOfNavigationBtnItem")) {
            detail->setTextColor(*color);
        }
    }
    setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    setAccessoryType(ui::TableViewCellAccessoryType::None);
}

void KSTextTableViewCell::layoutSubviews() {
    KSTableViewCell::layoutSubviews();
    setBackgroundColor(gfx::Color::clearColor());
}
