/*
 * Builds a feed item for one object fetched on its own: a share, status, blog, photo, photo set,
 * check-in, evaluation or place somebody wants to go to. Shares, statuses and blogs are first read
 * by an existing feed or timeline parser, and the result is copied, together with some raw reply
 * fields, into a fresh item with its own type number; the other builders read the reply directly.
 * A share whose type code is not handled here is passed on to the status builder. A null result
 * means the reply lacks the part the item is built from. The builders keep no state between calls
 * and read only the signed-in member from outside the reply.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedObjectItems.h"

#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedLinkFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedStatusFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedVideoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHomeFeedItems.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNPhotoItem.h"

#include "KCCommon/KCMainUser.h"

namespace {

using B = KNNNewsFeedItemBase;
// One cell type serves the text widths, the parsers called below and the share items, so text laid
// out by a parser and text laid out here are meant for the same cell. Changing it in one of these
// places alone would make them disagree.
constexpr int32_t kCell = 3;
// Font key of the rich texts made here; place names use the place's own key instead.
constexpr std::string_view kTextKey = "_newsFeedSelfStatus";

double objectWidth() {
    return B::contentWidthForCellType(kCell);
}

std::shared_ptr<KNNTimeData> timeOf(int64_t milliseconds) {
    auto time = std::make_shared<KNNTimeData>();
    time->setTime(milliseconds);
    return time;
}

// The like state of a dictionary that has "like"; left alone without one.
void likeDataOf(const base::Value& data, KNNNewsFeedItemBase& item) {
    // The gid is read from inside "like", together with the flag and the count, so a gid lying
    // beside "like" in the outer dictionary is not picked up.
    const base::Value& like = data["like"];
    if (!like.isDictionary()) {
        return;
    }
    item.setGid(B::stringForKey("gid", like));
    item.setIs_like(B::intForKey("is_like", like));
    item.setLike_count(B::longLongForKey("like_count", like));
}

// Fills in the head picture from the signed-in member when the item is that member's own; for
// another author the item is left as it was. The user id must be set on the item before this call.
// The test against 0 matters because a missing member id also becomes 0: without it, an item with
// no author would match while nobody is signed in.
void ownHead(KNNNewsFeedItemBase& item) {
    const auto user = KCMainUser::sharedInstance();
    if (item.userId() != 0 && item.userId() == user->userId().value_or(0)) {
        item.setHeadUrl(user->headurl().value_or(""));
    }
}

// The name decides whether there is a place at all: an empty one gives null even when coordinates
// are present, and callers hand that null straight to setPlace. The coordinates are passed on as
// the integers of the reply, without scaling.
std::shared_ptr<KNNNewsFeedPlace> placeNamed(int64_t id, std::string pid, int64_t longitude, int64_t latitude,
                                             const std::string& name) {
    if (name.empty()) {
        return nullptr;
    }
    auto place = std::make_shared<KNNNewsFeedPlace>();
    place->setPlaceId(id);
    place->setPid(std::move(pid));
    place->setLongitude(longitude);
    place->setLatitude(latitude);
    place->setName(B::titleText(name, objectWidth(), 2,
                                {std::string(KNNNewsFeedPlace::kFontKey), 16, false, KNNNewsFeedPlace::kLineSpace}));
    return place;
}

// The parts every share item takes from the reply read as a collection item.
void shareCommon(const base::Value& reply, const KNNCollectionFeedItem& share, KNNNewsFeedItemBase& item) {
    // The author's id and name come from the raw reply, the rest from the parsed share. Call this
    // before setting fields of a particular kind, since album shares replace the feed ids written
    // here.
    item.setHeadUrl(share.headUrl());
    item.setUserId(B::longLongForKey("user_id", reply));
    item.setUserName(B::stringForKey("user_name", reply));
    item.setTime(share.time());
    item.setGid(share.gid());
    item.setIs_like(share.is_like());
    item.setLike_count(share.like_count());
    item.setFeedId(share.feedId());
    item.setFeedSourceId(share.feedSourceId());
    item.setNewsFeedCellType(kCell);
}

// The parsed share has one picture address, so it serves as both the main and the large one. The
// shared object's id becomes the media id; the id of the share itself is added as source id only
// when withSource is set, which is the case for single photos and not for albums.
std::shared_ptr<KNNNewsSharePhotoAttacheMent> sharedPhoto(const base::Value& reply, const KNNCollectionFeedItem& share,
                                                          bool withSource) {
    auto photo = std::make_shared<KNNNewsSharePhotoAttacheMent>();
    photo->setMainUrl(share.photoUrl());
    photo->setLargeUrl(share.photoUrl());
    photo->setMediaID(B::longLongForKey("source_id", reply));
    photo->setSourceOwnerID(B::longLongForKey("source_owner_id", reply));
    if (withSource) {
        photo->setSourceID(B::longLongForKey("id", reply));
    }
    return photo;
}

KNNNewsFeedItemPtr sharedPhotoItem(const base::Value& reply, const KNNCollectionFeedItem& share, int32_t source) {
    // Four codes reach this function. Albums: 8 gives item type 104 and 136 gives 2009. Single
    // photos: 2 gives 103 and 22 gives 2004.
    const bool album = source == 8 || source == 136;
    auto item =
        std::make_shared<KNNSharedPhotoFeedItem>(album ? (source == 136 ? 2009 : 104) : (source == 22 ? 2004 : 103));
    shareCommon(reply, share, *item);
    item->setPhotoDescription(share.newsFeedDescription());
    item->setForwardComments(share.forwardComment());
    item->setPhotoUrl(share.photoUrl());
    item->setSourceUserName(share.sourceOwnerName());
    item->setAttachMent(sharedPhoto(reply, share, !album));
    if (album) {
        // An album share takes the reply's own id for both feed ids, overwriting what shareCommon
        // copied from the parsed share.
        item->setFeedId(B::longLongForKey("id", reply));
        item->setFeedSourceId(B::longLongForKey("id", reply));
        item->setAlbumName(B::stringForKey("title", reply));
        item->setAttachMents(KNNNewsFeedObjectItems::getAttachments(reply));
    } else {
        const base::Value& voice = reply["voice"];
        // An empty voice dictionary counts as no voice.
        if (voice.isDictionary() && voice.size() > 0) {
            item->setVoice(std::make_shared<KNNNewsFeedVoice>(voice));
        }
    }
    // Runs after the album branch on purpose: when album info was parsed, its name replaces the
    // reply's title, even if that name is missing and becomes empty. The album id is set for
    // single photos only.
    if (const auto& albumInfo = share.albumInfo()) {
        item->setAlbumName(albumInfo->albumName().value_or(""));
        if (!album) {
            item->setAlbumId(albumInfo->albumID());
        }
    }
    return item;
}

} // namespace

// Gives nullopt, not an empty list, when "photo_list" is missing, is no array or has no entries.
std::optional<KNNNewsFeedItemBase::Attachments> KNNNewsFeedObjectItems::getAttachments(const base::Value& reply) {
    const base::Value& list = reply["photo_list"];
    if (!list.isArray() || list.size() == 0) {
        return std::nullopt;
    }
    KNNNewsFeedItemBase::Attachments photos;
    for (const base::Value& entry : list.asArray()) {
        auto photo = std::make_shared<KNNNewsSharePhotoAttacheMent>();
        photo->setBig_height(B::intForKey("img_large_height", entry));
        photo->setBig_width(B::intForKey("img_large_width", entry));
        photo->setMainUrl(B::textForKey("img_main", entry));
        photo->setUrl(B::textForKey("img_origin", entry));
        photo->setMediaID(B::longLongForKey("id", entry));
        // Owner and source are read from the reply, not from the entry, so all photos of one share
        // carry the same two ids and differ in their media id.
        photo->setSourceOwnerID(B::longLongForKey("source_owner_id", reply));
        photo->setSourceID(B::longLongForKey("source_id", reply));
        photos.push_back(std::move(photo));
    }
    return photos;
}

// Most kinds of share have two type codes, which lead to the same item class but to different item
// types, so the rest of the program can still tell them apart.
KNNNewsFeedItemPtr KNNNewsFeedObjectItems::shareItem(const base::Value& reply) {
    const int32_t source = B::intForKey("type", reply);
    // Keep this list in step with the switch below. A code added only to the switch never gets
    // there, because it goes to statusItem first; a code added only here falls into the default
    // branch and is built as a shared photo.
    const bool known = source == 1 || source == 20 || source == 2 || source == 22 || source == 6 || source == 21 ||
                       source == 8 || source == 136 || source == 10 || source == 23;
    if (!known) {
        return statusItem(reply);
    }
    const auto share = KNNCollectionFeedItem::getNewsFeedWithData(reply, kCell);
    if (!share) {
        return nullptr; // no share in the reply: an error, not an empty row
    }
    switch (source) {
    case 1:
    case 20: {
        // Code 20 gives item type 2003, code 1 gives 102.
        auto item = std::make_shared<KNNSharedBlogFeedItem>(source == 20 ? 2003 : 102);
        shareCommon(reply, *share, *item);
        item->setContent(share->newsFeedDescription());
        item->setTitle(share->title());
        item->setForwardComments(share->forwardComment());
        item->setSourceUserName(share->sourceOwnerName());
        item->setSourceOwnerID(share->sourceOwnerID());
        return item;
    }
    case 6:
    case 21: {
        // Code 21 gives item type 2005, code 6 gives 107. The sharer's words go into the share
        // comments here, while the other kinds keep them as forward comments.
        auto item = std::make_shared<KNNSharedLinkFeedItem>(source == 21 ? 2005 : 107);
        shareCommon(reply, *share, *item);
        item->setLinkDescription(share->newsFeedDescription());
        item->setLinkUrl(share->url());
        item->setPhotoUrl(share->photoUrl());
        item->setTitle(share->title());
        item->setShareComments(share->forwardComment());
        return item;
    }
    case 10:
    case 23: {
        // Code 23 gives item type 2006, code 10 gives 110. The parsed url is the video's link, and
        // the photo url its picture.
        auto item = std::make_shared<KNNSharedVideoFeedItem>(source == 23 ? 2006 : 110);
        shareCommon(reply, *share, *item);
        item->setForwardComments(share->forwardComment());
        item->setVideoLinkUrl(share->url());
        item->setPhotoUrl(share->photoUrl());
        item->setSourceOwnerID(share->sourceOwnerID());
        item->setSourceUserName(share->sourceOwnerName());
        item->setTitle(share->title());
        return item;
    }
    // What is left of the known codes is 2, 22, 8 and 136, the photos and albums.
    default:
        return sharedPhotoItem(reply, *share, source);
    }
}

namespace {
// Status replies name their author "user_id", or "uid" in the short form.
int64_t statusAuthor(const base::Value& reply) {
    // The choice depends on the key being present, not on its value: a reply with "user_id" 0
    // gives 0 even if "uid" holds a number.
    return B::longLongForKey(reply.contains("user_id") ? "user_id" : "uid", reply);
}
} // namespace

// Yields one of two item classes: a shared status when the reply has an "origin" dictionary, else
// a simple item. Also serves shareItem for codes it does not handle.
KNNNewsFeedItemPtr KNNNewsFeedObjectItems::statusItem(const base::Value& reply) {
    const auto timeline = KNNUserHomeStatusFeedItemClass::getNewsFeedWithData(reply, kCell);
    if (!timeline) {
        return nullptr;
    }
    const base::Value& origin = reply["origin"];
    if (origin.isDictionary()) {
        auto item = std::make_shared<KNNSharedStatusFeedItem>(504);
        item->setSourceOwnerID(B::longLongForKey("user_id", origin));
        item->setSourceID(B::longLongForKey("id", origin));
        // In a forwarded status the author's own words become the forward comments, and the
        // content holds the text of the original.
        item->setForwardComments(timeline->content());
        // The ids of the original come from the raw reply, but its text and author name from the
        // parsed origin. Without the latter the item is still returned, with those two left unset.
        if (const auto& info = timeline->originInfo()) {
            item->setContent(info->content());
            item->setSourceUserName(info->userName());
        }
        item->setHeadUrl(B::textForKey("head_url", reply));
        item->setUserName(B::stringForKey("user_name", reply));
        item->setUserId(statusAuthor(reply));
        item->setFeedSourceId(timeline->feedSourceId());
        item->setTime(timeline->time());
        item->setGid(timeline->gid());
        item->setIs_like(timeline->is_like());
        item->setLike_count(timeline->like_count());
        return item;
    }
    // A voice decides both the type, 580 instead of 503, and the action text set at the end; the
    // two conditions must stay the same.
    auto item = std::make_shared<KNNSimpleFeedItem>(timeline->voice() ? 580 : 503);
    item->setHeadUrl(B::textForKey("head_url", reply));
    item->setUserName(B::stringForKey("user_name", reply));
    item->setUserId(statusAuthor(reply));
    item->setFeedId(timeline->feedId());
    item->setContent(timeline->content());
    item->setFeedSourceId(timeline->feedSourceId());
    item->setTime(timeline->time());
    item->setPlace(timeline->place());
    item->setVoice(timeline->voice());
    item->setGid(timeline->gid());
    item->setIs_like(timeline->is_like());
    item->setLike_count(timeline->like_count());
    if (timeline->voice()) {
        item->setAction("说了一段话");
    }
    return item;
}

// The text, time and like state come from the timeline parser, while the author is read from the
// raw reply.
KNNNewsFeedItemPtr KNNNewsFeedObjectItems::blogItem(const base::Value& reply) {
    const auto timeline = KNNUserHomeBlogFeedItemClass::getNewsFeedWithData(reply, kCell);
    if (!timeline) {
        return nullptr;
    }
    auto item = std::make_shared<KNNBlogFeedItem>(601);
    item->setUserId(B::longLongForKey("user_id", reply));
    item->setUserName(B::stringForKey("user_name", reply));
    item->setSourceID(timeline->feedSourceId());
    item->setFeedSourceId(timeline->feedSourceId());
    item->setFeedId(timeline->feedId());
    item->setTitle(timeline->title());
    item->setContent(timeline->content());
    item->setHeadUrl(timeline->headUrl());
    item->setTime(timeline->time());
    item->setGid(timeline->gid());
    item->setIs_like(timeline->is_like());
    item->setLike_count(timeline->like_count());
    item->setCommentsCount(timeline->commentCount());
    return item;
}

KNNNewsFeedItemPtr KNNNewsFeedObjectItems::photoItem(const base::Value& reply) {
    // An id of 0 is treated as no photo, so the caller gets null rather than an item that points
    // nowhere.
    if (B::longLongForKey("id", reply) == 0) {
        return nullptr;
    }
    auto item = std::make_shared<KNNPhotoFeedItem>(701);
    item->setFeedId(B::longLongForKey("id", reply));
    item->setFeedSourceId(B::longLongForKey("id", reply));
    item->setUserId(B::longLongForKey("user_id", reply));
    item->setUserName(B::stringForKey("user_name", reply));
    item->setAlbumId(B::stringForKey("album_id", reply));
    item->setAlbumName(B::stringForKey("album_name", reply));
    likeDataOf(reply, *item);
    item->setTime(timeOf(B::longLongForKey("time", reply)));
    item->setPhotoDescription(
        B::richText(B::stringForKey("caption", reply), objectWidth(), {std::string(kTextKey), 16, false, 5.0}));
    auto photo = std::make_shared<KNNNewsSharePhotoAttacheMent>();
    photo->setMainUrl(B::textForKey("img_main", reply));
    photo->setLargeUrl(B::textForKey("img_large", reply));
    photo->setBig_width(B::intForKey("img_large_width", reply));
    photo->setBig_height(B::intForKey("img_large_height", reply));
    photo->setSourceOwnerID(B::longLongForKey("user_id", reply));
    photo->setMediaID(B::longLongForKey("id", reply));
    // The single photo is stored as a list of one, the same form photoSetItem uses for several.
    item->setPhotos({photo});
    // Needs the user id set above. No head picture is read from this reply, so a photo by somebody
    // else gets none here.
    ownHead(*item);
    const base::Value& voice = reply["voice"];
    if (voice.isDictionary() && voice.size() > 0) {
        item->setVoice(std::make_shared<KNNNewsFeedVoice>(voice));
        // A photo with a voice changes from type 701, given at construction, to 710.
        item->setType(710);
    }
    return item;
}

KNNNewsFeedItemPtr KNNNewsFeedObjectItems::photoSetItem(const base::Value& reply) {
    const base::Value& list = reply["photo_list"];
    const base::Value& album = reply["child_album"];
    // Either part is enough. Photos without "child_album" give an item with pictures and an
    // author, but with no time, description, album name or like state set here.
    if ((!list.isArray() || list.size() == 0) && !album.isDictionary()) {
        return nullptr;
    }
    auto item = std::make_shared<KNNPhotoFeedItem>(65529);
    KNNNewsFeedItemBase::Attachments photos;
    for (const base::Value& entry : list.asArray()) {
        const KNPhotoItem photo(entry);
        auto attachment = std::make_shared<KNNNewsSharePhotoAttacheMent>();
        attachment->setMainUrl(photo.imgMain().value_or(""));
        attachment->setBig_height(static_cast<int32_t>(photo.imgLargeHeight()));
        attachment->setBig_width(static_cast<int32_t>(photo.imgLargeWidth()));
        attachment->setLargeUrl(photo.imgLarge().value_or(""));
        attachment->setMediaID(photo.pid());
        // True only for the first photo, since the push comes at the end of the loop body: with
        // three photos, the author, head picture and album id come from photo one, and photos two
        // and three add just their attachments. Moving the push above this test would leave the
        // item without an author.
        if (photos.empty()) {
            item->setUserId(photo.userId());
            item->setUserName(photo.userName());
            item->setHeadUrl(photo.head_url());
            item->setAlbumId(std::to_string(photo.albumId()));
        }
        photos.push_back(std::move(attachment));
    }
    item->setPhotos(std::move(photos));
    // The item is identified by the album, not by a photo: feed source id, title, time and like
    // state are those of "child_album".
    if (album.isDictionary()) {
        item->setFeedSourceId(B::longLongForKey("id", album));
        item->setPhotoDescription(
            B::richText(B::stringForKey("description", album), objectWidth(), {std::string(kTextKey), 16, false, 2.0}));
        item->setAlbumName(B::stringForKey("title", album));
        item->setTime(timeOf(B::longLongForKey("upload_time", album)));
        likeDataOf(album, *item);
    }
    return item;
}

// The fields, like state included, are read from the nested "pci" dictionary; nothing beside it in
// the reply is used.
KNNNewsFeedItemPtr KNNNewsFeedObjectItems::checkInItem(const base::Value& reply) {
    const base::Value& pci = reply["pci"];
    if (!pci.isDictionary()) {
        return nullptr;
    }
    auto item = std::make_shared<KNNSimpleFeedItem>(1101);
    item->setContent(
        B::richText(B::stringForKey("status", pci), objectWidth(), {std::string(kTextKey), 16, false, 5.0}));
    item->setHeadUrl(B::textForKey("head_url", pci));
    item->setFeedSourceId(B::longLongForKey("id", pci));
    item->setUserName(B::stringForKey("user_name", pci));
    item->setUserId(B::longLongForKey("user_id", pci));
    item->setTime(timeOf(B::longLongForKey("time", pci)));
    // The place gets the check-in's own id as its place id; the place itself is identified by
    // "pid". A check-in without "poi_name" ends up with a null place.
    item->setPlace(placeNamed(B::longLongForKey("id", pci), B::stringForKey("pid", pci), B::longLongForKey("lon", pci),
                              B::longLongForKey("lat", pci), B::stringForKey("poi_name", pci)));
    likeDataOf(pci, *item);
    return item;
}

// Takes two dictionaries because the author's name is read from info, while the text, ids, time
// and place come from "evaluation" in the reply.
KNNNewsFeedItemPtr KNNNewsFeedObjectItems::evaluationItem(const base::Value& reply, const base::Value& info) {
    const base::Value& evaluation = reply["evaluation"];
    if (!evaluation.isDictionary()) {
        return nullptr;
    }
    auto item = std::make_shared<KNNSimpleFeedItem>(1104);
    item->setContent(
        B::richText(B::stringForKey("content", evaluation), objectWidth(), {std::string(kTextKey), 16, false, 5.0}));
    item->setFeedSourceId(B::longLongForKey("id", evaluation));
    item->setUserName(B::stringForKey("owner_name", info));
    item->setUserId(B::longLongForKey("user_id", evaluation));
    // Has to follow setUserId. An evaluation by another member gets no head picture here.
    ownHead(*item);
    item->setTime(timeOf(B::longLongForKey("time", evaluation)));
    const base::Value& place = evaluation["place"];
    if (place.isDictionary()) {
        // The keys differ from those of a check-in: "longitude", "latitude" and "pname" inside a
        // nested dictionary, against "lon", "lat" and "poi_name". The place id is again the id of
        // the enclosing object, here the evaluation.
        item->setPlace(placeNamed(B::longLongForKey("id", evaluation), B::stringForKey("pid", place),
                                  B::longLongForKey("longitude", place), B::longLongForKey("latitude", place),
                                  B::stringForKey("pname", place)));
    }
    likeDataOf(evaluation, *item);
    return item;
}

// The reply is itself the object, with no wrapper around it, and names its fields in another style
// ("userId", "addTime", "headUrl"), so the key strings of the other builders cannot be reused. An
// id of 0 means there is nothing to show and gives null.
KNNNewsFeedItemPtr KNNNewsFeedObjectItems::wantToGoItem(const base::Value& reply) {
    if (!reply.isDictionary() || B::longLongForKey("id", reply) == 0) {
        return nullptr;
    }
    auto item = std::make_shared<KNNSimpleFeedItem>(1105);
    item->setContent(
        B::richText(B::stringForKey("content", reply), objectWidth(), {std::string(kTextKey), 16, false, 5.0}));
    item->setFeedSourceId(B::longLongForKey("id", reply));
    item->setUserId(B::longLongForKey("userId", reply));
    item->setUserName(B::stringForKey("userName", reply));
    item->setHeadUrl(B::textForKey("headUrl", reply));
    item->setTime(timeOf(B::longLongForKey("addTime", reply)));
    item->setPlace(placeNamed(B::longLongForKey("id", reply), B::stringForKey("pid", reply),
                              B::longLongForKey("lon", reply), B::longLongForKey("lat", reply),
                              B::stringForKey("name", reply)));
    likeDataOf(reply, *item);
    return item;
}
