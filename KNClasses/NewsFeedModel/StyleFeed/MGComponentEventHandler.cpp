#include "KNClasses/NewsFeedModel/StyleFeed/MGComponentEventHandler.h"

const std::shared_ptr<MGComponentEventHandler>& MGComponentEventHandler::sharedHandler() {
    static const auto instance = std::make_shared<MGComponentEventHandler>();
    return instance;
}
