/*
 * Builds a titled item that already counts as loading when the caller receives it.
 */
#include "KNClasses/Chat/Dialogue/KVChatMoreTableItem.h"

std::shared_ptr<KVChatMoreTableItem> KVChatMoreTableItem::itemWithTitle(std::string title) {
    auto item = std::make_shared<KVChatMoreTableItem>();
    item->setTitle(std::move(title));
    item->setIsLoading(true);
    return item;
}
