/*
 * Narrows the inherited comment list to one board and passes its load events on. The parameters
 * supply the board's owner; the view callbacks run the base step first and then set the frame, and
 * the model callbacks let the base act before they tell the delegate. The embedding screen asks
 * for pages through refeshGossipContent and learns the outcome from that delegate.
 */
#include "KNClasses/NewsFeed/KNNGossipListController.h"

#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

#include "platform/gfx/Screen.h"

void KNNGossipListController::registerClass() {
    KNControllerFactory::registerClass(KNControllerClass::of<KNNGossipListController>(std::string(kClassName)));
}

void KNNGossipListController::initWithParams(const base::Value& params) {
    setBoardOwner(NSDictionaryKNAdditions::longLongForKey(params, "userId", 0));
    setDragToRefresh(false);
}

void KNNGossipListController::loadView() {
    KNNCommentListController::loadView();
    const gfx::Size screen = gfx::Screen::size();
    tableView()->setFrame({0, 0, screen.width, screen.height - 20});
    setNavBarHidden(true, false);
    setExtendViewControllerHidden(true, false);
}

void KNNGossipListController::viewDidLoad() {
    KNNCommentListController::viewDidLoad();
    const gfx::Size screen = gfx::Screen::size();
    // Takes kCommentBarHeight off the height that loadView set. It follows the base call so that
    // this frame is the last one set.
    tableView()->setFrame({0, 0, screen.width, screen.height - 20 - kCommentBarHeight});
}

void KNNGossipListController::modelDidStartLoad(KNModel& loaded) {
    KNNCommentListController::modelDidStartLoad(loaded);
    // The delegate is held weakly, so lock() gives null when none was set or it is gone; the base
    // list has handled the event by then either way.
    if (const auto delegate = gossipDelegate_.lock()) {
        delegate->gossipModelDidStartLoad(loaded);
    }
}

void KNNGossipListController::modelDidFinishLoad(KNModel& loaded) {
    KNNCommentListController::modelDidFinishLoad(loaded);
    if (const auto delegate = gossipDelegate_.lock()) {
        delegate->gossipModelDidFinishLoad(loaded);
    }
}

void KNNGossipListController::modelDidFailLoadWithError(KNModel& loaded, const KCError& error) {
    KNNCommentListController::modelDidFailLoadWithError(loaded, error);
    if (const auto delegate = gossipDelegate_.lock()) {
        delegate->gossipModelDidFailLoadWithError(loaded, error);
    }
}

void KNNGossipListController::modelDidCancelLoad(KNModel& loaded) {
    KNNCommentListController::modelDidCancelLoad(loaded);
    if (const auto delegate = gossipDelegate_.lock()) {
        delegate->gossipModelDidCancelLoad(loaded);
    }
}

void KNNGossipListController::refeshGossipContent(bool more) {
    // Without a comment model the request is dropped and no delegate call follows.
    if (const auto comments = commentModel()) {
        comments->load(more);
    }
}
