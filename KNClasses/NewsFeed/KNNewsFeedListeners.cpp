/*
 * Passes each delegate call on to the feed screen's method of the same name, inside with(), which
 * locks the weak screen pointer and so keeps the screen alive until the call is done. The lambdas
 * may capture arguments and locals by reference because with() runs its work before it returns.
 * When the screen is gone the work is skipped: void calls do nothing, and calls with a result
 * return the value set before the lock.
 */
#include "KNClasses/NewsFeed/KNNewsFeedListeners.h"

#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

void KNNewsFeedGetMoreListener::startLoadingAction() {
    with([](KNNewsFeedNativeViewController& screen) { screen.startLoadingAction(); });
}

void KNNewsFeedPublishListener::publishViewButtonAction(ui::Button& button) {
    with([&](KNNewsFeedNativeViewController& screen) { screen.publishViewButtonAction(button); });
}

bool KNNewsFeedPublishListener::modelViewDidDismiss() {
    // Stays false when the screen is gone, since the lambda that would overwrite it never runs.
    bool handled = false;
    with([&](KNNewsFeedNativeViewController& screen) { handled = screen.modelViewDidDismiss(); });
    return handled;
}

void KNNewsFeedPublishListener::didSlectedPoiItem(const base::Value& place) {
    with([&](KNNewsFeedNativeViewController& screen) { screen.didSlectedPoiItem(place); });
}

void KNNewsFeedCommentListener::onClickMiniPublisherSendButton(const base::Dictionary& info,
                                                               const base::Dictionary& userInfo) {
    with([&](KNNewsFeedNativeViewController& screen) { screen.onClickMiniPublisherSendButton(info, userInfo); });
}

bool KNNewsFeedCommentListener::atFriendFinished(const base::Array& friends, bool dismissed) {
    // The same default as in modelViewDidDismiss: without a screen the chosen friends count as not
    // taken.
    bool taken = false;
    with([&](KNNewsFeedNativeViewController& screen) { taken = screen.atFriendFinished(friends, dismissed); });
    return taken;
}

void KNNewsFeedCommentListener::pullDownFinished() {
    with([](KNNewsFeedNativeViewController& screen) { screen.pullDownFinished(); });
}

void KNNewsFeedAdvertListener::advertDataLoadFinish(const std::shared_ptr<KNNAdvertFeedItem>& item, bool isTop) {
    with([&](KNNewsFeedNativeViewController& screen) { screen.advertDataLoadFinish(item, isTop); });
}

void KNNewsFeedAdvertListener::advertDataLoadFailed(const std::optional<net::Error>& error, bool isTop) {
    with([&](KNNewsFeedNativeViewController& screen) { screen.advertDataLoadFailed(error, isTop); });
}

void KNNewsFeedRemindListener::onClickNotificationCancelButton() {
    with([](KNNewsFeedNativeViewController& screen) { screen.onClickNotificationCancelButton(); });
}

void KNNewsFeedNearbyListener::didUpdateToLocation(device::LocationManager& manager, const device::Location& location) {
    with([&](KNNewsFeedNativeViewController& screen) { screen.didUpdateToLocation(manager, location); });
}

void KNNewsFeedNearbyListener::didFailWithError(device::LocationManager& manager, const device::LocationError& error) {
    with([&](KNNewsFeedNativeViewController& screen) { screen.didFailWithError(manager, error); });
}

// The lock lasts only for this line, so the pointer returned keeps nothing alive. Use it at once
// and check for null, which is the answer once the screen has gone.
const ui::ViewController* KNNewsFeedTalkListener::feedScreen() const {
    return screen_.lock().get();
}

void KNNewsFeedTalkListener::switchToFeedToTalkAlert(const std::string& targetName, const std::string& targetId,
                                                     const std::shared_ptr<KSChatMessage>& message) {
    with(
        [&](KNNewsFeedNativeViewController& screen) { screen.switchToFeedToTalkAlert(targetName, targetId, message); });
}

void KNNewsFeedTalkListener::newsFeedNativeViewObserveSendingStatus(uint64_t localId) {
    with([&](KNNewsFeedNativeViewController& screen) { screen.newsFeedNativeViewObserveSendingStatus(localId); });
}
