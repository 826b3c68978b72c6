// The detail screen's taps that leave it (the place line, the client line, photos, albums, blogs, adverts, and
// the links and videos of favourites), sharing and collecting from the navigation bar, the comment bar, and
// the listeners that hand the rows', the fetch's and the bar's calls to the screen.

#include "KNClasses/NewsFeed/KNNCommentListController.h"

#include "KNClasses/Floors/Components/Alert/KVPromptView.h"
#include "KNClasses/Floors/Components/Table/KNNNewsFeedBlankCell.h"
#include "KNClasses/Floors/Lists/KNLoadMoreCell.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedActionTargets.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAdvertFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedShareParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedVideoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/Publisher/KNPublisherViewController.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationBar.h"
#include "KNClasses/Floors/Shell/Screens/KNOverlayView.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/NewsFeed/KNNCommentTipCell.h"
#include "KNClasses/NewsFeed/KNNFeedLeaving.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"
#include "KNClasses/Photos/PhotosRoutes.h"
#include "KNClasses/Places/PlacesRoutes.h"
#include "KNClasses/Tessel/TesselRoutes.h"

#include "KCCommon/KCMainSendQueue.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/Date.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace {

using KNNCommentListTargets = KNNFeedActionTargets;
// The place, client, photo, album and blog lookups take the asking screen as an argument, so
// leaveForAction passes this one value to those five.
constexpr auto kCommentListScreen = KNNFeedActionTargets::Screen::CommentList;

} // namespace

// True means the tap was taken, even if nothing opened: a place without a target still returns
// true, so the caller has nothing more to do. The item is dereferenced before any check in most
// cases, so callers must pass a non-null one. Pushes need a navigation controller and are silently
// skipped without one.
bool KNNCommentListController::leaveForAction(KNNFeedActionCode code, const KNNFeedItemPtr& item) {
    switch (code) {
    case KNNFeedActionCode::Location:
        if (const auto place = KNNCommentListTargets::place(*item, kCommentListScreen)) {
            pushPlacePage(place->url);
        }
        return true;
    case KNNFeedActionCode::Terminal:
        if (const auto client = KNNCommentListTargets::client(*item, kCommentListScreen)) {
            // A client with a page id opens that page's home on the navigation stack. With id 0
            // there is no page, so its URL opens modally instead, and the same URL fills both
            // arguments.
            if (client->pageId != 0) {
                if (const auto navigation = navigationController()) {
                    HomeRoutes::kPageHome.pushOn(navigation, {client->pageId});
                }
            } else {
                KNNFeedLeaving::stopVoicePlayback();
                KNNFeedLeaving::openModalWebPage(client->url, client->url);
            }
        }
        return true;
    case KNNFeedActionCode::Photo:
    case KNNFeedActionCode::SecondPhoto: {
        const auto photo =
            KNNCommentListTargets::photo(*item, code == KNNFeedActionCode::SecondPhoto, kCommentListScreen);
        // Both the owner and the photo id must be present, otherwise the tap is swallowed without
        // opening a viewer. The item's like info goes along only when the target asks for it;
        // otherwise the viewer gets a null value.
        if (photo && photo->ref.uid && photo->ref.pid) {
            turnToPhotoViewController(photo->ref, photo->withLikeInfo ? item->likeInfoDic() : base::Value());
        }
        return true;
    }
    case KNNFeedActionCode::Album:
        if (const auto album = KNNCommentListTargets::album(*item, kCommentListScreen)) {
            // Here only a photo of the album is known, so its album id has to be asked for before
            // pushAlbum can run. The reference is copied and captured by value because `album`
            // ends with this block and the callback must not depend on it.
            if (album->byPhoto) {
                KNNFeedLeaving::stopVoicePlayback();
                const KNNFeedPhotoRef photo = album->ref;
                KNNFeedLeaving::askAlbumOfPhoto(
                    photo, *this, [photo](KNBaseViewController& shown, std::optional<int64_t> albumId) {
                        // The cast holds only because this screen is the controller handed to
                        // askAlbumOfPhoto; the callback must receive that same screen back. No
                        // like info is passed on this path, unlike the direct one below.
                        static_cast<KNNCommentListController&>(shown).pushAlbum(photo, albumId, base::Value());
                    });
            } else if (album->ref.uid && album->albumId) {
                pushAlbum(album->ref, album->albumId, item->likeInfoDic());
            }
        }
        return true;
    case KNNFeedActionCode::Blog:
        if (const auto blog = KNNCommentListTargets::blog(*item, kCommentListScreen)) {
            KNNFeedLeaving::stopVoicePlayback();
            // The last blog parameter is true only for an item of type 65531 while isCollection_
            // is set. Other feed types send false whatever the flag says.
            const bool collection = item->type() == 65531;
            if (const auto navigation = navigationController()) {
                TesselRoutes::kBlog.pushOn(navigation, {blog->blogId, item->userId(), item->userName(),
                                                        int64_t{blog->type}, collection && isCollection_});
            }
        }
        return true;
    case KNNFeedActionCode::Advert:
        if (const auto* advert = dynamic_cast<const KNNAdvertFeedItem*>(item.get())) {
            const std::string address =
                "http://" + TesselSettings::shareInstance().defaultHost().value_or("") + advert->clickUrl();
            // Click type 0 opens the address modally inside the app and type 1 hands it to the
            // system through openURL. Any other value opens nothing, yet the tap still counts as
            // taken.
            if (advert->clickUrlType() == 0) {
                KNNFeedLeaving::stopVoicePlayback();
                KNNFeedLeaving::openModalWebPage(address, std::string());
            } else if (advert->clickUrlType() == 1) {
                ui::Application::sharedInstance().openURL(address);
                KNNFeedLeaving::stopVoicePlayback();
            }
        }
        return true;
    case KNNFeedActionCode::Link:
    case KNNFeedActionCode::Video:
        // Favourites of links and videos open their own address.
        if (const auto url = KNNCommentListTargets::collectionUrl(*item, code == KNNFeedActionCode::Video)) {
            // The title is optional at two levels: the item may not be a collection item, and its
            // title may be null. Either way the web page opens with an empty title.
            const auto* collection = dynamic_cast<const KNNCollectionFeedItem*>(item.get());
            KNNFeedLeaving::stopVoicePlayback();
            KNNFeedLeaving::openModalWebPage(*url, collection && collection->title() ? collection->title()->richText()
                                                                                     : std::string());
            return true;
        }
        // This is the one listed case that can answer false: a link or video without a favourite
        // address is left for the caller to handle.
        return false;
    default:
        return false;
    }
}

// Voice playback stops before the checks, so it ends even when no viewer can be made or the app
// has no root navigation controller.
void KNNCommentListController::turnToPhotoViewController(const KNNFeedPhotoRef& photo, const base::Value& likeInfo) {
    KNNFeedLeaving::stopVoicePlayback();
    const auto viewer = KNNFeedLeaving::photoViewer(photo, likeInfo);
    auto host = KNNavigation::appRootNavController();
    if (!viewer || !host) {
        return;
    }
    // Whatever is shown stays; the viewer comes over it.
    std::shared_ptr<ui::ViewController> top = host;
    // Walks to the end of the chain of presented controllers, so the viewer is presented by the
    // one that has nothing over it yet. If the root presents an editor and the editor presents a
    // picker, the picker becomes the presenter.
    while (top->presentedViewController()) {
        top = top->presentedViewController();
    }
    top->presentModalViewController(viewer, true);
}

// The album id may be empty, since the lookup by photo passes on whatever it was given; it goes to
// albumParams as it is. Playback stops even if there is no navigation controller to push on.
void KNNCommentListController::pushAlbum(const KNNFeedPhotoRef& album, std::optional<int64_t> albumId,
                                         const base::Value& likeInfo) {
    KNNFeedLeaving::stopVoicePlayback();
    if (const auto navigation = navigationController()) {
        PhotosRoutes::kAlbum.pushOn(navigation, KNNFeedLeaving::albumParams(album, albumId, likeInfo));
    }
}

void KNNCommentListController::pushPlacePage(const std::string& url) {
    KNNFeedLeaving::stopVoicePlayback();
    PlacesRoutes::kPlacePage.pushOver(*this, {url});
}

// --- The share and favourite buttons on its navigation bar: which a feed kind gets, the share
// editor with its forwarding words, the favourite, and the action counted for a share.

namespace {

bool commentShareTypeIn(int32_t type, std::initializer_list<int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Types listed here get both share and favourite. The four status types of
// setNavRightButtonWithItem are tested before this list, so adding one of them here would have no
// effect.
bool commentShareBothButtons(int32_t type) {
    return commentShareTypeIn(type, {102,  103,  104,  107,  110,  111,  501,  601,  701,  702,   709,   710,
                                     801,  1201, 2002, 2003, 2004, 2005, 2006, 2009, 2012, 2013,  2015,  2032,
                                     2035, 2036, 2038, 3801, 3802, 3803, 3804, 8001, 8002, 8003,  8004,  8020,
                                     8022, 8024, 8025, 8026, 8027, 8028, 8029, 8905, 8906, 65529, 65530, 65531});
}

// A null text reads as an empty string, so shareInfo needs to test only for emptiness when it
// picks the forwarding words.
std::string commentShareText(const std::shared_ptr<KNNCustomRichText>& text) {
    return text ? text->richText() : std::string();
}

} // namespace

// Clears the bar first, so calling it again does not pile up buttons. Both buttons are added
// hidden and setNavRightButtonWithItem decides what to reveal; it must therefore run after them.
// The bar has to exist by now, as it is used without a check.
void KNNCommentListController::addNavigationButtons() {
    const auto& bar = navBar();
    bar->cleanExtendButtons();
    auto& skin = *KCResManager::sharedInstance();
    // The handler is bound weakly, so the button on the bar does not keep the screen alive.
    bar->addExtendButtonWithTarget(
        base::bindWeak(this, [](KNNCommentListController& screen, ui::Control&) { screen.sharebtnClick(); }),
        skin.imageForKey("navigationbar_btn_share"), skin.imageForKey("navigationbar_btn_share_hl"));
    bar->addExtendButtonWithTarget(
        base::bindWeak(this, [](KNNCommentListController& screen, ui::Control&) { screen.favoritebtnClick(); }),
        skin.imageForKey("navigationbar_btn_favorite"), skin.imageForKey("navigationbar_btn_favorite_hl"));
    // Until an item is in hand its type is unknown and setNavRightButtonWithItem returns early.
    // The buttons then stay hidden, and a later call with the item can reveal them.
    for (const auto& button : bar->extendButtons()) {
        button->setHidden(true);
    }
    setNavRightButtonWithItem(itemBase_);
}

void KNNCommentListController::setNavRightButtonWithItem(const KNNFeedItemPtr& item) {
    const auto& bar = navBar();
    if (!bar || !item) {
        return;
    }
    const int32_t type = item->type();
    // This branch replaces the buttons instead of revealing them, which removes the favourite
    // button altogether. Before showing an item of another kind on the same bar,
    // addNavigationButtons has to run again, because the branch below only unhides what is already
    // there.
    if (commentShareTypeIn(type, {503, 504, 2108, 2109})) {
        // Statuses are forwarded, never collected.
        bar->cleanExtendButtons();
        auto& skin = *KCResManager::sharedInstance();
        bar->addExtendButtonWithTarget(
            base::bindWeak(this, [](KNNCommentListController& screen, ui::Control&) { screen.sharebtnClick(); }),
            skin.imageForKey("navigationbar_btn_share"), skin.imageForKey("navigationbar_btn_share_hl"));
        return;
    }
    // A type in neither list changes nothing, so the buttons keep the hidden state
    // addNavigationButtons gave them.
    if (commentShareBothButtons(type)) {
        for (const auto& button : bar->extendButtons()) {
            button->setHidden(false);
        }
    }
}

// Builds the ids that both shareInfo and favoritebtnClick copy from. Comment kinds 4 and 15 use
// the forward_doing_id and forward_owner_id keys, all others id and uid; a dictionary holds one
// pair, not both. Without an item the ids and the source type are 0.
base::Dictionary KNNCommentListController::fetchShareFeedParams() const {
    base::Dictionary params{{"comment_type", base::Value(int64_t{commentType_})}};
    const int32_t sourceType = itemBase_ ? KNNFeedLeaving::shareSourceType(*itemBase_) : 0;
    params.set("source_type", base::Value(int64_t{sourceType}));
    const bool status = commentType_ == 4 || commentType_ == 15;
    // Items of type 65531 are identified by their own feed id; the other types use the id of the
    // source the feed is about.
    const int64_t id = !itemBase_ ? 0 : itemBase_->type() == 65531 ? itemBase_->feedId() : itemBase_->feedSourceId();
    params.set(status ? "forward_doing_id" : "id", base::Value(id));
    params.set(status ? "forward_owner_id" : "uid", base::Value(itemBase_ ? itemBase_->userId() : int64_t{0}));
    return params;
}

// Maps a source type to the action code that is counted: 22, for example, falls in the second
// group and logs "10322". A type outside the groups, 0 included, leaves `code` null and logs
// nothing.
void KNNCommentListController::addActionLogWithShareType(int32_t shareType) {
    const char* code = nullptr;
    if (shareType == 1 || shareType == 20) {
        code = "10324";
    } else if (shareType == 2 || shareType == 22 || shareType == 151) {
        code = "10322";
    } else if (shareType == 6 || shareType == 21) {
        code = "10326";
    } else if (shareType == 8 || shareType == 136) {
        code = "10323";
    } else if (shareType == 10 || shareType == 23) {
        code = "10325";
    } else if (shareType == 12 || shareType == 13) {
        code = "10321";
    }
    if (code) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf(code);
    }
}

base::Dictionary KNNCommentListController::shareInfo() const {
    const base::Dictionary share = fetchShareFeedParams();
    base::Dictionary info{{"publishertype", base::Value(int64_t{5})},
                          {"comment_type", share.find("comment_type")},
                          {"source_type", share.find("source_type")}};
    // The key pair is chosen by source type here but by comment kind in fetchShareFeedParams.
    // Source type 12 copies the forward pair, which exists only for comment kinds 4 and 15, so the
    // two choices have to agree for the ids to reach the editor. The contains test skips a key
    // that is absent.
    const bool status = share.find("source_type").asInt64() == 12;
    for (const char* key : status ? std::initializer_list<const char*>{"forward_doing_id", "forward_owner_id"}
                                  : std::initializer_list<const char*>{"id", "uid"}) {
        if (share.contains(key)) {
            info.set(key, share.find(key));
        }
    }
    info.set("type", base::Value(int64_t{0}));
    std::string forward;
    bool feedTypeIsShare = false;
    if (itemBase_) {
        const int32_t type = itemBase_->type();
        const std::string& name = itemBase_->userName();
        const auto* parts = dynamic_cast<const KNNNewsFeedShareParts*>(itemBase_.get());
        if (type == 503 || type == 2108) {
            forward = "转自" + name;
        } else if (type == 504 || type == 2109) {
            // A forwarded status carries its earlier words along. With name A and comment "hi" the
            // text becomes "转自A: hi" and the share flag is set; with no comment it is "转自A" and
            // the flag stays off.
            const std::string comment = parts ? commentShareText(parts->forwardComments()) : std::string();
            forward = comment.empty() ? "转自" + name : "转自" + name + ": " + comment;
            feedTypeIsShare = !comment.empty();
        } else if (commentShareTypeIn(type, {102, 2003, 2032, 103, 104, 2004, 2009, 2035, 2036, 8020, 8022, 8025, 8027,
                                             8029, 65531})) {
            std::string comment = parts ? commentShareText(parts->forwardComments()) : std::string();
            // A collection item keeps its forwarding comment in a field of its own, so that one
            // replaces whatever the share parts gave, even when it is empty.
            if (const auto* collection = dynamic_cast<const KNNCollectionFeedItem*>(itemBase_.get())) {
                comment = commentShareText(collection->forwardComment());
            }
            forward = comment.empty() ? std::string() : "//" + name + ": " + comment;
            // Unlike the status branch above, the flag is set here even when there is no comment
            // and the forwarding text stays empty.
            feedTypeIsShare = true;
        } else if (commentShareTypeIn(type, {107, 2005, 110, 2006})) {
            const auto* link = dynamic_cast<const KNNSharedLinkFeedItem*>(itemBase_.get());
            // Types 107 and 2005 qualify only as link items, while 110 and 2006 also pass with
            // share parts alone. When neither holds, the text stays empty and the flag is not set.
            if (link || (parts && (type == 110 || type == 2006))) {
                const std::string comment =
                    link ? commentShareText(link->shareComments()) : commentShareText(parts->forwardComments());
                // With name A, a link without a comment still yields "//A: ", while an item known
                // only by its share parts yields an empty string. With the comment "hi" both give
                // "//A: hi".
                forward = comment.empty() ? (link ? "//" + name + ": " : std::string()) : "//" + name + ": " + comment;
                feedTypeIsShare = true;
            }
        }
    }
    info.set("forward_comment", forward);
    // The key is written only when it applies, so its absence is what marks a feed that is not a
    // share.
    if (feedTypeIsShare) {
        info.set("feedTypeIsShare", base::Value(int64_t{1}));
    }
    info.set("identifier", "share");
    info.set("extra1", KNPageIdentity::pageIDWithSource(kRoute));
    if (itemBase_) {
        info.set("extra2", std::to_string(itemBase_->feedId()));
        info.set("extra3", std::to_string(itemBase_->type()));
        if (!itemBase_->userName().empty()) {
            info.set("user_name", itemBase_->userName());
        }
    }
    return info;
}

// One dictionary feeds both the action log and the editor, so the counted type matches what is
// shared. The count is made when the button is tapped, before the editor is shown, so it says
// nothing about whether the share was sent. A missing source type is logged as 0, which has no
// code.
void KNNCommentListController::sharebtnClick() {
    KNNFeedLeaving::stopVoicePlayback();
    const base::Dictionary info = shareInfo();
    addActionLogWithShareType(static_cast<int32_t>(info.find("source_type").asInt64().value_or(0)));
    auto publisher = KNBaseViewController::make<KNPublisherViewController>();
    publisher->initWithInfo(base::Value(info));
    if (const auto delegate = KSAppDelegate::sharedInstance()) {
        delegate->presentModelViewController(publisher, KNPublisherViewController::kSlideAnimation);
    }
}

// Sends the favourite straight from the tap, with no editor made here. Publisher type 6 sets it
// apart from the share's 5. Only keys present are copied, so under comment kinds 4 and 15, which
// have no id or uid, just the source type goes along.
void KNNCommentListController::favoritebtnClick() {
    const base::Dictionary share = fetchShareFeedParams();
    base::Dictionary info{{"publishertype", base::Value(int64_t{6})}, {"type", base::Value(int64_t{1})}};
    for (const char* key : {"id", "uid", "source_type"}) {
        if (share.contains(key)) {
            info.set(key, share.find(key));
        }
    }
    KNPublisherViewController::publishFavorites(info);
}

// --- The comment bar

namespace {

// Comments written here before the server numbers them.
constexpr int64_t kLocalCommentId = -1;

} // namespace

// self() needs the screen to be owned by a shared pointer already, so this cannot run during
// construction. Settings that are null for the plug-in are passed as an empty optional rather than
// a null value.
std::shared_ptr<KNNativePlugIn> KNNCommentListController::getPluginInstance() {
    if (!nativePlugIn_) {
        const base::Value& settings = TesselSettings::shareInstance().pluginSettings().find(KNNativePlugIn::kClassName);
        nativePlugIn_ = std::make_shared<KNNativePlugIn>(
            self(), settings.isNull() ? std::nullopt : std::optional<base::Value>(settings));
    }
    return nativePlugIn_;
}

// The key names depend on the comment kind and come from the comment model's field table; a kind
// with no name there leaves that id out. Without an item only the comment kind is returned.
base::Dictionary KNNCommentListController::fetchAddCommentParams() const {
    base::Dictionary params{{"comment_type", base::Value(int64_t{commentType_})}};
    if (!itemBase_) {
        return params;
    }
    const auto* footer = dynamic_cast<const KNNNewsFeedFooterParts*>(itemBase_.get());
    const auto voice = footer ? footer->voice() : nullptr;
    if (const auto idKey = KNCommentListModel::fieldName(commentType_, 0, 0)) {
        // A voice status is commented under the id of its voice, not its feed source id. If the
        // item has no voice the id is left out rather than sent as a wrong one.
        if (commentType_ != kVoiceStatusKind) {
            params.set(std::string(*idKey), base::Value(itemBase_->feedSourceId()));
        } else if (voice) {
            params.set(std::string(*idKey), base::Value(int64_t{voice->voiceID()}));
        }
    }
    if (dynamic_cast<const KNNSimpleFeedItem*>(itemBase_.get()) ||
        dynamic_cast<const KNNPhotoFeedItem*>(itemBase_.get()) ||
        dynamic_cast<const KNNSharedPhotoFeedItem*>(itemBase_.get())) {
        params.set("misc", KNActionLogManager::sharedInstance()->getMiscWithHtf(std::nullopt, voice != nullptr, 0));
    }
    if (const auto userKey = KNCommentListModel::fieldName(commentType_, 0, 1)) {
        params.set(std::string(*userKey), base::Value(itemBase_->userId()));
    }
    if (KCUser::isPageUser(itemBase_->userId())) {
        params.set("isPage", base::Value(true));
    }
    // An empty gid means the item cannot be liked, the same test supportLike uses, so the bar gets
    // no like entry at all.
    if (!itemBase_->gid().empty()) {
        params.set("like",
                   base::Value(base::Dictionary{{"gid", itemBase_->gid()},
                                                {"is_like", base::Value(itemBase_->is_like() != 0)},
                                                {"like_count", base::Value(static_cast<int64_t>(
                                                                   static_cast<int32_t>(itemBase_->like_count())))}}));
    }
    return params;
}

// Does nothing before the view is loaded, and in that case does not make the plug-in either. The
// listener is set before the bar is created, so the bar's calls have somewhere to go from the
// start.
void KNNCommentListController::createCommentMiniPublisher() {
    const auto plugIn = isViewLoaded() ? getPluginInstance() : nullptr;
    if (!plugIn) {
        return;
    }
    // The plug-in gets only a weak pointer. The listener stays alive because the screen keeps it
    // in news_.
    plugIn->setOtherDelegate(std::weak_ptr<KNMiniPublisherDelegate>(news()));
    statisticalParams_.set("identifier", "reply");
    statisticalParams_.set("extra1", KNPageIdentity::pageIDWithSource(kRoute));
    if (itemBase_) {
        // A feed id of 0 means the feed is not known, and then both the id and the type are
        // recorded as "0" so the type is not logged without its feed. These values are kept until
        // onClickMiniPublisherSendButton records the sent comment.
        const bool known = itemBase_->feedId() != 0;
        statisticalParams_.set("extra2", known ? std::to_string(itemBase_->feedId()) : std::string("0"));
        statisticalParams_.set("extra3", known ? std::to_string(itemBase_->type()) : std::string("0"));
        statisticalParams_.set("expand", std::to_string(itemBase_->userId()));
    }
    plugIn->createMiniPublisher(fetchAddCommentParams());
}

// Reads nativePlugIn_ directly instead of calling getPluginInstance, so a tap before
// createCommentMiniPublisher has run is ignored. It returns true on every path, ignored taps
// included.
bool KNNCommentListController::newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data,
                                                                const gfx::Rect& frame) {
    const auto plugIn = nativePlugIn_;
    if (code != static_cast<int32_t>(KNNFeedActionCode::Comment) || !data || !plugIn) {
        return true;
    }
    base::Dictionary params = publishParams(*data, frame);
    // Three states are kept apart: a null pointer means the feed kind sends no misc value, a
    // pointer to an empty voice means misc without voice, and a pointer to a set one means misc
    // with voice.
    const std::shared_ptr<KNNNewsFeedVoice>* voice = nullptr;
    if (dynamic_cast<const KNNSimpleFeedItem*>(data.get()) || dynamic_cast<const KNNPhotoFeedItem*>(data.get()) ||
        dynamic_cast<const KNNSharedPhotoFeedItem*>(data.get())) {
        // The reference cast throws if the item lacks the footer parts, so the three kinds tested
        // above must all carry them. The pointer refers into the item and is good only while
        // `data` lives.
        voice = &dynamic_cast<const KNNNewsFeedFooterParts&>(*data).voice();
    }
    if (voice) {
        params.set("misc", KNActionLogManager::sharedInstance()->getMiscWithHtf(std::nullopt, *voice != nullptr, 0));
    }
    plugIn->createMiniPublisher(params);
    return true;
}

// Derives the comment kind and key names from the row's feed type alone, without commentType_. A
// type not listed keeps the defaults: kind 2 with id and user_id. Type 504 gives kind 15 with
// status_id and owner_id, and type 709 gives kind 0 with aid and uid.
base::Dictionary KNNCommentListController::publishParams(const KNNNewsFeedItemBase& item, const gfx::Rect& cellFrame) {
    const int32_t type = item.type();
    auto in = [type](std::initializer_list<int32_t> types) {
        return std::find(types.begin(), types.end(), type) != types.end();
    };
    int64_t kind = 2;
    std::string idKey = "id";
    std::string ownerKey = "user_id";
    if (in({102,  103,  104,  107,  110,  2003, 2004, 2005, 2006, 2009, 2035, 2036,
            3801, 3802, 3803, 3804, 8001, 8002, 8020, 8022, 8025, 8027, 8029, 65531})) {
        kind = 3;
    } else if (type == 111) {
        kind = 12;
    } else if (in({503, 504, 2108, 2109, 580})) {
        // All five types share the status keys but not the kind: 503 and 504 give 15, 580 gives
        // 10, and 2108 and 2109 fall through to 4.
        kind = type == 503 || type == 504 ? 15 : type == 580 ? 10 : 4;
        idKey = "status_id";
        ownerKey = "owner_id";
    } else if (in({701, 8024, 8026, 8028, 710, 709, 2013, 8905})) {
        kind = type == 710 ? 11 : type == 709 ? 0 : (type == 2013 || type == 8905) ? 1 : 13;
        idKey = type == 709 ? "aid" : "pid";
        ownerKey = "uid";
    } else if (type == 1101) {
        kind = 5;
        idKey = "cid";
        ownerKey = "uid";
    } else if (type == 1104 || type == 1105) {
        kind = 7;
        idKey = "want_to_id";
        ownerKey = "owner_id";
    }
    // The row's top and bottom edges are cut to whole numbers: a frame from 120.6 to 200.5 is sent
    // as 120 and 200.
    return base::Dictionary{{"offset_top", base::Value(static_cast<int64_t>(cellFrame.y()))},
                            {"offset_bottom", base::Value(static_cast<int64_t>(cellFrame.maxY()))},
                            {"comment_type", base::Value(kind)},
                            {idKey, base::Value(item.feedSourceId())},
                            {ownerKey, base::Value(item.userId())}};
}

// Only looks: it returns null while there is no plug-in and does not make one.
std::shared_ptr<KNMiniPublisherView> KNNCommentListController::miniPublisher() const {
    return nativePlugIn_ ? nativePlugIn_->miniPublisher() : nullptr;
}

void KNNCommentListController::onClickLikeButton(bool liked) {
    isLikeBackAction(liked);
}

// The choice replaces the earlier one only when the picker was dismissed; otherwise the stored
// friends stay. The answer is true either way.
bool KNNCommentListController::atFriendFinished(const base::Array& friends, bool dismissed) {
    if (dismissed) {
        atFriendsInfo_ = friends;
    }
    return true;
}

// The sent comment is recorded first, so the statistics and chosen friends are logged even when
// there is no comment model to show it in.
void KNNCommentListController::onClickMiniPublisherSendButton(const base::Dictionary& info,
                                                              const base::Dictionary& userInfo) {
    KNNFeedLeaving::recordSentComment(*this, statisticalParams_, atFriendsInfo_);
    const auto comments = commentModel();
    if (!comments) {
        return;
    }
    // The sent comment shows at once, newest last; the next load brings the server's copy.
    const auto user = KCMainUser::sharedInstance();
    // Built with the keys itemWithDicInfo is to read, the time in milliseconds. Several comments
    // sent before a reload share the local id, so it cannot tell them apart. A missing user id
    // becomes 0, a missing name or picture an empty string.
    base::Dictionary entry{
        {"id", base::Value(kLocalCommentId)},
        {"user_id", base::Value(user->userId().value_or(0))},
        {"user_name", user->userName().value_or("")},
        {"head_url", user->headurl().value_or("")},
        {"time", base::Value(static_cast<int64_t>(base::Date::now().timeIntervalSince1970() * 1000))},
        {"content", base::Value(info.find("content"))}};
    // A voice part is added only for a non-empty address. Its other fields are copied when
    // present, so a missing length is left out instead of being sent as 0.
    if (const auto voiceUrl = info.find("voice_url").asString(); voiceUrl && !voiceUrl->empty()) {
        base::Dictionary voice{{"voice_url", std::string(*voiceUrl)}};
        for (const char* key : {"voice_length", "voice_size", "voice_count", "voice_rate", "voice_id"}) {
            if (info.contains(key)) {
                voice.set(key, info.find(key));
            }
        }
        entry.set("voice", base::Value(std::move(voice)));
    }
    // The whisper key is set only if the bar supplied it; a value that does not read as an integer
    // counts as not whispered.
    if (userInfo.contains("whisper")) {
        entry.set("whisper", base::Value(userInfo.find("whisper").asInt64().value_or(0) != 0));
    }
    comments->resultAry().emplace_back(KNNCommentItem::itemWithDicInfo(base::Value(std::move(entry))));
    // The total is raised together with the appended row so that the model's count keeps covering
    // it.
    comments->setTotal(comments->total() + 1);
    noComment_ = false;
    if (tableView()) {
        tableView()->reloadData();
        // The rows are counted after the append, because the table also holds rows other than
        // comments. With 12 rows the target is row 11; the check for zero keeps the index from
        // becoming -1.
        const int rows = numberOfRowsInSection(*tableView(), 0);
        if (rows > 0) {
            tableView()->scrollToRowAtIndexPath(ui::IndexPath::forRow(rows - 1, 0), ui::TableViewScrollPosition::Bottom,
                                                true);
        }
    }
}

// The count moves only when the state really changes, so a repeated call is harmless: from 5, a
// like gives 6, a second like stays at 6, and an unlike returns to 5. The table is reloaded even
// when nothing changed.
void KNNCommentListController::isLikeBackAction(bool liked) {
    if (!itemBase_) {
        return;
    }
    if (liked && itemBase_->is_like() == 0) {
        itemBase_->setIs_like(1);
        itemBase_->setLike_count(itemBase_->like_count() + 1);
    } else if (!liked && itemBase_->is_like() == 1) {
        itemBase_->setIs_like(0);
        // The floor of 0 keeps the count from going negative when the item is marked liked but its
        // count is already 0.
        itemBase_->setLike_count(std::max<int64_t>(0, itemBase_->like_count() - 1));
    }
    if (tableView()) {
        tableView()->reloadData();
    }
}

// --- The listeners

void KNNCommentListRows::newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data) {
    // The locked pointer also keeps the screen alive until the call returns, even if the tap leads
    // to its being closed. The other listener methods work the same way.
    if (const auto screen = screen_.lock()) {
        screen->newsFeedTableCellAction(code, data);
    }
}

// False means the screen is gone, since the screen's own method returns true on every path.
bool KNNCommentListRows::newsFeedTableCellActionCellFrame(int32_t code, const KNNFeedItemPtr& data,
                                                          const gfx::Rect& frame) {
    const auto screen = screen_.lock();
    return screen && screen->newsFeedTableCellActionCellFrame(code, data, frame);
}

void KNNCommentListRows::commentNameClickAction(const std::shared_ptr<KCUser>& user) {
    if (const auto screen = screen_.lock()) {
        screen->commentNameClickAction(user);
    }
}

void KNNCommentListRows::headerClickAction(const std::shared_ptr<KNNCommentItem>& comment) {
    if (const auto screen = screen_.lock()) {
        screen->headerClickAction(comment);
    }
}

void KNNCommentListRows::replyCommentButtonAction(const std::shared_ptr<KNNCommentItem>& comment,
                                                  KNNCommentTableItemCell& cell) {
    if (const auto screen = screen_.lock()) {
        screen->replyCommentButtonAction(comment, cell);
    }
}

void KNNCommentListNews::didGetOneNewsFeed(const KNNNewsFeedRequest::Answer& answer) {
    if (const auto screen = screen_.lock()) {
        screen->didGetOneNewsFeed(answer);
    }
}

void KNNCommentListNews::onClickMiniPublisherSendButton(const base::Dictionary& info,
                                                        const base::Dictionary& userInfo) {
    if (const auto screen = screen_.lock()) {
        screen->onClickMiniPublisherSendButton(info, userInfo);
    }
}

// Once the screen is gone the picker gets false and its friends are dropped; while it lives the
// answer is the screen's, which is true.
bool KNNCommentListNews::atFriendFinished(const base::Array& friends, bool dismissed) {
    const auto screen = screen_.lock();
    return screen && screen->atFriendFinished(friends, dismissed);
}

void KNNCommentListNews::onClickLikeButton(bool liked) {
    if (const auto screen = screen_.lock()) {
        screen->onClickLikeButton(liked);
    }
}
