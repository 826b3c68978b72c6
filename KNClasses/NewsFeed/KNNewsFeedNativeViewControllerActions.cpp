// The feed screen's cell actions that leave the feed: people and pages, the client line, photos and albums,
// places, links, videos, blogs and application pages, and the screens they open.

#include "KNClasses/NewsFeed/KNNewsFeedNativeViewController.h"

#include "KNClasses/Chat/ChatRoutes.h"
#include "KNClasses/Floors/Audio/FeedVoice/KNNAudioPlayListManager.h"
#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedActionTargets.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedActionSheet.h"
#include "KNClasses/Floors/NewsFeedModel/KNNActivityFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAppsRecomendItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNGameDefineFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPlayingApplicationFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPubPageAttentionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNShareCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedStatusFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedVideoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSocialGraphicFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNUpdateFeedItem.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"
#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/NewsFeed/KNChatExpandAlertView.h"
#include "KNClasses/NewsFeed/KNNCommentListController.h"
#include "KNClasses/NewsFeed/KNNFeedLeaving.h"
#include "KNClasses/Photos/PhotosRoutes.h"
#include "KNClasses/Places/PlacesRoutes.h"
#include "KNClasses/Tessel/TesselRoutes.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "core/KCConfig.h"

#include "platform/base/UserDefaults.h"
#include "platform/base/WeakCallback.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"

#include <cstdio>
#include <initializer_list>

namespace {

// Membership test over the short list a caller writes inline. The order of the list has no effect,
// so a new type code can go anywhere in it.
bool feedActionsTypeIn(int32_t type, std::initializer_list<int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// A missing rich text becomes an empty string, so callers can pass an item's title on without
// testing it first.
std::string feedActionsPlainText(const std::shared_ptr<KNNCustomRichText>& text) {
    return text ? text->richText() : std::string();
}

base::Value feedActionsId(const std::optional<int64_t>& id) {
    return id ? base::Value(*id) : base::Value();
}

// The merchant promotion of a check-in or a shared check-in.
const base::Value* feedActionsCheckInPara(const KNNNewsFeedItemBase& item) {
    // The result is borrowed: it points at data reached through the item, not at a copy, so it
    // must not be kept beyond the item's life.
    const base::Value* para = nullptr;
    if (const auto* checkIn = dynamic_cast<const KNNCheckInFeedItem*>(&item)) {
        para = &checkIn->checkInPara();
    } else if (const auto* shared = dynamic_cast<const KNNShareCheckInFeedItem*>(&item)) {
        para = &shared->checkInPara();
    }
    // An empty dictionary counts as no promotion. Callers therefore need only a null test, and a
    // non-null result has at least one entry.
    return para && para->isDictionary() && para->size() > 0 ? para : nullptr;
}

// A value that does not read as a string comes back as empty text, which callers treat the same
// way as a missing address.
std::string feedActionsEntry(const base::Value& dictionary, std::string_view key) {
    return std::string(dictionary.find(key).asString().value_or(""));
}

// The photo at the tapped index; nothing when the index lies outside the photos.
std::shared_ptr<KNNNewsSharePhotoAttacheMent> feedActionsClickedPhoto(const KNNNewsFeedItemBase& item,
                                                                      const KNNNewsFeedAlbumParts& album) {
    const int32_t index = item.clickedPhotoIndex();
    // With three photos, indexes 0 to 2 pass, while 3 and -1 give null. An empty album rejects
    // every index.
    if (index < 0 || static_cast<size_t>(index) >= album.photos().size()) {
        return nullptr;
    }
    return album.photos()[static_cast<size_t>(index)];
}

// Gives photos and check-ins one common view of their album, so callers need not tell the two
// classes apart. An item of neither class gives null, which callers have to test.
const KNNNewsFeedAlbumParts* feedActionsAlbumParts(const KNNNewsFeedItemBase& item) {
    if (const auto* photo = dynamic_cast<const KNNPhotoFeedItem*>(&item)) {
        return photo;
    }
    return dynamic_cast<const KNNCheckInFeedItem*>(&item);
}

// The shared photo or check-in's attachment and sharer click URL.
struct KNNFeedActionsShare {
    std::shared_ptr<KNNNewsSharePhotoAttacheMent> attachment;
    std::string clickUrl;
    int64_t albumId = 0;
};

// An item of neither class yields the defaults: a null attachment and an empty click URL. The
// caller must test the attachment before use, while clickTracking ignores the empty URL by itself.
KNNFeedActionsShare feedActionsShare(const KNNNewsFeedItemBase& item) {
    if (const auto* photo = dynamic_cast<const KNNSharedPhotoFeedItem*>(&item)) {
        return {photo->attachMent(), photo->ssClickurl(), photo->albumId()};
    }
    if (const auto* checkIn = dynamic_cast<const KNNShareCheckInFeedItem*>(&item)) {
        return {checkIn->attachMent(), checkIn->ssClickurl(), checkIn->albumId()};
    }
    return {};
}

// A new screen of the registered name, made with the parameters; nothing for a name nobody registered.
std::shared_ptr<ui::ViewController> feedActionsScreen(const std::string& route, const base::Value& params) {
    // The whole parameter dictionary travels as the single element of the argument array, so the
    // screen's initializer gets one dictionary rather than its separate entries.
    return KNControllerFactory::createControllerWithInfo(
        KNControllerInitInfo::controllerInitInfoWithClassURL(route, std::string(KNControllerInitInfo::kInitWithParams),
                                                             base::Array{params}, KNControllerInitInfo::kModeNew));
}

} // namespace

// --- Shared steps

void KNNewsFeedNativeViewController::clickTracking(const std::string& url) {
    // The empty test lives here so that actions can hand over whatever click URL an item carries.
    // Without a feed model the click is dropped silently.
    if (const auto feeds = feedModel(); feeds && !url.empty()) {
        feeds->sendCPCLogRequest(url);
    }
}

// Logs a merchant tap by joining three parts: the promotion's "ss_click_url", the encoded second
// address, and a fixed tail of parameters. Nothing is inserted between the first two, so the click
// URL itself has to end where the address belongs. For user 7 and action type 9 the tail reads
// "&platformref=3G&uid=7&action_type=9&nc=0".
void KNNewsFeedNativeViewController::merchantTracking(const base::Value& checkInPara, const std::string& second,
                                                      int32_t actionType) {
    // The address is encoded because it becomes part of another URL; its own "&" would otherwise
    // start a new parameter. If encoding fails the log is still sent, with nothing in that place.
    const std::string escaped = NSStringEx::urlEncode(second).value_or("");
    // The fixed text takes 37 characters, a 64-bit id at most 20, the action type at most 11 and
    // the final zero one. With the terminator that makes 70 bytes, so 96 leaves room; count again
    // before adding a parameter.
    char tail[96];
    std::snprintf(tail, sizeof tail, "&platformref=3G&uid=%lld&action_type=%d&nc=%d",
                  static_cast<long long>(KCMainUser::sharedInstance()->userId().value_or(0)), actionType, 0);
    // This goes out through a request of its own, so unlike clickTracking it does not depend on a
    // feed model being there.
    KCBaseRequest::create()->sendCPCLogRequest(feedActionsEntry(checkInPara, "ss_click_url") + escaped + tail);
}

// The screen is built only once a navigation controller is known to exist. If either is missing,
// the call does nothing and reports nothing.
void KNNewsFeedNativeViewController::pushScreen(const std::string& route, const base::Dictionary& params) {
    if (const auto navigation = navigationController()) {
        if (const auto screen = feedActionsScreen(route, base::Value(params))) {
            navigation->pushViewController(screen, true);
        }
    }
}

// --- Screens opened from a feed

void KNNewsFeedNativeViewController::turnToPhotoViewController(const FeedPhotoRef& photo, const base::Value& likeInfo) {
    stopVoicePlayback();
    // There is no transition animation here: after popupPhotoView the viewer takes over from a
    // photo that has already grown to full size.
    presentOnRoot(KNNFeedLeaving::photoViewer(photo, likeInfo), false);
}

void KNNewsFeedNativeViewController::turnToAlbumViewControllerWithAid(const FeedPhotoRef& album,
                                                                      std::optional<int64_t> albumId,
                                                                      const base::Value& likeInfo) {
    // Both album paths end here: the album id comes either straight from the feed or from the
    // lookup in turnToAlbumViewControllerWithPid. It is optional and is handed on as it is, so
    // callers that need an id must check it beforehand.
    stopVoicePlayback();
    PhotosRoutes::kAlbum.pushOver(*this, KNNFeedLeaving::albumParams(album, albumId, likeInfo));
}

void KNNewsFeedNativeViewController::turnToAlbumViewControllerWithPid(const FeedPhotoRef& photo) {
    stopVoicePlayback();
    // The feed knows only the photo, so its album id is asked for first and the album opens from
    // the answer. The photo is captured by value, so the callback does not depend on the caller's
    // reference. The downcast holds because the screen passed in is this one; no like information
    // is available on this path.
    KNNFeedLeaving::askAlbumOfPhoto(photo, *this, [photo](KNBaseViewController& shown, std::optional<int64_t> albumId) {
        static_cast<KNNewsFeedNativeViewController&>(shown).turnToAlbumViewControllerWithAid(photo, albumId,
                                                                                             base::Value());
    });
}

void KNNewsFeedNativeViewController::turnToPageHomeViewControllerWithPageId(int64_t pageId) {
    stopVoicePlayback();
    HomeRoutes::kPageHome.pushOver(*this, {pageId});
}

void KNNewsFeedNativeViewController::turnToPoiBaseViewControllerWithUrl(const std::string& url) {
    stopVoicePlayback();
    PlacesRoutes::kPlacePage.pushOver(*this, {url});
}

void KNNewsFeedNativeViewController::openWebViewWithUrl(const std::string& url) {
    // Several actions rely on this test and pass their URL unchecked. The method leaves voice
    // playback alone, so an action that wants silence has to stop it before calling.
    if (url.empty()) {
        return;
    }
    // The page gets a navigation controller of its own and is presented over the root, so the
    // feed's own navigation stack stays as it was.
    presentOnRoot(KNNavigationController::createWithCustomRoot(std::make_shared<KNTesWebViewController>(url)), true);
}

void KNNewsFeedNativeViewController::openUrlLink(const std::string& url) {
    openWebViewWithUrl(url);
}

void KNNewsFeedNativeViewController::showPersonOrPage(const KCUser& user) {
    // The id alone decides between page and person; the name plays no part. A user without an id
    // is treated as id 0.
    const int64_t userId = user.userId().value_or(0);
    if (KCUser::isPageUser(userId)) {
        turnToPageHomeViewControllerWithPageId(userId);
    } else {
        showProfilePopup(user);
    }
}

void KNNewsFeedNativeViewController::showProfilePopup(const KCUser& user) {
    const int64_t userId = user.userId().value_or(0);
    // The signed-in user goes straight to the home screen, since a card offering a chat with
    // oneself would make no sense. Everyone else gets the card with its choices.
    if (KCMainUser::sharedInstance()->isMainUserId(userId)) {
        openUserHome(userId);
        return;
    }
    const auto card = KNChatExpandAlertView::initWithFeedItem(user);
    // The member is a weak reference, as the lock below shows, so it does not keep the card alive.
    // The callback reaches the card through it; capturing the card itself would make the card own
    // a callback that owns the card.
    chatExpand_ = card;
    const std::string name = user.userName().value_or("");
    // The id and name are copied because the choice comes later, when the user passed by reference
    // may be gone. The screen is bound weakly, so an open card does not prolong its life.
    card->setChatExpandDone(
        base::bindWeak(this, [userId, name](KNNewsFeedNativeViewController& screen, int32_t choice) {
            if (choice == KNChatExpandAlertView::kChoiceChat) {
                screen.turnToChatWithUserInfo(userId, name);
            } else if (choice == KNChatExpandAlertView::kChoiceHomePage) {
                // Only the close choice closes the card from here; chat and home page just open
                // their screens. Any other choice value falls through with no effect.
                screen.openUserHome(userId);
            } else if (const auto shown = screen.chatExpand_.lock();
                       choice == KNChatExpandAlertView::kChoiceClose && shown) {
                shown->close();
            }
        }));
    card->show();
}

void KNNewsFeedNativeViewController::turnToChatWithUserInfo(int64_t userId, const std::string& name) {
    stopVoicePlayback();
    // The dialogue route takes the person's id as text, so user 42 travels as "42".
    ChatRoutes::kDialogue.push({std::to_string(userId), name, std::nullopt, ChatRoutes::Dialogue::talkDomain()});
}

// A person or page named in a feed, as the person-or-page step takes it.
std::shared_ptr<KCUser> KNNewsFeedNativeViewController::feedPerson(int64_t userId, const std::string& name,
                                                                   const std::string& head) {
    auto user = std::make_shared<KCUser>(userId);
    user->setUserName(name);
    // An empty head address leaves the field unset instead of storing an empty string, so code
    // reading it can still tell that no picture is known.
    if (!head.empty()) {
        user->setHeadurl(std::optional<std::string>(head));
    }
    return user;
}

// --- Codes 0, 1, 3 and 35: people, pages and the client line

void KNNewsFeedNativeViewController::authorAction(const KNNFeedItemPtr& item) {
    const int32_t type = item->type();
    // For the two link types the author line leads to the link, not to a person. The block returns
    // in every case, so a link item without an address does nothing rather than falling back to a
    // profile.
    if (type == 8001 || type == 8002) {
        const auto* link = dynamic_cast<const KNNSharedLinkFeedItem*>(item.get());
        if (!link || link->linkUrl().empty()) {
            return;
        }
        stopVoicePlayback();
        // Media links of the newer kind open in the panel over the table.
        if (link->renderType() == 3 && type == 8001) {
            // Both conditions are needed: an 8002 link with render type 3 still opens as an
            // ordinary modal page.
            openMediaWebView(link->linkUrl(), 0);
        } else {
            openModalWebPage(link->linkUrl(), feedActionsPlainText(link->title()));
        }
        return;
    }
    if (type == 8026 || type == 8028) {
        // These two types never reach the person step below. With a promotion they push the
        // merchant's "user_url" page, and without one the tap does nothing.
        const base::Value* para = feedActionsCheckInPara(*item);
        if (para) {
            if (const auto navigation = navigationController()) {
                navigation->pushViewController(
                    std::make_shared<KNTesWebViewController>(feedActionsEntry(*para, "user_url")), false);
            }
        }
        return;
    }
    // There is no return here, unlike in the two blocks above: the tap is logged for the merchant
    // and then still opens the person or page.
    if (type == 8027 || type == 8029) {
        if (const base::Value* para = feedActionsCheckInPara(*item)) {
            merchantTracking(*para, feedActionsEntry(*para, "imageUrl"), 9);
        }
    }
    showPersonOrPage(*feedPerson(item->userId(), item->userName(), item->headUrl()));
    // Only photo items report this extra click, and they do so after the person or page has been
    // opened, whichever of the two it was.
    if (const auto* photo = dynamic_cast<const KNNPhotoFeedItem*>(item.get())) {
        clickTracking(photo->ppClickUrl());
    }
}

void KNNewsFeedNativeViewController::sourceOwnerAction(const KNNFeedItemPtr& item) {
    const int32_t type = item->type();
    int64_t ownerId = 0;
    std::string ownerName;
    std::string ownerHead;
    // The type decides where the source's id is stored. The first group keeps it in the shared
    // attachment, the second in the share parts, and 2002 in the page item. A new shared type must
    // join the group that matches its class, or the id stays 0.
    if (feedActionsTypeIn(type, {103, 111, 2004, 104, 2009, 8020, 2035, 2036, 8022, 8025, 8027, 8029})) {
        const auto share = feedActionsShare(*item);
        // The id and name come from different places: the id from the attachment, the name from
        // the share parts. A missing attachment gives id 0 even when the name is known.
        ownerId = share.attachment ? share.attachment->sourceOwnerID() : 0;
        if (const auto* parts = dynamic_cast<const KNNNewsFeedShareParts*>(item.get())) {
            ownerName = parts->sourceUserName();
        }
        // Only this first group reports a click for the sharer; the other two have no click URL to
        // send.
        clickTracking(share.clickUrl);
    } else if (feedActionsTypeIn(type, {102, 2003, 2032, 110, 2006, 504, 2109})) {
        if (const auto* parts = dynamic_cast<const KNNNewsFeedShareParts*>(item.get())) {
            ownerId = parts->sourceOwnerID();
            ownerName = parts->sourceUserName();
        }
    } else if (type == 2002) {
        if (const auto* page = dynamic_cast<const KNNPubPageAttentionFeedItem*>(item.get())) {
            // The name stays empty here, which is enough for a page, because the page route is
            // given nothing but the id.
            ownerId = page->sourceID();
        }
    }
    showPersonOrPage(*feedPerson(ownerId, ownerName, ownerHead));
}

void KNNewsFeedNativeViewController::terminalAction(const KNNFeedItemPtr& item) {
    const auto client = KNNFeedActionTargets::client(*item, KNNFeedActionTargets::Screen::Feed);
    if (!client) {
        return;
    }
    // A page id takes precedence over the URL: a client line that has both opens the page home and
    // never reaches the topic record or the web page.
    if (client->pageId != 0) {
        turnToPageHomeViewControllerWithPageId(client->pageId);
        return;
    }
    // The record needs both one of these five types and an address containing the topic host. It
    // is a side effect only; the page opens the same way with or without it.
    if (feedActionsTypeIn(item->type(), {503, 580, 1104, 1101, 1105}) &&
        client->url.find(kTopicHost) != std::string::npos) {
        KNStatistician::sharedStatistican()->addRecordWithIdentifier("topictail", base::Array(), std::nullopt, false);
    }
    stopVoicePlayback();
    // The address also serves as the title, since the client line brings no separate title here.
    openModalWebPage(client->url, client->url);
}

void KNNewsFeedNativeViewController::merchantAction(const KNNFeedItemPtr& item) {
    if (item->type() != 8027 && item->type() != 8029) {
        return;
    }
    const base::Value* para = feedActionsCheckInPara(*item);
    // A missing promotion gives an empty proposal, so the one test below covers both cases. It
    // also guarantees that para is not null when it is dereferenced for the log.
    const std::string proposal = para ? feedActionsEntry(*para, "proposal_url") : std::string();
    if (proposal.empty()) {
        return;
    }
    if (const auto navigation = navigationController()) {
        navigation->pushViewController(std::make_shared<KNTesWebViewController>(proposal), true);
    }
    // The tap is logged even when there was no navigation controller to push the page on.
    merchantTracking(*para, proposal, 9);
}

// --- Codes 12, 14, 15 and 34: photos and albums

void KNNewsFeedNativeViewController::photoAction(const KNNFeedItemPtr& item, bool second) {
    const auto photo = KNNFeedActionTargets::photo(*item, second, KNNFeedActionTargets::Screen::Feed);
    if (!photo) {
        return;
    }
    // The click is counted before the ids are checked, so a photo that cannot be opened for lack
    // of an owner or photo id still counts.
    clickTracking(photo->clickUrl);
    if (photo->ref.uid && photo->ref.pid) {
        // Like information is passed only when the target asks for it; otherwise the viewer gets
        // an empty value.
        turnToPhotoViewController(photo->ref, photo->withLikeInfo ? item->likeInfoDic() : base::Value());
    }
}

void KNNewsFeedNativeViewController::albumAction(const KNNFeedItemPtr& item) {
    const auto album = KNNFeedActionTargets::album(*item, KNNFeedActionTargets::Screen::Feed);
    if (!album) {
        return;
    }
    // A web address wins over both native album paths and returns before the click count, so such
    // an album reports no click from here.
    if (album->webUrl) {
        openWebViewWithUrl(*album->webUrl);
        return;
    }
    clickTracking(album->clickUrl);
    // Without an album id of its own the target goes through the photo lookup. The direct path
    // needs both the owner and the album id, and with either missing nothing opens, although the
    // click has been counted.
    if (album->byPhoto) {
        turnToAlbumViewControllerWithPid(album->ref);
    } else if (album->ref.uid && album->albumId) {
        turnToAlbumViewControllerWithAid(album->ref, album->albumId, item->likeInfoDic());
    }
}

void KNNewsFeedNativeViewController::webPhotoAction(const KNNFeedItemPtr& item) {
    if (item->type() != 8905) {
        return;
    }
    if (const auto* album = feedActionsAlbumParts(*item)) {
        // An index outside the album gives null and the tap is ignored. A photo with an empty
        // address is dropped later, in openWebViewWithUrl.
        if (const auto clicked = feedActionsClickedPhoto(*item, *album)) {
            openWebViewWithUrl(clicked->mainUrl());
        }
    }
}

// --- Codes 2, 13, 16, 17, 18, 25, 30 and 31

void KNNewsFeedNativeViewController::locationAction(const KNNFeedItemPtr& item) {
    const auto place = KNNFeedActionTargets::place(*item, KNNFeedActionTargets::Screen::Feed);
    if (!place) {
        return;
    }
    turnToPoiBaseViewControllerWithUrl(place->url);
    // The merchant is logged only when the place is the item's own and the item carries a
    // promotion. The action type is 1 here, while the author and merchant taps use 9.
    if (const base::Value* para = place->ownPage ? feedActionsCheckInPara(*item) : nullptr) {
        merchantTracking(*para, place->url, 1);
    }
}

void KNNewsFeedNativeViewController::linkAction(const KNNFeedItemPtr& item) {
    if (!feedActionsTypeIn(item->type(), {107, 2005, 8002, 8001, 8015})) {
        return;
    }
    const auto* link = dynamic_cast<const KNNSharedLinkFeedItem*>(item.get());
    // This check comes before the playback stop, so a tap that has nowhere to go leaves a playing
    // voice alone.
    if (!link || link->linkUrl().empty()) {
        return;
    }
    stopVoicePlayback();
    // All five types take the same way out here, including an 8001 link with render type 3, which
    // authorAction would open in the panel instead.
    openUrlLink(link->linkUrl());
}

void KNNewsFeedNativeViewController::videoAction(const KNNFeedItemPtr& item) {
    if (item->type() != 110 && item->type() != 2006) {
        return;
    }
    const auto* video = dynamic_cast<const KNNSharedVideoFeedItem*>(item.get());
    // As with links, an item without an address returns before playback is touched.
    if (!video || video->videoLinkUrl().empty()) {
        return;
    }
    stopVoicePlayback();
    openModalWebPage(video->videoLinkUrl(), feedActionsPlainText(video->title()));
}

void KNNewsFeedNativeViewController::commentListAction(const KNNFeedItemPtr& item) {
    // The type only decides whether a click is counted for the album; the comment list opens for
    // every item.
    if (item->type() == 2013 || item->type() == 2038) {
        if (const auto* album = feedActionsAlbumParts(*item)) {
            clickTracking(album->ppClickUrl());
        }
    }
    openCommentList(item);
}

void KNNewsFeedNativeViewController::blogAction(const KNNFeedItemPtr& item) {
    // This type leaves by web address rather than by blog id. A missing address becomes an empty
    // string, which openWebViewWithUrl ignores, and the return keeps the item away from the native
    // blog screen.
    if (item->type() == 8906) {
        if (const auto* blog = dynamic_cast<const KNNBlogFeedItem*>(item.get())) {
            openWebViewWithUrl(blog->clickUrl().value_or(""));
        }
        return;
    }
    const auto blog = KNNFeedActionTargets::blog(*item, KNNFeedActionTargets::Screen::Feed);
    if (!blog) {
        return;
    }
    stopVoicePlayback();
    // The order of the values matters: blog id, owner id, owner name, type, flag. hotFeedAction
    // fills the same route from a record and must stay in step with it.
    TesselRoutes::kBlog.pushOver(*this, {blog->blogId, item->userId(), item->userName(), int64_t{blog->type}, false});
}

void KNNewsFeedNativeViewController::applicationPageAction(KNNFeedActionCode code, const KNNFeedItemPtr& item) {
    std::string url;
    // Each branch needs the item's class and the action code to agree. A game item arriving with
    // the Activity code, for example, matches no branch and returns before playback stops. The
    // three classes keep their address under different names, which is why the cases are separate.
    if (const auto* activity = dynamic_cast<const KNNActivityFeedItem*>(item.get());
        activity && code == KNNFeedActionCode::Activity) {
        url = activity->clickUrl();
    } else if (const auto* playing = dynamic_cast<const KNNPlayingApplicationFeedItem*>(item.get());
               playing && code == KNNFeedActionCode::PlayingApplication) {
        url = playing->appIosUrl();
    } else if (const auto* game = dynamic_cast<const KNNGameDefineFeedItem*>(item.get());
               game && code == KNNFeedActionCode::GameDefine) {
        url = game->appUrl();
    } else {
        return;
    }
    stopVoicePlayback();
    // An address that is empty opens nothing, but playback has already been stopped by then.
    openWebViewWithUrl(url);
}

// --- Ways out shared with the detail screen

void KNNewsFeedNativeViewController::stopVoicePlayback() {
    KNNFeedLeaving::stopVoicePlayback();
}

void KNNewsFeedNativeViewController::presentOnRoot(const std::shared_ptr<ui::ViewController>& screen, bool animated) {
    KNNFeedLeaving::presentOnRoot(screen, animated);
}

void KNNewsFeedNativeViewController::openModalWebPage(const std::string& url, const std::string& title) {
    KNNFeedLeaving::openModalWebPage(url, title);
}

void KNNewsFeedNativeViewController::vipIconTap() {
    KNNFeedLeaving::vipIconTap();
}

int32_t KNNewsFeedNativeViewController::shareSourceType(const KNNNewsFeedItemBase& item) {
    return KNNFeedLeaving::shareSourceType(item);
}

// --- Codes 26, 32 and 33: the recommendation card

void KNNewsFeedNativeViewController::hotFeedAction(const KNNFeedItemPtr& item) {
    const auto* card = dynamic_cast<const KNNSocialGraphicFeedItem*>(item.get());
    if (!card) {
        return;
    }
    // Playback stops as soon as the item proves to be a recommendation card, even if it turns out
    // to hold no records.
    stopVoicePlayback();
    if (!card->newsfeedrecords() || card->newsfeedrecords()->empty()) {
        return;
    }
    // Only the first record of the card is acted on, and the emptiness test above is what makes
    // front() valid.
    const base::Value& record = card->newsfeedrecords()->front();
    // Reads an id that may arrive as text or as a number. "123" and 123 both give 123, and an
    // empty string gives no value. Text without leading digits gives 0, not a missing value,
    // because strtoll reports no error here.
    const auto number = [&record](std::string_view key) -> std::optional<int64_t> {
        const base::Value& value = record.find(key);
        if (const auto text = value.asString()) {
            return text->empty() ? std::nullopt
                                 : std::optional<int64_t>(std::strtoll(std::string(*text).c_str(), nullptr, 10));
        }
        return value.asInt64();
    };
    // The "source_id" goes into the photo slot whatever the source is. Depending on the source
    // type below it is read as a blog id, an album id or a photo id.
    const FeedPhotoRef target{number("user_id"), number("source_id"), std::nullopt, std::nullopt};
    // A missing source type becomes 0, which has no case, so the tap ends there.
    switch (number("source_type").value_or(0)) {
    case 1:
        // Missing ids become 0 on this route, because it takes plain numbers where the album and
        // photo paths take optional ones.
        TesselRoutes::kBlog.pushOver(*this,
                                     {target.pid.value_or(0), target.uid.value_or(0),
                                      std::string(record.find("user_name").asString().value_or("")), 601, false});
        break;
    case 2:
        openWebViewWithUrl(std::string(record.find("attachment").find("click_url").asString().value_or("")));
        break;
    case 3:
        // The reference is rebuilt with the owner only. Here the source id names an album, so
        // leaving it in the photo slot would present it as a photo.
        turnToAlbumViewControllerWithAid({target.uid, std::nullopt, std::nullopt, std::nullopt}, target.pid,
                                         base::Value());
        break;
    case 4:
        turnToPhotoViewController(target, base::Value());
        break;
    default:
        break;
    }
}

void KNNewsFeedNativeViewController::recommendedAppAction(KNNFeedActionCode code, const KNNFeedItemPtr& item) {
    const auto* card = dynamic_cast<const KNNSocialGraphicFeedItem*>(item.get());
    if (!card || !card->appFilteredItems()) {
        return;
    }
    const int32_t index = card->currentRecordIndex();
    // The index comes from the card's current position and may not fit the filtered list. With two
    // applications, 0 and 1 pass, while 2 or a negative index ends the tap.
    if (index < 0 || static_cast<size_t>(index) >= card->appFilteredItems()->size()) {
        return;
    }
    const auto& app = (*card->appFilteredItems())[static_cast<size_t>(index)];
    // An entry in the list can itself be null, so a valid index is not enough.
    if (!app) {
        return;
    }
    stopVoicePlayback();
    // RecommendedApp shows the application's page in a web screen over the feed. The other code
    // that the switch sends here, RecommendedAppDownload, hands its address to the system instead.
    if (code == KNNFeedActionCode::RecommendedApp) {
        openWebViewWithUrl(app->appUrl());
    } else {
        ui::Application::sharedInstance().openURL(app->iosDownloadUrl() +
                                                  "&sid=" + KCMainUser::sharedInstance()->ticket().value_or(""));
    }
}

// --- Cell actions

void KNNewsFeedNativeViewController::newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& data) {
    // The handlers below dereference the item without testing it, so this check has to stay ahead
    // of the switch.
    if (!data) {
        return;
    }
    // An open advert page is closed by any action on a real item, even one whose code is rejected
    // just below.
    closeAdvertWebView();
    // Merchant serves as the upper bound of the codes. A code added beyond it would be dropped
    // here, even with a case in the switch, until the bound is moved.
    if (code < 0 || code > static_cast<int32_t>(KNNFeedActionCode::Merchant)) {
        return;
    }
    // The typed code is kept in a variable because some cases share a handler that has to know
    // which code it got, such as the application pages and the recommended applications.
    switch (const auto action = static_cast<KNNFeedActionCode>(code)) {
    case KNNFeedActionCode::Like:
        itemOps_->likeItem(data, true);
        break;
    case KNNFeedActionCode::CancelLike:
        itemOps_->likeItem(data, false);
        break;
    case KNNFeedActionCode::SendToFriend:
        sendToFriendAction(data);
        break;
    case KNNFeedActionCode::Delete:
        itemOps_->deleteItem(data);
        break;
    case KNNFeedActionCode::SpecialFollow:
        itemOps_->addFocusFriend(data);
        break;
    case KNNFeedActionCode::BlockFriend:
        itemOps_->blockFriend(data);
        break;
    case KNNFeedActionCode::Author:
        authorAction(data);
        break;
    case KNNFeedActionCode::SourceOwner:
        sourceOwnerAction(data);
        break;
    case KNNFeedActionCode::Location:
        locationAction(data);
        break;
    case KNNFeedActionCode::Terminal:
        terminalAction(data);
        break;
    case KNNFeedActionCode::Photo:
        photoAction(data, false);
        break;
    case KNNFeedActionCode::SecondPhoto:
        photoAction(data, true);
        break;
    case KNNFeedActionCode::Album:
        albumAction(data);
        break;
    case KNNFeedActionCode::WebPhoto:
        webPhotoAction(data);
        break;
    case KNNFeedActionCode::Link:
        linkAction(data);
        break;
    case KNNFeedActionCode::Video:
        videoAction(data);
        break;
    case KNNFeedActionCode::Blog:
        blogAction(data);
        break;
    case KNNFeedActionCode::Activity:
    case KNNFeedActionCode::PlayingApplication:
    case KNNFeedActionCode::GameDefine:
        applicationPageAction(action, data);
        break;
    case KNNFeedActionCode::Advert:
        adverts_->advertAction(data);
        break;
    case KNNFeedActionCode::RelationshipBar:
        adverts_->relationshipBarAction(data);
        break;
    case KNNFeedActionCode::AdvertClose:
        // The cast guards the id: an item of another class with this code closes no advert beyond
        // the page already closed above.
        if (const auto advert = std::dynamic_pointer_cast<KNNAdvertFeedItem>(data)) {
            closeAdvertWithId(advert->advertId());
        }
        break;
    case KNNFeedActionCode::HotFeed:
        hotFeedAction(data);
        break;
    case KNNFeedActionCode::RecommendedApp:
    case KNNFeedActionCode::RecommendedAppDownload:
        recommendedAppAction(action, data);
        break;
    case KNNFeedActionCode::VipIcon:
        vipIconTap();
        break;
    case KNNFeedActionCode::Merchant:
        merchantAction(data);
        break;
    case KNNFeedActionCode::Share:
        // Share and Collect open the same publisher and differ in the last argument, 0 for sharing
        // and 1 for collecting. Only sharing records an event.
        turnToSharePublisherWithItem(data, 0);
        recordFeedEvent("share", *data);
        break;
    case KNNFeedActionCode::Collect:
        turnToSharePublisherWithItem(data, 1);
        break;
    case KNNFeedActionCode::CommentList:
        commentListAction(data);
        break;
    // Codes inside the range but without a case end here quietly, after the advert page has been
    // closed.
    default:
        break;
    }
}

bool KNNewsFeedNativeViewController::newsFeedMoreOperation(int32_t mask, const KNNFeedItemPtr& data) {
    auto sheet =
        std::make_shared<KNNNewsFeedActionSheet>(mask, std::string(KNNNewsFeedActionSheet::kMoreOperationsTitle), data);
    // The delegate is set before the sheet appears, so the first choice already has a receiver.
    sheet->setDelegate(self());
    sheet->showActionSheetWithView(tableView());
    return true;
}

// --- The zooming photo popup: a tapped feed photo grows to full screen, then the photo viewer
// opens over everything; when the screen shows again the photo shrinks back into its place.

KNNewsFeedNativeViewController::FeedPhotoRef
KNNewsFeedNativeViewController::popupPhotoRef(const KNNNewsFeedItemBase& item) {
    std::string clickUrl;
    // The call fills clickUrl as well as returning the photo, so it must run before the click is
    // reported.
    const FeedPhotoRef photo = KNNFeedPhotoPopup::photoRef(item, clickUrl);
    // The click is counted whether or not a photo opens.
    clickTracking(clickUrl);
    return photo;
}

bool KNNewsFeedNativeViewController::popupPhotoView(const std::shared_ptr<ui::View>& imageView,
                                                    const gfx::Rect& fromFrame, const KNNFeedItemPtr& data) {
    // A second tap during a running zoom is swallowed before popupPhotoRef, so it neither counts a
    // click nor starts another zoom. Every path returns true, so the result does not tell whether
    // a photo opened.
    if (photoPopup_->isRunning() || !data) {
        return true;
    }
    const FeedPhotoRef photo = popupPhotoRef(*data);
    // The click has been counted by now. The zoom needs an owner, a photo id and a real image
    // view; if one is missing, the viewer does not open either, as it is reached only from the
    // zoom's callback.
    if (!photo.uid || !photo.pid || !std::dynamic_pointer_cast<ui::ImageView>(imageView)) {
        return true;
    }
    stopVoicePlayback();
    // The like information is taken now and captured by value with the photo, so the viewer shows
    // the item that was tapped even if the feed changes during the zoom.
    const base::Value likeInfo = data->likeInfoDic();
    photoPopup_->zoom(
        *view(), imageView, fromFrame,
        base::bindWeak(this, [photo, likeInfo](KNNewsFeedNativeViewController& feed, const gfx::ImagePtr&) {
            feed.turnToPhotoViewController(photo, likeInfo);
        }));
    return true;
}

void KNNewsFeedNativeViewController::shrinkPopupPhoto() {
    photoPopup_->shrink(*view());
}
