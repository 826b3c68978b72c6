/*
 * Creates the handler on the first call and returns the same shared pointer from then on.
 */
#include "KNClasses/NewsFeedModel/StyleFeed/MGComponentEventHandler.h"

#include "platform/base/NoDestructor.h"

const std::shared_ptr<MGComponentEventHandler>& MGComponentEventHandler::sharedHandler() {
    static base::NoDestructor<std::shared_ptr<MGComponentEventHandler>> instance(
        std::make_shared<MGComponentEventHandler>());
    return *instance;
}
