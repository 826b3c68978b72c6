/*
 * Registers five screen classes, then installs the comment tool bar, each through its own static
 * call. The slot list is built separately on request and does not depend on install having run.
 */
#include "KNClasses/NewsFeed/Module/NewsFeedModule.h"

#include "KNClasses/NewsFeed/FeedToolBar/KNFeedCommentToolBar.h"
#include "KNClasses/NewsFeed/KNJoinGroupReasonController.h"
#include "KNClasses/NewsFeed/KNNCommentListController.h"
#include "KNClasses/NewsFeed/KNNGossipListController.h"
#include "KNClasses/NewsFeed/KNNTestViewController.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"

namespace {

void registerScreens() {
    KNNewsFeedNativeViewController::registerClass();
    KNNCommentListController::registerClass();
    KNNGossipListController::registerClass();
    KNJoinGroupReasonController::registerClass();
    KNNTestViewController::registerClass();
}

} // namespace

void NewsFeedModule::install() {
    registerScreens();
    KNFeedCommentToolBar::install();
}

// The one slot listed has a base class that answers null to both of its calls, so callers of
// commentListOf must be ready for null.
std::vector<KCHookSlotEntry> NewsFeedModule::slots() {
    return {KCHookSlotEntry::of<KNFeedCommentLists>("KNFeedCommentLists")};
}
