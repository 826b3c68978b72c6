/*
 * Calls the static registerClass of each of the five feed screen classes in turn. It holds no
 * state, and a screen class added to the feed needs its own call here.
 */
#include "KNClasses/NewsFeed/KNNewsFeedWiring.h"

#include "KNClasses/NewsFeed/KNJoinGroupReasonController.h"
#include "KNClasses/NewsFeed/KNNCommentListController.h"
#include "KNClasses/NewsFeed/KNNGossipListController.h"
#include "KNClasses/NewsFeed/KNNTestViewController.h"
#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

void KNNewsFeedWiring::install() {
    KNNewsFeedNativeViewController::registerClass();
    KNNCommentListController::registerClass();
    KNNGossipListController::registerClass();
    KNJoinGroupReasonController::registerClass();
    KNNTestViewController::registerClass();
}
