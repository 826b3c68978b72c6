#include "KNClasses/NewsFeed/Module/NewsFeedModule.h"

#include "KNClasses/NewsFeed/FeedToolBar/KNFeedCommentToolBar.h"
#include "KNClasses/NewsFeed/KNNewsFeedWiring.h"

void NewsFeedModule::install() {
    KNNewsFeedWiring::install();
    KNFeedCommentToolBar::install();
}
