/*
 * Fetches one feed for the comment screen and gives its delegate either an item or a failure.
 * sendQueryByInfo picks the server method from the notification type and remembers that type in
 * type_. handleReply then builds the item with dealResult when the reply has a feed list, or with
 * dealNotifyResult, which uses type_ to know the reply's format. Errors, unsupported types and
 * replies without an item all end in tell. The public steps check sequence_, as they share type_,
 * info_ and query_.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedRequest.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemFactory.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedObjectItems.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNotifyTypeManager.h"

#include "KCCommon/KCMainUser.h"

#include <string>

KNNNewsFeedRequest::KNNNewsFeedRequest() {
    // The callbacks belong to the request, so they never outlive it.
    setOnCompletion([this](const base::Value& reply) { handleReply(reply); });
    // A failed call reaches the delegate in the same form as the other failures, keeping the
    // error's domain, code and title.
    setOnError([this](const KCError& error) {
        tell(base::fail(error.domain(), error.code(), error.titleForError()));
    });
}

// Groups notification types into the kinds that choose both the server method and the reply
// format, so sending and reading must use the same type. Both ends of the range count: 100020 is a
// share, 100021 is unsupported.
int32_t KNNNewsFeedRequest::tranNotifyType2FeedType(int32_t type) {
    if (type >= 100001 && type <= 100020) {
        return kShare;
    }
    switch (type) {
    case 102:
    case 103:
    case 104:
    case 107:
    case 110:
    case 2003:
    case 2004:
    case 2005:
    case 2006:
    case 2009:
        return kShare;
    case 16:
    case 26:
    case 142:
    case 173:
    case 175:
    case 196:
    case 501:
    case 502:
    case 537:
        return kStatus;
    case 327:
    case 337:
    case 1100:
    case 1105:
        return kWantToGo;
    case 129:
    case 216:
    case 1101:
        return kCheckIn;
    case 166:
    case 217:
    case 1104:
        return kEvaluation;
    case 17:
    case 27:
    case 172:
    case 601:
    case 2012:
        return kBlog;
    case 18:
    case 28:
    case 170:
    case 197:
    case 543:
    case 701:
    case 2013:
        return kPhoto;
    case 19:
    case 171:
    case 709:
        return kPhotoSet;
    default:
        return kUnsupported;
    }
}

void KNNNewsFeedRequest::sendNewsfeedResuestWithInfo(const base::Value& info) {
    sequence_.check();
    // Kept until the reply arrives, because evaluationItem needs it; sendQueryByInfo does not
    // store it.
    info_ = info;
    sendQueryByInfo(info);
}

void KNNNewsFeedRequest::sendQueryByInfo(const base::Value& info) {
    sequence_.check();
    using B = KNNNewsFeedItemBase;
    query_.set("session_key", KCMainUser::sharedInstance()->sessionKey());
    // The delegate is told of errors through tell, so the request's own error display is turned
    // off.
    setAutoShowError(false);
    const int32_t asked = B::intForKey("type", info);
    if (info.contains("password")) {
        query_.set("password", info["password"]);
    }
    query_.set("has_at_id", 1);
    // A like message is handled as the type it converts to. The original stays in asked, which the
    // photo case below still needs.
    type_ = KNNotifyTypeManager::isLikeMessage(asked) ? KNNotifyTypeManager::convertType(asked) : asked;

    std::string method;
    const auto pass = [&](const char* to, const char* from) { query_.set(to, info[from]); };
    // A feed id wins over the type, and the type's own parameters are not sent. type_ is set all
    // the same, since a reply without a feed list is read by it.
    if (info.contains("fid")) {
        pass("fids", "fid");
        method = "feed/getByIds";
    } else {
        switch (tranNotifyType2FeedType(type_)) {
        case kShare:
            method = "share/get";
            pass("id", "source_id");
            pass("uid", "owner_id");
            query_.set("with_source", "1");
            break;
        case kStatus:
            // These three status types are voices and have their own method, which names the same
            // two values voice_id and owner_id.
            if (type_ == 501 || type_ == 502 || type_ == 537) {
                method = "status/getVoiceById";
                pass("voice_id", "source_id");
                pass("owner_id", "owner_id");
            } else {
                method = "status/get";
                pass("uid", "owner_id");
                pass("id", "source_id");
            }
            break;
        case kWantToGo:
            method = "place/getPoiCollectionFlow";
            pass("wantTo_id", "source_id");
            pass("owner_id", "owner_id");
            break;
        case kCheckIn:
            method = "place/getCheckinComments";
            pass("id", "source_id");
            pass("uid", "owner_id");
            query_.set("with_pci", "1");
            break;
        case kEvaluation:
            method = "place/getEvaluationComments";
            pass("id", "source_id");
            pass("user_id", "owner_id");
            query_.set("with_evaluation", "1");
            break;
        case kBlog:
            method = "blog/get";
            pass("id", "source_id");
            pass("user_id", "owner_id");
            break;
        case kPhoto:
            method = "photos/get";
            pass("uid", "owner_id");
            // For type 543 the photo's id is in photo_id, not source_id; when info lacks it, no
            // pid is set here.
            if (asked != 543) {
                pass("pid", "source_id");
            } else if (info.contains("photo_id")) {
                pass("pid", "photo_id");
            }
            break;
        case kPhotoSet:
            method = "photos/getPhotosWithChildId";
            pass("uid", "owner_id");
            pass("aid", "source_id");
            // Asks for the first page of the set, at most nine photos.
            query_.set("page_size", 9);
            query_.set("page", 1);
            break;
        default:
            // Nothing is sent, and the delegate hears of it before this call returns.
            tell(base::fail(Failure::UnsupportedKind, "no call for type " + std::to_string(type_)));
            return;
        }
    }
    sendQuery(query_, method);
}

// A null result becomes a NoItem failure in handleReply.
KNNNewsFeedItemPtr KNNNewsFeedRequest::dealResult(const base::Value& feed) {
    switch (KNNNewsFeedItemBase::intForKey("type", feed)) {
    // The comment screen shows neither activities, applications, games, groups, hot feeds nor link feeds of
    // its own; everything else is built as in the feed.
    case 411:
    case 1216:
    case 1221:
    case 2038:
    case 8197:
    case 8201:
    case 8905:
    case 8906:
        return nullptr;
    default:
        return KNNNewsFeedItemFactory::itemWithFeed(feed, kCellType);
    }
}

KNNNewsFeedItemPtr KNNNewsFeedRequest::dealNotifyResult(const base::Value& reply) const {
    using O = KNNNewsFeedObjectItems;
    // Reads the type stored when sending, so each reply goes to the builder for the method that
    // was called.
    switch (tranNotifyType2FeedType(type_)) {
    case kShare:
        return O::shareItem(reply);
    case kStatus:
        return O::statusItem(reply);
    case kWantToGo:
        return O::wantToGoItem(reply);
    case kCheckIn:
        return O::checkInItem(reply);
    case kEvaluation:
        return O::evaluationItem(reply, info_);
    case kBlog:
        return O::blogItem(reply);
    case kPhoto:
        return O::photoItem(reply);
    case kPhotoSet:
        return O::photoSetItem(reply);
    default:
        return nullptr;
    }
}

void KNNNewsFeedRequest::handleReply(const base::Value& reply) {
    sequence_.check();
    const base::Value& list = reply["feed_list"];
    // The first entry is used and later ones are ignored. A missing or empty list falls back to
    // the notification formats, but a first entry that dealResult refuses does not.
    const KNNNewsFeedItemPtr item =
        list.isArray() && list.size() > 0 ? dealResult(list[size_t{0}]) : dealNotifyResult(reply);
    if (!item) {
        tell(base::fail(Failure::NoItem, "no item of type " + std::to_string(type_) + " for the comment screen"));
        return;
    }
    // Set here for both paths, as the builders of dealNotifyResult are not passed a cell type.
    item->setNewsFeedCellType(kCellType);
    tell(item);
}

void KNNNewsFeedRequest::tell(const Answer& answer) {
    sequence_.check();
    // The delegate is held weakly: if it is gone the answer is dropped, and if not, the lock keeps
    // it alive during the call.
    if (const auto listener = delegate_.lock()) {
        listener->didGetOneNewsFeed(answer);
    }
}
