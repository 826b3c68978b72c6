/*
 * Each setter stores the new value before it announces the key, so an observer reading the item
 * back gets the new value.
 */
#include "KNClasses/Floors/Components/Table/KSTableViewItem.h"

void KSTableViewItem::setCellHeight(float height) {
    cellHeight_ = height;
    didChangeValueForKey("cellHeight");
}

void KSTableViewItem::setUserInfo(std::shared_ptr<void> userInfo) {
    userInfo_ = std::move(userInfo);
    didChangeValueForKey("userInfo");
}
