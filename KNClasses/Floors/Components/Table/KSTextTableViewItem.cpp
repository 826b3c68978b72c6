/*
 * The factory writes the field directly and announces nothing; setText stores first, so observers
 * read the new text.
 */
#include "KNClasses/Floors/Components/Table/KSTextTableViewItem.h"

std::shared_ptr<KSTextTableViewItem> KSTextTableViewItem::itemWithText(std::string text) {
    auto item = std::make_shared<KSTextTableViewItem>();
    item->text_ = std::move(text);
    return item;
}

void KSTextTableViewItem::setText(std::string text) {
    text_ = std::move(text);
    didChangeValueForKey("text");
}
