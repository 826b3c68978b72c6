/*
 * Shared steps for leaving a feed screen: stopping voice playback, presenting screens on the app's
 * root, asking the server for a photo's album, opening the publisher and recording a sent comment.
 * Modal screens from here go through presentOnRoot(), while the publisher is presented by the app
 * delegate. shareSourceType() translates a feed type into the source type that
 * turnToSharePublisher() sends, and that number also decides whether the item is shared or
 * forwarded.
 */
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/Main/KNRoute.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedActionTargets.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"

#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <array>
#include <initializer_list>

void KNNFeedLeavingBase::stopVoicePlayback() {
    if (const auto voices = KNNAudioPlayListManager::shareInstance()) {
        voices->stopAll();
    }
}

void KNNFeedLeavingBase::presentOnRoot(const std::shared_ptr<ui::ViewController>& screen, bool animated) {
    const auto root = KNNavigation::appRootNavController();
    if (!root || !screen) {
        return;
    }
    // The old modal goes first and without animation, because a controller presents one modal at a
    // time and an animated dismissal would still be running when the new screen comes.
    if (root->presentedViewController()) {
        root->dismissModalViewControllerAnimated(false);
    }
    root->presentModalViewController(screen, animated);
}

std::shared_ptr<ui::ViewController> KNNFeedLeavingBase::withoutBar(const std::shared_ptr<ui::ViewController>& screen) {
    if (!screen) {
        return nullptr;
    }
    // The wrapper gives the screen a navigation controller to push on, while its bar stays hidden.
    auto wrapper = KNNavigationController::create(screen);
    wrapper->setNavigationBarHidden(true, false);
    return wrapper;
}

// `found` runs later and only on success; a failure shows a HUD on the same screen instead. Both
// handlers hold the screen weakly, so a reply that comes after the screen is gone does nothing.
void KNNFeedLeavingBase::askAlbumOfPhoto(const KNNFeedPhotoRef& photo, KNBaseViewController& shown, AlbumFound found) {
    auto request = KCBaseRequest::create();
    // The error handler below shows the message itself, so the request's own display is switched
    // off to avoid two.
    request->setAutoShowError(false);
    request->setOnCompletion(
        base::bindWeak(&shown, [found = std::move(found)](KNBaseViewController& screen, const base::Value& reply) {
            found(screen, reply.find("album_id").asInt64());
        }));
    request->setOnError(base::bindWeak(&shown, [](KNBaseViewController& screen, const KCError& error) {
        screen.showSimpleHUD(error.titleForError());
    }));
    request->sendQuery(base::Dictionary{{"session_key", KCMainUser::sharedInstance()->sessionKey()},
                                        {"pid", KNRouteValue::id(photo.pid)},
                                        {"uid", KNRouteValue::id(photo.uid)}},
                       "photos/get");
}

void KNNFeedLeavingBase::openModalWebPage(const std::string& url, const std::string& title) {
    auto page = std::make_shared<KNTesWebViewController>(url);
    page->setTitle(title);
    presentOnRoot(KNNavigationController::createWithCustomRoot(page), true);
}

void KNNFeedLeavingBase::vipIconTap() {
    std::string url(base::UserDefaults::standardUserDefaults().stringForKey(std::string(kVipClickUrlKey)).value_or(""));
    if (url.empty()) {
        return;
    }
    // The parameter has to stand before the fragment, so the fragment is cut off and put back at
    // the end. "p?a=1#top" becomes "p?a=1&no_share=1#top", and "p" becomes "p?no_share=1"; without
    // a '#', substr(0, npos) keeps the whole address.
    const auto fragment = url.find('#');
    const std::string tail = fragment == std::string::npos ? "" : url.substr(fragment);
    url = url.substr(0, fragment);
    url += (url.find('?') == std::string::npos ? "?" : "&") + std::string("no_share=1") + tail;
    stopVoicePlayback();
    openModalWebPage(url, url);
}

// Each feed type stands in one branch only, so the order of the branches does not matter. Types
// that are not listed give 0.
int32_t KNNFeedLeavingBase::shareSourceType(const KNNNewsFeedItemBase& item) {
    const int32_t type = item.type();
    auto in = [type](std::initializer_list<int32_t> types) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    const auto* photo = dynamic_cast<const KNNPhotoFeedItem*>(&item);
    if (in({102, 601})) {
        return 1;
    }
    if (in({103, 111, 701, 710, 8905})) {
        return 2;
    }
    if (in({107, 8001, 8002})) {
        return 6;
    }
    if (type == 709) {
        return 8;
    }
    if (type == 104) {
        return KCUser::isPageUser(item.userId()) ? 136 : 8;
    }
    if (type == 110) {
        return 10;
    }
    if (in({501, 503, 504, 2108, 2109, 1101, 1104, 1105})) {
        return 12;
    }
    if (in({2003, 2012, 2032})) {
        return 20;
    }
    if (type == 2005) {
        return 21;
    }
    if (in({2004, 2013, 2036, 2038, 8022})) {
        // More than one photo counts as an album (136), a single one as a photo (22). An item that
        // is not a KNNPhotoFeedItem has no count to read and gives 22.
        return photo && photo->photos().size() > 1 ? 136 : 22;
    }
    if (type == 2006) {
        return 23;
    }
    if (in({2009, 2035, 8020})) {
        return 136;
    }
    if (in({8024, 8025})) {
        return 151;
    }
    if (in({8026, 8027})) {
        return 152;
    }
    if (in({8028, 8029})) {
        return 153;
    }
    if (type == 65531) {
        // A favourite already carries a source type as its kind; it is passed on if it is one of
        // the known ten, else 0.
        const int32_t kind = item.collectionKind();
        constexpr std::array<int32_t, 10> kCollected = {1, 2, 6, 8, 10, 20, 21, 22, 23, 136};
        return std::find(kCollected.begin(), kCollected.end(), kind) != kCollected.end() ? kind : 0;
    }
    return 0;
}

// `item` must not be null. optionType 1 saves a favourite without opening a screen; other values
// open the publisher with the same info.
void KNNFeedLeavingBase::turnToSharePublisher(const KNNFeedItemPtr& item, int32_t optionType,
                                              KNBaseViewController& shown) {
    const int32_t sourceType = shareSourceType(*item);
    // Statuses are forwarded, under keys of their own.
    const bool forward = sourceType == 12 && optionType == 0;
    base::Dictionary info{{forward ? "forward_doing_id" : "id", base::Value(item->feedSourceId())},
                          {forward ? "forward_owner_id" : "uid", base::Value(item->userId())},
                          {"user_name", item->userName()},
                          {"source_type", base::Value(int64_t{sourceType})},
                          {"type", base::Value(int64_t{optionType})},
                          {"identifier", "share"},
                          {"extra2", std::to_string(item->feedId())},
                          {"extra3", std::to_string(item->type())},
                          {"forward_comment", ""}};
    if (optionType == 1) {
        info.set("publishertype", base::Value(int64_t{6}));
        KNPublisherViewController::publishFavorites(info);
        shown.showSimpleHUD("收藏成功");
        return;
    }
    // Types 8001 to 8004 and 8015 count as links: 8003 gives 13, while 8005 gives 5.
    const bool link = item->type() >= 8001 && (item->type() <= 8004 || item->type() == 8015);
    info.set("publishertype", base::Value(int64_t{link ? 13 : 5}));
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(base::Value(std::move(info)));
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->presentModelViewController(publisher, KNPublisherViewController::kSlideAnimation);
    }
}

// Without an "identifier" nothing is recorded and atFriends keeps its entries; otherwise the list
// is emptied for the caller.
void KNNFeedLeavingBase::recordSentComment(const ui::ViewController& screen, const base::Dictionary& statisticalParams,
                                           base::Array& atFriends) {
    if (!statisticalParams.contains("identifier")) {
        return;
    }
    base::Array extras;
    for (const char* key : {"extra1", "extra2", "extra3", "extra4", "extra5"}) {
        const base::Value& extra = statisticalParams.find(key);
        // The array has five entries whatever is missing, so each extra keeps its position. A
        // missing extra2 to extra5 becomes "0", while a missing extra1 stays null.
        extras.push_back(extra.isNull() && std::string_view(key) != "extra1" ? base::Value("0") : extra);
    }
    const std::string expand(statisticalParams.find("expand").asString().value_or(""));
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        statisticalParams.find("identifier").asString().value_or(""), extras, expand, false);
    KNStatistician::sharedStatistican()->addAtRecordWithClass(screen, atFriends);
    // Cleared only after recording, so that the next comment does not count the same friends
    // again.
    atFriends.clear();
}
