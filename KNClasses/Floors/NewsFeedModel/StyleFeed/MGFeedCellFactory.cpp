#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGFeedCellFactory.h"

#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGFeedStyleManager.h"

#include "platform/base/SharedInstance.h"

std::shared_ptr<MGFeedCellFactory> MGFeedCellFactory::sharedInstance() {
    return base::SharedInstance<MGFeedCellFactory>::get([] { return std::make_shared<MGFeedCellFactory>(); });
}

std::shared_ptr<ui::TableViewCell> MGFeedCellFactory::createFeedCell(const MNewsFeedItem& item) const {
    // The style is looked up so that the styles are loaded by the time cells are built from them.
    (void)MGFeedStyleManager::sharedInstance()->getFeedStyleByFeedType(item.type());
    return nullptr;
}
