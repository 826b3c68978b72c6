// The recommended feeds screen's answers to its cells: people and pages, places, photos and albums, links,
// videos, comment lists and blogs, the more-operations sheet, and the screens they open.

#include "KNClasses/Home/HomeRoutes.h"
#include "KNClasses/NewsFeed/NewsFeedRoutes.h"
#include "KNClasses/NewsFeedCells/Kinds/KNNIntroduceFeedsViewController.h"

#include "KNClasses/Floors/Main/KNNavigation.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedActionSheet.h"
#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPubPageAttentionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNShareCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedVideoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNUpdateFeedItem.h"
#include "KNClasses/Floors/RichText/KNNCustomRichText.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNNavigationController.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Floors/TesselPage/KNTesWebViewController.h"
#include "KNClasses/Floors/TesselPage/TesselBaseViewController.h"
#include "KNClasses/Photos/PhotosRoutes.h"
#include "KNClasses/Places/PlacesRoutes.h"
#include "KNClasses/Tessel/TesselRoutes.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "KLBaseLibs/Tessel/TesselSettings.h"
#include "KLBaseLibs/Tessel/TesselURLAction.h"

#include "platform/ui/HUD.h"
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace {

// Matches on the bare type number. In the handlers below, a type that is in none of the lists
// matches no kind, so adding a new feed kind means adding its number to each list that should
// serve it.
bool introduceFeedsTypeIn(int32_t type, std::initializer_list<int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The shared photo or album of a shared-photo or shared check-in item, and the item's own album id.
struct KNNIntroduceFeedsShared {
    // Null when the item is of neither shared class or carries no attachment, so callers test it
    // before reading ids from it.
    std::shared_ptr<KNNNewsSharePhotoAttacheMent> attachment;
    // Stays 0 for an item of another class. albumAction takes 0 or less as "not known" and looks
    // the album up from the photo instead.
    int64_t albumId = 0;
};

// Goes by the object's class, not its type number. If the two disagree, the result is an empty
// struct and the caller finds no attachment.
KNNIntroduceFeedsShared introduceFeedsShared(const KNNNewsFeedItemBase& item) {
    if (const auto* photo = dynamic_cast<const KNNSharedPhotoFeedItem*>(&item)) {
        return {photo->attachMent(), photo->albumId()};
    }
    if (const auto* checkIn = dynamic_cast<const KNNShareCheckInFeedItem*>(&item)) {
        return {checkIn->attachMent(), checkIn->albumId()};
    }
    return {};
}

// Gives the album side that photo items and check-in items have in common, or null for another
// class. The pointer leads into the item itself, so it must not outlive the caller's hold on that
// item.
const KNNNewsFeedAlbumParts* introduceFeedsAlbum(const KNNNewsFeedItemBase& item) {
    if (const auto* photo = dynamic_cast<const KNNPhotoFeedItem*>(&item)) {
        return photo;
    }
    return dynamic_cast<const KNNCheckInFeedItem*>(&item);
}

// The whole dictionary travels as the one element of the argument array handed to the initialiser.
// A null screen from the factory needs no test in pushScreen, because pushController drops it.
std::shared_ptr<ui::ViewController> introduceFeedsScreen(std::string_view route, const base::Dictionary& params) {
    return KNControllerFactory::createControllerWithInfo(KNControllerInitInfo::controllerInitInfoWithClassURL(
        std::string(route), std::string(KNControllerInitInfo::kInitWithParams), base::Array{base::Value(params)},
        KNControllerInitInfo::kModeNew));
}

// Escapes what an address cannot hold (spaces, controls, non-ASCII and a few marks) and keeps its structure
// and any escapes it already has.
std::string introduceFeedsEscapedAddress(std::string_view text) {
    // Indexed by half a byte: 0x7C gives '7' from the high half and 'C' from the low half, in that
    // order.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : text) {
        // The unsigned form matters where char is signed: a byte such as 0xE4 would otherwise be
        // negative and shift to a negative index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        // The percent sign is left out of the marks on purpose of the rule above: "a b|c" becomes
        // "a%20b%7Cc", while an existing "%20" passes through and does not turn into "%2520". Each
        // byte of a UTF-8 character is escaped separately.
        if (byte <= 0x20 || byte >= 0x7f || std::string_view("\"<>\\^`{|}").find(c) != std::string_view::npos) {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0x0f];
        } else {
            escaped += c;
        }
    }
    return escaped;
}

} // namespace

std::string KNNIntroduceFeedsViewController::pageId() const {
    return KNPageIdentity::pageIDWithSource(kClassName);
}

// The fields are positional: page id, feed id, type, then a constant "0". The numbers are sent as
// text, so a change of order would go unnoticed by the compiler.
void KNNIntroduceFeedsViewController::recordFeedEvent(std::string_view identifier,
                                                      const KNNNewsFeedItemBase& item) const {
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        identifier, base::Array{pageId(), std::to_string(item.feedId()), std::to_string(item.type()), "0"}, "0", false);
}

// Does nothing when the screen is null or there is no navigation controller, which lets callers
// pass on the result of a route or a factory without testing it.
void KNNIntroduceFeedsViewController::pushController(const std::shared_ptr<ui::ViewController>& screen) {
    if (const auto navigation = navigationController(); navigation && screen) {
        navigation->pushViewController(screen, true);
    }
}

void KNNIntroduceFeedsViewController::pushScreen(const std::string& route, const base::Dictionary& params) {
    pushController(introduceFeedsScreen(route, params));
}

// --- The dispatcher

void KNNIntroduceFeedsViewController::newsFeedTableCellAction(int32_t code, const KNNFeedItemPtr& item) {
    // The handlers for the separate codes, such as ownerAction and photoAction, dereference the
    // item without a test of their own and rely on this one.
    if (!item) {
        return;
    }
    // A code without a case of its own reaches the default branch and is ignored.
    switch (static_cast<KNNFeedActionCode>(code)) {
    case KNNFeedActionCode::Author: {
        KCUser author(item->userId());
        author.setUserName(item->userName());
        author.setHeadurl(std::optional<std::string>(item->headUrl()));
        // The id alone decides between the two kinds of home: a page is opened by its id as text,
        // a person by the filled-in user. The same choice is made in ownerAction and
        // attributedLabelAtAction.
        if (KCUser::isPageUser(item->userId())) {
            turnToPageHomeViewControllerWithPageId(std::to_string(item->userId()));
        } else {
            turnToUserHomeViewControllerWithUserInfo(author);
        }
        break;
    }
    case KNNFeedActionCode::SourceOwner:
        ownerAction(item);
        break;
    case KNNFeedActionCode::Location:
        placeAction(item);
        break;
    case KNNFeedActionCode::Share:
        // Sharing and collecting go through the same publisher; the last argument tells them
        // apart, 0 for a share and 1 for a collection.
        turnToSharePublisherWithItem(item, 0);
        break;
    case KNNFeedActionCode::Collect:
        turnToSharePublisherWithItem(item, 1);
        break;
    case KNNFeedActionCode::Delete:
        // Only counted: the row stays and the server hears nothing.
        recordFeedEvent("delete", *item);
        break;
    case KNNFeedActionCode::Photo:
        photoAction(item, false);
        break;
    case KNNFeedActionCode::SecondPhoto:
        photoAction(item, true);
        break;
    case KNNFeedActionCode::Link:
        // Both the number and the class have to fit. Voice playback is stopped after the address
        // is known to be non-empty, so a tap that opens nothing does not interrupt it.
        if (introduceFeedsTypeIn(item->type(), {107, 2005, 8001, 8002, 8015})) {
            const auto* link = dynamic_cast<const KNNSharedLinkFeedItem*>(item.get());
            if (link && !link->linkUrl().empty()) {
                KNNFeedLeavingBase::stopVoicePlayback();
                openUrlLink(link->linkUrl());
            }
        }
        break;
    case KNNFeedActionCode::Album:
        albumAction(item);
        break;
    case KNNFeedActionCode::Video:
        videoAction(item);
        break;
    case KNNFeedActionCode::CommentList:
        turnToCommentListControllerWithItem(item);
        break;
    case KNNFeedActionCode::Blog:
        blogAction(item);
        break;
    default:
        break;
    }
}

bool KNNIntroduceFeedsViewController::newsFeedMoreOperation(int32_t mask, const KNNFeedItemPtr& data) {
    auto sheet = std::make_shared<KNNNewsFeedActionSheet>(mask, std::string(kMoreOperationsTitle), data);
    // The delegate is set before the sheet is shown, so the sheet has a receiver from the moment
    // the member can choose.
    sheet->setDelegate(std::static_pointer_cast<NewsFeedTableCellDelegate>(self()));
    sheet->showActionSheetWithView(tableView());
    return true;
}

bool KNNIntroduceFeedsViewController::attributedLabelAtAction(const std::shared_ptr<KCUser>& user) {
    if (!user) {
        return true;
    }
    // A user without an id counts as 0 and goes through the same page test as other ids.
    const int64_t userId = user->userId().value_or(0);
    if (KCUser::isPageUser(userId)) {
        turnToPageHomeViewControllerWithPageId(std::to_string(userId));
    } else {
        turnToUserHomeViewControllerWithUserInfo(*user);
    }
    return true;
}

// Asks the server about the tapped address before opening anything. If the reply has a non-empty
// pageUrl, that opens; if the field is missing or empty, or the request fails, the tapped address
// opens as it is.
bool KNNIntroduceFeedsViewController::attributedLabelLinkAction(const std::string& linkUrl) {
    KNNFeedLeavingBase::stopVoicePlayback();
    const auto table = tableView();
    if (table) {
        // Covers the table while the request is out. Both the completion and the error handler
        // have to take it off again, or the list would stay covered.
        ui::HUD::showHUDAddedTo(table, true);
    }
    auto request = KCBaseRequest::create();
    const auto user = KCMainUser::sharedInstance();
    // The screen stays alive until the lookup answers, so the link always opens.
    const auto screen = self();
    request->setOnCompletion([screen, linkUrl](const base::Value& reply) {
        if (!screen) {
            return;
        }
        // The table is asked for again at this point, since the answer comes later and the one
        // from the time of the tap may no longer be the screen's.
        if (const auto table = screen->tableView()) {
            ui::HUD::hideAllHUDsForView(*table, false);
        }
        const auto page = reply.find("pageUrl").asString();
        screen->openUrlLink(page && !page->empty() ? std::string(*page) : linkUrl);
    });
    request->setOnError([screen, linkUrl](const KCError&) {
        if (!screen) {
            return;
        }
        if (const auto table = screen->tableView()) {
            ui::HUD::hideAllHUDsForView(*table, false);
        }
        screen->openUrlLink(linkUrl);
    });
    // No position is read here: latitude and longitude go out as 0, as does the user id when there
    // is none.
    request->sendQuery(base::Dictionary{{"session_key", user->sessionKey()},
                                        {"user_id", base::Value(user->userId().value_or(0))},
                                        {"min_url", linkUrl},
                                        {"lat", base::Value(int64_t{0})},
                                        {"lon", base::Value(int64_t{0})}},
                       "place/getEventPageInfo");
    return true;
}

// Chooses between a screen of the app and the web view. A host on the list with a real path, such
// as "/place", goes to the controller made for that address; another host, or a listed one with an
// empty path or just "/", is shown in a web view presented on the root.
void KNNIntroduceFeedsViewController::openUrlLink(const std::string& url) {
    // The escaped text serves the parsing and the controller made from it; the web view at the end
    // is given the address as it came in.
    const auto action = std::make_shared<TesselURLAction>(introduceFeedsEscapedAddress(url));
    const bool hasPath = action->pathString() && !action->pathString()->empty() && *action->pathString() != "/";
    if (action->host() && TesselBaseViewController::isInWiteList(*action->host()) && hasPath) {
        const auto page = action->controller();
        // A listed address that yields no controller ends here and opens nothing; it does not go
        // on to the web view.
        if (!page) {
            return;
        }
        const auto& parsed = action->pathParseResult();
        // An absent showType is an empty optional and compares unequal, so the page is pushed.
        // Just the exact text "modalView" leads to the modal form.
        if (parsed && parsed->find("showType").asString() == std::optional<std::string_view>("modalView")) {
            // A modal page is outside this screen's navigation stack, so it gets a navigation
            // controller of its own, with the bar hidden.
            auto wrapper = KNNavigationController::create(page);
            wrapper->setNavigationBarHidden(true, false);
            presentModalViewController(wrapper, true);
        } else {
            pushController(page);
        }
        return;
    }
    KNNFeedLeavingBase::presentOnRoot(
        KNNavigationController::createWithCustomRoot(std::make_shared<KNTesWebViewController>(url)), true);
}

// --- Screens

void KNNIntroduceFeedsViewController::turnToUserHomeViewControllerWithUserInfo(const KCUser& user) {
    KNNFeedLeavingBase::stopVoicePlayback();
    if (const auto navigation = navigationController()) {
        HomeRoutes::kUserHome.pushOn(navigation, {user.userId().value_or(0), user.userName().value_or(""), {}});
    }
}

// Takes the id as text and reads it in base 10; text that does not start with a number gives 0.
void KNNIntroduceFeedsViewController::turnToPageHomeViewControllerWithPageId(const std::string& pageId) {
    KNNFeedLeavingBase::stopVoicePlayback();
    // The whole id: its low 32 bits alone could name another account.
    const int64_t id = std::strtoll(pageId.c_str(), nullptr, 10);
    HomeRoutes::kPageHome.pushOver(*this, {id});
}

void KNNIntroduceFeedsViewController::turnToCommentListControllerWithItem(const KNNFeedItemPtr& item) {
    KNNFeedLeavingBase::stopVoicePlayback();
    pushController(NewsFeedRoutes::commentListOf(item));
}

void KNNIntroduceFeedsViewController::turnToPoiBaseViewControllerWithUrl(const std::string& url) {
    KNNFeedLeavingBase::stopVoicePlayback();
    pushController(PlacesRoutes::kPlacePage.make({url}));
}

// The two share values are empty for a photo shown from its owner's own item and filled for a
// shared one. The viewer is presented on the root in a wrapper of its own, not pushed on this
// screen's stack.
void KNNIntroduceFeedsViewController::turnToPhotoViewController(int64_t uid, int64_t pid,
                                                                std::optional<int64_t> shareId,
                                                                std::optional<int64_t> shareUid) {
    KNNFeedLeavingBase::stopVoicePlayback();
    const auto viewer = PhotosRoutes::kPhoto.make({uid, pid, shareId, shareUid, base::Value()});
    // This path does not go through pushController and its null test, so a missing viewer has to
    // be caught before it is wrapped.
    if (!viewer) {
        return;
    }
    auto wrapper = KNNavigationController::create(viewer);
    wrapper->setNavigationBarHidden(true, false);
    KNNFeedLeavingBase::presentOnRoot(wrapper, true);
}

// Both ways to an album end here: directly when albumAction knows the album id, or from
// turnToAlbumViewControllerWithPid once the server has named it.
void KNNIntroduceFeedsViewController::turnToAlbumViewControllerWithAid(int64_t uid, int64_t aid,
                                                                       std::optional<int64_t> shareId,
                                                                       std::optional<int64_t> shareUid) {
    KNNFeedLeavingBase::stopVoicePlayback();
    // A share id of 0 or below opens the album as its owner's.
    PhotosRoutes::kAlbum.pushOver(*this, {uid, aid, shareId, shareUid, base::Value()});
}

// Used for a shared photo whose album id is unknown: asks photos/get about the photo, reads
// album_id from the reply and then opens that album with the share values it was given.
void KNNIntroduceFeedsViewController::turnToAlbumViewControllerWithPid(int64_t uid, int64_t pid, int64_t shareId,
                                                                       int64_t shareUid) {
    KNNFeedLeavingBase::stopVoicePlayback();
    auto request = KCBaseRequest::create();
    // The error handler below shows the error's title itself, so the request's own display is
    // turned off to avoid a second message.
    request->setAutoShowError(false);
    const auto screen = self();
    request->setOnCompletion([screen, uid, shareId, shareUid](const base::Value& reply) {
        // A reply without album_id opens nothing, because there is no album to name.
        const auto albumId = reply.find("album_id").asInt64();
        if (screen && albumId) {
            screen->turnToAlbumViewControllerWithAid(uid, *albumId, shareId, shareUid);
        }
    });
    request->setOnError([screen](const KCError& error) {
        if (screen) {
            screen->showSimpleHUD(error.titleForError());
        }
    });
    request->sendQuery(base::Dictionary{{"session_key", KCMainUser::sharedInstance()->sessionKey()},
                                        {"pid", base::Value(pid)},
                                        {"uid", base::Value(uid)}},
                       "photos/get");
}

// --- Codes by kind

void KNNIntroduceFeedsViewController::ownerAction(const KNNFeedItemPtr& item) {
    const int32_t type = item->type();
    // The id starts at 0 and is filled from one of three places, depending on the kind: the
    // attachment, the item's share parts, or the followed page.
    KCUser owner(0);
    if (introduceFeedsTypeIn(type, {103, 111, 2004, 104, 2009, 8020, 8022, 8025, 8027, 8029})) {
        const auto shared = introduceFeedsShared(*item);
        // In these kinds the owner's id comes from the attachment while the name comes from the
        // item's share parts, so the two are looked up and may be missing independently.
        owner.setUserId(shared.attachment ? shared.attachment->sourceOwnerID() : 0);
        if (const auto* parts = dynamic_cast<const KNNNewsFeedShareParts*>(item.get())) {
            owner.setUserName(parts->sourceUserName());
        }
    } else if (introduceFeedsTypeIn(type, {102, 2003, 110, 2006, 504, 2109})) {
        // These kinds are read without an attachment: the share parts give both the id and the
        // name.
        if (const auto* parts = dynamic_cast<const KNNNewsFeedShareParts*>(item.get())) {
            owner.setUserId(parts->sourceOwnerID());
            owner.setUserName(parts->sourceUserName());
        }
    } else if (type == 2002) {
        if (const auto* page = dynamic_cast<const KNNPubPageAttentionFeedItem*>(item.get())) {
            owner.setUserId(page->sourceID());
            owner.setUserName(page->pubPageName());
            owner.setHeadurl(std::optional<std::string>(page->photoUrl()));
        }
    }
    const int64_t ownerId = owner.userId().value_or(0);
    // Tested on the id found above, not on the item's own user: something shared from a page leads
    // to the page even when a person shared it.
    if (KCUser::isPageUser(ownerId)) {
        turnToPageHomeViewControllerWithPageId(std::to_string(ownerId));
    } else {
        turnToUserHomeViewControllerWithUserInfo(owner);
    }
}

void KNNIntroduceFeedsViewController::placeAction(const KNNFeedItemPtr& item) {
    const int32_t type = item->type();
    // Number and class must match as a pair. Type 8024 fits when the object is a check-in item;
    // the same number on a photo item does not, and the tap is ignored.
    const bool fits =
        (introduceFeedsTypeIn(type, {503, 1101, 1104, 1105, 2108}) &&
         dynamic_cast<const KNNSimpleFeedItem*>(item.get())) ||
        (introduceFeedsTypeIn(type, {701, 709, 710, 2013}) && dynamic_cast<const KNNPhotoFeedItem*>(item.get())) ||
        (introduceFeedsTypeIn(type, {8024, 8026, 8028}) && dynamic_cast<const KNNCheckInFeedItem*>(item.get()));
    const auto* footer = fits ? dynamic_cast<const KNNNewsFeedFooterParts*>(item.get()) : nullptr;
    const auto& host = TesselSettings::shareInstance().defaultHost();
    // The footer is tested first because the place is read through it. Without a default host
    // there is nothing to build the address from.
    if (!footer || !footer->place() || !host || host->empty()) {
        return;
    }
    const auto& place = *footer->place();
    // A place with a pid has a page of its own under that pid. Without one, the address is built
    // from the member and the place id: member 7 and place 42 give
    // "/place/poi/7/42?no_feed=1&no_whisper=" after the host.
    if (!place.pid().empty()) {
        turnToPoiBaseViewControllerWithUrl("http://" + *host + "/place/poi/" + place.pid());
        return;
    }
    // The member's own place page; the page is given no whisper value.
    turnToPoiBaseViewControllerWithUrl("http://" + *host + "/place/poi/" + std::to_string(item->userId()) + "/" +
                                       std::to_string(place.placeId()) + "?no_feed=1&no_whisper=");
}

void KNNIntroduceFeedsViewController::photoAction(const KNNFeedItemPtr& item, bool second) {
    const int32_t type = item->type();
    const bool albumKind = introduceFeedsTypeIn(type, {701, 709, 710, 2013, 8024, 8026, 8028});
    // Null both for a type outside the list and for a listed type whose object has no album side;
    // either way the album branches below are skipped.
    const auto* album = albumKind ? introduceFeedsAlbum(*item) : nullptr;
    if (second) {
        // The size is tested before index 1 is read. Author and photo id must both be non-zero;
        // the share values stay empty because the photo is the author's own.
        if (album && album->photos().size() >= 2 && item->userId() && album->photos()[1]->mediaID()) {
            turnToPhotoViewController(item->userId(), album->photos()[1]->mediaID(), std::nullopt, std::nullopt);
        }
        // Returns whether or not a photo was found, so a tap on a second photo never opens the
        // first one instead.
        return;
    }
    int64_t owner = 0;
    int64_t photo = 0;
    std::optional<int64_t> shareId;
    std::optional<int64_t> shareUid;
    if (type == 501 || type == 2015) {
        if (const auto* update = dynamic_cast<const KNNUpdateFeedItem*>(item.get())) {
            owner = item->userId();
            // The id is kept as text in this kind. Empty or non-numeric text becomes 0, which the
            // test at the end turns into no action.
            photo = std::strtoll(update->photoId().c_str(), nullptr, 10);
        }
    } else if (album) {
        owner = item->userId();
        photo = album->photos().empty() ? 0 : album->photos().front()->mediaID();
    } else if (introduceFeedsTypeIn(type, {103, 111, 2004, 8022, 8025, 8027, 8029})) {
        // The photo belongs to its first owner, while the share values name the share. If user 7
        // shares photo 42 of user 9 as share 5, owner is 9, photo is 42, shareId is 5 and shareUid
        // is 7.
        if (const auto shared = introduceFeedsShared(*item); shared.attachment) {
            owner = shared.attachment->sourceOwnerID();
            photo = shared.attachment->mediaID();
            shareId = shared.attachment->sourceID();
            shareUid = item->userId();
        }
    }
    // The one gate for the branches above: a 0 left in either id means nothing was found, and no
    // viewer opens.
    if (owner && photo) {
        turnToPhotoViewController(owner, photo, shareId, shareUid);
    }
}

void KNNIntroduceFeedsViewController::albumAction(const KNNFeedItemPtr& item) {
    const int32_t type = item->type();
    int64_t owner = 0;
    int64_t albumId = 0;
    std::optional<int64_t> shareId;
    std::optional<int64_t> shareUid;
    if (introduceFeedsTypeIn(type, {701, 709, 710, 2013, 8024, 8026, 8028})) {
        if (const auto* album = introduceFeedsAlbum(*item)) {
            owner = item->userId();
            // Text that is empty or not a number gives 0, and the final test then opens nothing.
            albumId = static_cast<int64_t>(std::strtoull(album->albumId().c_str(), nullptr, 10));
        }
    } else if (introduceFeedsTypeIn(type, {104, 2009, 8020})) {
        if (const auto shared = introduceFeedsShared(*item); shared.attachment) {
            // A shared album's attachment is the album itself.
            owner = shared.attachment->sourceOwnerID();
            albumId = shared.attachment->mediaID();
            shareId = shared.attachment->sourceID();
            shareUid = item->userId();
        }
    } else if (introduceFeedsTypeIn(type, {103, 111, 2004, 8022, 8025, 8027, 8029})) {
        // A shared photo may come with its album id or without it. With one, the album opens
        // directly; without one, it has to be found through the photo.
        const auto shared = introduceFeedsShared(*item);
        if (!shared.attachment) {
            return;
        }
        owner = shared.attachment->sourceOwnerID();
        const int64_t photo = shared.attachment->mediaID();
        shareId = shared.attachment->sourceID();
        shareUid = item->userId();
        // Brings negative ids to 0 as well, so the test below has one value for "unknown".
        albumId = shared.albumId > 0 ? shared.albumId : 0;
        // The lookup needs all four values. With no album id, owner 9, photo 42, share 5 and
        // sharer 7 it is called with (9, 42, 5, 7); a 0 in one of them falls to the last test,
        // where the album id of 0 opens nothing.
        if (!albumId && owner && photo && *shareId && *shareUid) {
            turnToAlbumViewControllerWithPid(owner, photo, *shareId, *shareUid);
            return;
        }
    }
    if (owner && albumId) {
        turnToAlbumViewControllerWithAid(owner, albumId, shareId, shareUid);
    }
}

void KNNIntroduceFeedsViewController::videoAction(const KNNFeedItemPtr& item) {
    if (item->type() != 110 && item->type() != 2006) {
        return;
    }
    const auto* video = dynamic_cast<const KNNSharedVideoFeedItem*>(item.get());
    // Returning before playback is stopped keeps a voice message running when there is no video to
    // show.
    if (!video || video->videoLinkUrl().empty()) {
        return;
    }
    KNNFeedLeavingBase::stopVoicePlayback();
    // The title is optional, so the page is given an empty one when the item has none.
    KNNFeedLeavingBase::openModalWebPage(video->videoLinkUrl(), video->title() ? video->title()->richText() : "");
}

// Finds the blog's id in a place that depends on the kind: a blog item holds it as its own source
// id, while types 102 and 2003 have it as the feed's source id. Other types end without stopping
// playback.
void KNNIntroduceFeedsViewController::blogAction(const KNNFeedItemPtr& item) {
    const int32_t type = item->type();
    int64_t blogId = 0;
    if (type == 601 || type == 2012) {
        const auto* blog = dynamic_cast<const KNNBlogFeedItem*>(item.get());
        if (!blog) {
            return;
        }
        blogId = blog->sourceID();
    } else if (type == 102 || type == 2003) {
        blogId = item->feedSourceId();
    } else {
        return;
    }
    KNNFeedLeavingBase::stopVoicePlayback();
    // The user handed over is the item's own, also for types 102 and 2003, where ownerAction finds
    // the source owner separately in the share parts.
    TesselRoutes::kBlog.pushOver(*this, {blogId, item->userId(), item->userName(), int64_t{type}, false});
}
