/*
 * The factory fills the title field directly, so a new item announces nothing; the setters store
 * first and announce afterwards, so observers read the new value.
 */
#include "KNClasses/Floors/Components/Table/KSTableViewLoadMoreItem.h"

std::shared_ptr<KSTableViewLoadMoreItem> KSTableViewLoadMoreItem::itemWithTitle(std::string title) {
    auto item = std::make_shared<KSTableViewLoadMoreItem>();
    item->title_ = std::move(title);
    return item;
}

void KSTableViewLoadMoreItem::setIsLoading(bool loading) {
    isLoading_ = loading;
    didChangeValueForKey("isLoading");
}

void KSTableViewLoadMoreItem::setTitle(std::string title) {
    title_ = std::move(title);
    didChangeValueForKey("title");
}
