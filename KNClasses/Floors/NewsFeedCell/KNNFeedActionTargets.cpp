/*
 * Turns a feed item into the ids or the address that a tap opens, without opening anything itself.
 * Each function first matches the item's type number against the kinds the given screen supports,
 * then casts the item to the class that holds the data, since the number alone does not prove the
 * class. The helpers above them read album parts, shares and favourites in one form for several
 * item classes. Nothing is stored between calls, and an unsupported kind gives an empty result.
 */
#include "KNClasses/Floors/NewsFeedCell/KNNFeedActionTargets.h"

#include "KNClasses/Floors/NewsFeedModel/KNNActivityFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAlbumClass.h"
#include "KNClasses/Floors/NewsFeedModel/KNNBlogFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNCollectionFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNGameDefineFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedFooterParts.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPlace.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedTerminal.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPlayingApplicationFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNShareCheckInFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNUpdateFeedItem.h"

#include "KLBaseLibs/Tessel/TesselSettings.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace {

using Screen = KNNFeedActionTargets::Screen;

bool feedTargetsTypeIn(int32_t type, std::initializer_list<int32_t> types) {
    return std::find(types.begin(), types.end(), type) != types.end();
}

// The models write an unknown id as 0, while the targets leave it empty; ids pass through here so
// that a 0 is never taken for a real one.
std::optional<int64_t> feedTargetsNonZero(int64_t id) {
    return id ? std::optional<int64_t>(id) : std::nullopt;
}

// Photo feeds and check-ins both carry album parts but are separate classes, so each is tried in
// turn. Null for other items.
const KNNNewsFeedAlbumParts* feedTargetsAlbumParts(const KNNNewsFeedItemBase& item) {
    if (const auto* photo = dynamic_cast<const KNNPhotoFeedItem*>(&item)) {
        return photo;
    }
    return dynamic_cast<const KNNCheckInFeedItem*>(&item);
}

// The shared photo or check-in's attachment, sharer click URL and album.
struct KNNFeedTargetsShare {
    std::shared_ptr<KNNNewsSharePhotoAttacheMent> attachment;
    std::string clickUrl;
    int64_t albumId = 0;
};

// For an item of another class the attachment is null, the click URL empty and the album 0, so
// callers test the attachment before they read ids from it.
KNNFeedTargetsShare feedTargetsShare(const KNNNewsFeedItemBase& item) {
    if (const auto* photo = dynamic_cast<const KNNSharedPhotoFeedItem*>(&item)) {
        return {photo->attachMent(), photo->ssClickurl(), photo->albumId()};
    }
    if (const auto* checkIn = dynamic_cast<const KNNShareCheckInFeedItem*>(&item)) {
        return {checkIn->attachMent(), checkIn->ssClickurl(), checkIn->albumId()};
    }
    return {};
}

// With `album` set, the attachment's mediaID names an album and not a photo, so the photo id stays
// empty. album() relies on this: a photo id in the ref makes it take the album id from elsewhere.
KNNFeedPhotoRef feedTargetsSharedRef(const KNNNewsSharePhotoAttacheMent& attachment, int64_t sharer, bool album) {
    return {feedTargetsNonZero(attachment.sourceOwnerID()),
            album ? std::nullopt : feedTargetsNonZero(attachment.mediaID()), feedTargetsNonZero(attachment.sourceID()),
            feedTargetsNonZero(sharer)};
}

// A favourite of one of the kinds; nothing for other items.
const KNNCollectionFeedItem* feedTargetsCollection(const KNNNewsFeedItemBase& item,
                                                   std::initializer_list<int32_t> kinds) {
    // The type is checked before the cast, and the collection's own kind after it, because all
    // favourites share one feed type.
    const auto* collection = item.type() == 65531 ? dynamic_cast<const KNNCollectionFeedItem*>(&item) : nullptr;
    return collection && feedTargetsTypeIn(collection->collectionType(), kinds) ? collection : nullptr;
}

} // namespace

// The type picks one of four sources: a status photo, the feed's own album, a share, or a
// favourite on the comment list. Only an unsupported kind, or a missing second photo, gives
// nothing; otherwise the target is returned even when some ids in its ref are empty.
std::optional<KNNFeedActionTargets::Photo> KNNFeedActionTargets::photo(const KNNNewsFeedItemBase& item, bool second,
                                                                       Screen screen) {
    const int32_t type = item.type();
    const bool list = screen == Screen::CommentList;
    Photo target;
    if (second) {
        const auto* album = feedTargetsAlbumParts(item);
        // Checks the size before photos()[1] is read below. The list of kinds is narrower than the
        // one for the tapped photo: 2038 is not in it.
        if (!album || !feedTargetsTypeIn(type, {701, 710, 709, 2013, 8024, 8026, 8028}) || album->photos().size() < 2) {
            return std::nullopt;
        }
        target.ref = {feedTargetsNonZero(item.userId()), feedTargetsNonZero(album->photos()[1]->mediaID()),
                      std::nullopt, std::nullopt};
    } else if (type == 501 || type == 2015) {
        if (const auto* update = dynamic_cast<const KNNUpdateFeedItem*>(&item)) {
            target.ref.uid = feedTargetsNonZero(item.userId());
            // The photo id is text here; strtoll gives 0 for text without a leading number, which
            // then becomes an empty id.
            target.ref.pid = feedTargetsNonZero(std::strtoll(update->photoId().c_str(), nullptr, 10));
        }
    } else if (feedTargetsTypeIn(type, {701, 710, 709, 2013, 2038, 8024, 8026, 8028}) || (list && type == 65529)) {
        if (const auto* album = feedTargetsAlbumParts(item)) {
            target.ref.uid = feedTargetsNonZero(item.userId());
            const int32_t index = item.clickedPhotoIndex();
            // The index comes from the last tap and may not fit the album. With three photos,
            // index 2 gives the third, while -1 or 3 leaves the photo id empty and keeps the
            // owner.
            if (index >= 0 && static_cast<size_t>(index) < album->photos().size()) {
                target.ref.pid = feedTargetsNonZero(album->photos()[static_cast<size_t>(index)]->mediaID());
            }
            target.clickUrl = list ? std::string() : album->ppClickUrl();
        }
    } else if (list ? feedTargetsTypeIn(type, {103, 111, 2004, 8022, 8025, 8027, 8029})
                    : feedTargetsTypeIn(type, {103, 111, 2004, 8020, 2035, 2036, 8022, 8025, 8027, 8029})) {
        const auto share = feedTargetsShare(item);
        if (share.attachment) {
            target.ref = feedTargetsSharedRef(*share.attachment, item.userId(), false);
        }
        target.clickUrl = list ? std::string() : share.clickUrl;
    } else if (const auto* collection = list ? feedTargetsCollection(item, {2, 22}) : nullptr) {
        // For a favourite the source is the photo itself and shareID the share it came from; the
        // member whose feed item this is counts as the sharer.
        target.ref = {feedTargetsNonZero(collection->sourceOwnerID()), feedTargetsNonZero(collection->sourceID()),
                      feedTargetsNonZero(collection->shareID()), feedTargetsNonZero(item.userId())};
    } else {
        return std::nullopt;
    }
    target.withLikeInfo = !second;
    return target;
}

// Collects an owner, an album id and a click URL by kind, then settles at the end whether they are
// enough to open something. Shares and favourites of a single photo may know the photo but not its
// album, which is where byPhoto comes in.
std::optional<KNNFeedActionTargets::Album> KNNFeedActionTargets::album(const KNNNewsFeedItemBase& item, Screen screen) {
    const int32_t type = item.type();
    const bool list = screen == Screen::CommentList;
    Album target;
    // Returns early with only the web address, so the check at the end does not apply; the address
    // is an empty string when the item has none.
    if (type == 8905 && !list) {
        const auto* parts = feedTargetsAlbumParts(item);
        if (!parts) {
            return std::nullopt;
        }
        target.webUrl = parts->chewenClickUrl().value_or("");
        return target;
    }
    // Kept apart from target.albumId until it is known whether the ref names a photo.
    std::optional<int64_t> albumOfPhoto;
    if (feedTargetsTypeIn(type, {8024, 8026, 8028, 701, 710, 709, 2013, 2038}) || (list && type == 65529)) {
        if (const auto* parts = feedTargetsAlbumParts(item)) {
            target.ref.uid = feedTargetsNonZero(item.userId());
            target.albumId = feedTargetsNonZero(std::strtoll(parts->albumId().c_str(), nullptr, 10));
            target.clickUrl = list ? std::string() : parts->ppClickUrl();
        }
    } else if (feedTargetsTypeIn(type, {104, 2009, 8020, 2035})) {
        const auto share = feedTargetsShare(item);
        if (share.attachment) {
            // A shared album's attachment is the album itself.
            target.ref = feedTargetsSharedRef(*share.attachment, item.userId(), true);
            target.albumId = feedTargetsNonZero(share.attachment->mediaID());
        }
        target.clickUrl = list ? std::string() : share.clickUrl;
    } else if (feedTargetsTypeIn(type, {103, 2004, 2036, 8022, 8025, 8027, 8029}) || (!list && type == 111)) {
        const auto share = feedTargetsShare(item);
        if (share.attachment) {
            target.ref = feedTargetsSharedRef(*share.attachment, item.userId(), false);
        }
        target.clickUrl = list ? std::string() : share.clickUrl;
        // 0 means the share does not name its album, which leaves the choice to byPhoto below.
        if (share.albumId > 0) {
            albumOfPhoto = share.albumId;
        }
    } else if (const auto* albums = list ? feedTargetsCollection(item, {8, 136}) : nullptr) {
        target.ref = {feedTargetsNonZero(albums->sourceOwnerID()), std::nullopt, feedTargetsNonZero(albums->shareID()),
                      feedTargetsNonZero(item.userId())};
        // In favourites of kinds 8 and 136 the source is an album, so sourceID goes into albumId
        // and the photo id stays empty.
        target.albumId = feedTargetsNonZero(albums->sourceID());
    } else if (const auto* photos = list ? feedTargetsCollection(item, {2, 22}) : nullptr) {
        target.ref = {feedTargetsNonZero(photos->sourceOwnerID()), feedTargetsNonZero(photos->sourceID()),
                      feedTargetsNonZero(photos->shareID()), feedTargetsNonZero(item.userId())};
        if (photos->albumInfo() && photos->albumInfo()->albumID() > 0) {
            albumOfPhoto = photos->albumInfo()->albumID();
        }
    } else {
        return std::nullopt;
    }
    // With a photo id, the album is the one named beside the photo, if any. Without one, the
    // server can be asked only if owner, share and sharer are all known. For example, photo 7 with
    // album 30 gives albumId 30 and byPhoto false; photo 7 with album 0 gives no albumId and
    // byPhoto true when the other three ids are set.
    if (target.ref.pid) {
        target.albumId = albumOfPhoto;
        target.byPhoto = !target.albumId && target.ref.uid && target.ref.shareId && target.ref.shareUid;
    }
    // A click URL alone is enough for a target, which can happen only for the feed screen, since
    // the comment list leaves it empty.
    if ((target.ref.uid && target.albumId) || target.byPhoto || !target.clickUrl.empty()) {
        return target;
    }
    return std::nullopt;
}

std::optional<KNNFeedActionTargets::Place> KNNFeedActionTargets::place(const KNNNewsFeedItemBase& item, Screen screen) {
    const int32_t type = item.type();
    const bool list = screen == Screen::CommentList;
    // Type and class must agree: a type from one group with an item of another group's class does
    // not pass. Only the photo group differs by screen, with 2038 left out on the comment list.
    const bool classFits =
        (feedTargetsTypeIn(type, {503, 1104, 1101, 1105, 2108}) && dynamic_cast<const KNNSimpleFeedItem*>(&item)) ||
        ((list ? feedTargetsTypeIn(type, {701, 710, 709, 2013})
               : feedTargetsTypeIn(type, {701, 710, 709, 2013, 2038})) &&
         dynamic_cast<const KNNPhotoFeedItem*>(&item)) ||
        (feedTargetsTypeIn(type, {8024, 8026, 8028}) && dynamic_cast<const KNNCheckInFeedItem*>(&item));
    // A cross cast from the item to its footer part, which holds the place; null when the item has
    // no such part.
    const auto* footer = classFits ? dynamic_cast<const KNNNewsFeedFooterParts*>(&item) : nullptr;
    const auto& host = TesselSettings::shareInstance().defaultHost();
    if (!footer || !footer->place() || !host || host->empty()) {
        return std::nullopt;
    }
    const auto& place = *footer->place();
    // A place with an id of its own needs nothing else: id "B12" gives the path /place/poi/B12.
    if (!place.pid().empty()) {
        return Place{"http://" + *host + "/place/poi/" + place.pid(), false};
    }
    // The member's own place page; the page expects an empty no_whisper from a feed.
    return Place{"http://" + *host + "/place/poi/" + std::to_string(item.userId()) + "/" +
                     std::to_string(place.placeId()) + "?no_feed=1&no_whisper=",
                 true};
}

std::optional<KNNFeedActionTargets::Client> KNNFeedActionTargets::client(const KNNNewsFeedItemBase& item,
                                                                         Screen screen) {
    const int32_t type = item.type();
    const bool list = screen == Screen::CommentList;
    // On the feed screen these two kinds use the terminal's URL alone, even if it also has a page
    // id.
    const bool linkOnly = !list && (type == 8905 || type == 8906);
    const bool listed =
        linkOnly || feedTargetsTypeIn(type, {501,  2015, 503,  580,  1104, 1101, 1105, 701,  710,  709,  8024, 8026,
                                             8028, 103,  111,  2004, 104,  2009, 2035, 2036, 8022, 8025, 8027, 8029,
                                             102,  2003, 2032, 107,  2005, 8002, 8001, 110,  2006, 3802, 504,  2109}) ||
        (list ? feedTargetsTypeIn(type, {2038, 8020}) : feedTargetsTypeIn(type, {411, 8197, 8201}));
    if (!listed) {
        return std::nullopt;
    }
    std::shared_ptr<KNNNewsFeedTerminal> terminal;
    // Several item classes keep a terminal of their own outside the footer parts, so they are
    // tried one by one; the first class that fits decides, even if its terminal is null.
    if (const auto* footer = dynamic_cast<const KNNNewsFeedFooterParts*>(&item)) {
        terminal = footer->terminal();
    } else if (const auto* update = dynamic_cast<const KNNUpdateFeedItem*>(&item)) {
        terminal = update->terminal();
    } else if (const auto* activity = dynamic_cast<const KNNActivityFeedItem*>(&item)) {
        terminal = activity->terminal();
    } else if (const auto* playing = dynamic_cast<const KNNPlayingApplicationFeedItem*>(&item)) {
        terminal = playing->terminal();
    } else if (const auto* game = dynamic_cast<const KNNGameDefineFeedItem*>(&item)) {
        terminal = game->terminal();
    }
    if (!terminal) {
        return std::nullopt;
    }
    // The page id wins over the URL. In the result exactly one is set: a pageId of 0 means that
    // the URL is to be opened.
    if (!linkOnly && terminal->pageId() != 0) {
        return Client{terminal->pageId(), std::string()};
    }
    if (terminal->url().empty()) {
        return std::nullopt;
    }
    return Client{0, terminal->url()};
}

std::optional<std::string> KNNFeedActionTargets::collectionUrl(const KNNNewsFeedItemBase& item, bool video) {
    const auto* collection = video ? feedTargetsCollection(item, {10, 23}) : feedTargetsCollection(item, {6, 21});
    if (!collection || collection->url().empty()) {
        return std::nullopt;
    }
    return collection->url();
}

// The returned type is a feed type, which is not always the item's own: favourites are translated
// into the type of the matching share.
std::optional<KNNFeedActionTargets::Blog> KNNFeedActionTargets::blog(const KNNNewsFeedItemBase& item, Screen screen) {
    const int32_t type = item.type();
    if (type == 601 || type == 2012) {
        const auto* blog = dynamic_cast<const KNNBlogFeedItem*>(&item);
        return blog ? std::optional<Blog>(Blog{blog->sourceID(), type}) : std::nullopt;
    }
    if (feedTargetsTypeIn(type, {102, 2003, 2032})) {
        return Blog{item.feedSourceId(), type};
    }
    if (const auto* collection = screen == Screen::CommentList ? feedTargetsCollection(item, {1, 20}) : nullptr) {
        // A favourite's kind becomes a feed type: 1 gives 102 and 20 gives 2003. The blog id is
        // then the share's id.
        return Blog{collection->shareID(), collection->collectionType() == 1 ? 102 : 2003};
    }
    return std::nullopt;
}
