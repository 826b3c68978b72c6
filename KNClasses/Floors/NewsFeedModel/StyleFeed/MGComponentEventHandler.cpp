/*
 * Makes the handler on first use and hands the same shared instance to later callers.
 */
#include "KNClasses/Floors/NewsFeedModel/StyleFeed/MGComponentEventHandler.h"

#include "platform/base/SharedInstance.h"

std::shared_ptr<MGComponentEventHandler> MGComponentEventHandler::sharedHandler() {
    return base::SharedInstance<MGComponentEventHandler>::get(
        [] { return std::make_shared<MGComponentEventHandler>(); });
}
