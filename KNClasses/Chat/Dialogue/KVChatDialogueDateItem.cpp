/*
 * Holds a group's date; the factory sets it silently, while setDate also notifies observers of the
 * "date" key.
 */
#include "KNClasses/Chat/Dialogue/KVChatDialogueDateItem.h"

std::shared_ptr<KVChatDialogueDateItem> KVChatDialogueDateItem::itemWithDate(base::Date date) {
    auto item = std::make_shared<KVChatDialogueDateItem>();
    item->date_ = date;
    return item;
}

void KVChatDialogueDateItem::setDate(base::Date date) {
    date_ = date;
    didChangeValueForKey("date");
}
