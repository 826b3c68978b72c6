#include "KNClasses/NewsFeed/Module/NewsFeedModule.h"

#include "KNClasses/NewsFeed/FeedToolBar/KNFeedCommentToolBar.h"
#include "KNClasses/NewsFeed/KNNewsFeedWiring.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"

void NewsFeedModule::install() {
    KNNewsFeedWiring::install();
    KNFeedCommentToolBar::install();
}

std::vector<KCHookSlotEntry> NewsFeedModule::slots() {
    return {KCHookSlotEntry::of<KNFeedCommentLists>("KNFeedCommentLists")};
}
