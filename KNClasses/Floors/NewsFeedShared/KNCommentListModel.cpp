/*
 * Loads and keeps the comments of one object, with a table row per comment kind supplying the
 * request's names. initWithParam picks the row and fills the query; didFinishLoad then parses the
 * reply on a worker and applyPage swaps the result in on the main queue. The duplicate check
 * relies on the list's time order, so the side on which new comments are added and the direction
 * of the search belong together.
 */
#include "KNClasses/Floors/NewsFeedShared/KNCommentListModel.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakCallback.h"
#include "platform/gfx/Screen.h"

#include <array>

namespace {

// One kind's names. The read pair names the parameters that fetch the list, the write pair those
// for writing; they can differ within a row.
struct KindRow {
    const char* title;
    const char* method;
    const char* readId;
    const char* readUser;
    const char* writeId;
    const char* writeUser;
    const char* listKey;
};

// Kinds 0 to 15; nullptr where a kind has no such name.
const std::array<KindRow, 16>& kinds() {
    // The position in this table is the comment kind, so rows must not be reordered. The static is
    // built once, and C++ makes that first build thread-safe, which matters because the parsing
    // worker looks up list keys here too.
    static const std::array<KindRow, 16> rows = {{
        {"相册评论", "photos/getComments", "aid", "uid", "aid", "uid", "comment_list"},
        {"照片评论", "photos/getComments", "pid", "uid", "pid", "uid", "comment_list"},
        {"日志评论", "blog/getComments", "id", "user_id", "id", "user_id", "comment_list"},
        {"分享评论", "share/getComments", "id", "user_id", "id", "user_id", "comment_list"},
        {"状态评论", "status/getComments", "id", "owner_id", "status_id", "owner_id", "comment_list"},
        {"报到评论", "place/getCheckinComments", "id", "uid", "cid", "uid", "reply_list"},
        {"推荐评论", "place/getEvaluationComments", "id", "user_id", "id", "owner_id", "comment_list"},
        {"想去评论", "place/wantToGetComments", "want_to_id", "owner_id", "want_to_id", "owner_id", "comment_list"},
        {"评论", "gossip/gets", nullptr, "user_id", nullptr, "userId", "gossip_list"},
        {"小站评论", nullptr, nullptr, nullptr, nullptr, nullptr, "comment_list"},
        {"语音状态评论", "status/getVoiceCommentsList", "voice_id", "owner_id", "voice_id", "owner_id", "comment_list"},
        {"照片评论", "photos/getComments", "pid", "uid", "pid", "uid", "comment_list"},
        {"分享评论", "share/getComments", "id", "user_id", "id", "user_id", "comment_list"},
        {"照片评论", "photos/getComments", "pid", "uid", "pid", "uid", "comment_list"},
        {"分享评论", "share/getComments", "id", "user_id", "id", "user_id", "comment_list"},
        {"状态评论", "status/getComments", "id", "owner_id", "status_id", "owner_id", "comment_list"},
    }};
    return rows;
}

// Gives nullptr for kinds outside the table, including the initial -1. The pointer stays valid, as
// the table is static.
const KindRow* kindRow(int32_t commentType) {
    if (commentType < 0 || commentType >= static_cast<int32_t>(kinds().size())) {
        return nullptr;
    }
    return &kinds()[static_cast<size_t>(commentType)];
}

// A string_view must not be built from a null pointer, so a missing name becomes nullopt here.
std::optional<std::string_view> named(const char* name) {
    return name ? std::optional<std::string_view>(name) : std::nullopt;
}

// Halving search of an id in a list ordered by time; `ascending` names the order.
bool containsComment(const KNNCommentItem& comment, const KNCommentListModel::Comments& list, bool ascending) {
    // Signed bounds let an empty list start with hi at -1 and skip the loop; an unsigned hi would
    // wrap round.
    int64_t lo = 0;
    int64_t hi = static_cast<int64_t>(list.size()) - 1;
    while (lo <= hi) {
        const int64_t mid = (lo + hi) / 2;
        const KNNCommentItem& probe = *list[static_cast<size_t>(mid)];
        // The id alone decides a match; the time only steers the search. With ascending times 10,
        // 20, 30, 40 and 30 sought, mid 1 holds 20, lo becomes 2, and mid 2 is the hit.
        if (probe.itemId() == comment.itemId()) {
            return true;
        }
        const bool before = probe.timeNum() < comment.timeNum();
        if (before == ascending) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return false;
}

} // namespace

std::optional<std::string_view> KNCommentListModel::fieldName(int32_t commentType, int32_t methodType,
                                                              int32_t fieldType) {
    const KindRow* row = kindRow(commentType);
    if (!row || (methodType != 0 && methodType != 1) || (fieldType != 0 && fieldType != 1)) {
        return std::nullopt;
    }
    // For kind 4 the id key is "id" when reading and "status_id" when writing.
    if (methodType == 1) {
        return named(fieldType == 0 ? row->readId : row->readUser);
    }
    return named(fieldType == 0 ? row->writeId : row->writeUser);
}

std::optional<std::string_view> KNCommentListModel::methodNameFromCommentType(int32_t commentType) {
    const KindRow* row = kindRow(commentType);
    return row ? named(row->method) : std::nullopt;
}

std::string_view KNCommentListModel::getListKeyFromType(int32_t commentType) {
    const KindRow* row = kindRow(commentType);
    // An unknown kind still gets a usable key, since listKey is filled in every row and this
    // default covers the rest.
    return row ? row->listKey : "comment_list";
}

std::string_view KNCommentListModel::titleFromCommentType(int32_t commentType) {
    const KindRow* row = kindRow(commentType);
    return row ? row->title : "评论";
}

bool KNCommentListModel::isCommentObjectExit(const KNNCommentItem& comment, const Comments& ascending) {
    return containsComment(comment, ascending, true);
}

bool KNCommentListModel::isGossipObjectExit(const KNNCommentItem& comment, const Comments& descending) {
    return containsComment(comment, descending, false);
}

void KNCommentListModel::initWithParam(const base::Value& param) {
    sequence_.check();
    commentType_ = KNNNewsFeedItemBase::intForKey("comment_type", param);
    // The value is looked up in the parameters and sent in the query under the same read name.
    // Without the key, userId_ stays as it was.
    if (const auto userKey = fieldName(commentType_, 1, 1)) {
        if (param.contains(*userKey)) {
            userId_ = KNNNewsFeedItemBase::stringForKey(*userKey, param);
            query().set(std::string(*userKey), userId_);
        }
    }
    // Kind 8 has no id key, so a message board is addressed by its user alone and id_ stays empty.
    if (const auto idKey = fieldName(commentType_, 1, 0)) {
        if (param.contains(*idKey)) {
            id_ = KNNNewsFeedItemBase::stringForKey(*idKey, param);
            query().set(std::string(*idKey), id_);
        }
    }
    setPageSize(kCommentPageSize);
    // Kind 9 and unknown kinds have no method, so none is set for them here.
    if (const auto method = methodNameFromCommentType(commentType_)) {
        setMethod(std::string(*method));
    }
    if (param.contains("password")) {
        query().set("password", KNNNewsFeedItemBase::stringForKey("password", param));
    }
    query().set("has_at_id", 1);
    const double scale = gfx::Screen::scale();
    // Only scales of exactly 2 and 1 send the switch; at another scale the parameter is left out.
    if (scale == 2.0) {
        query().set("head_url_switch", 2);
    } else if (scale == 1.0) {
        query().set("head_url_switch", 1);
    }
}

KNCommentListModel::Comments KNCommentListModel::comments() const {
    Comments held;
    held.reserve(resultAry().size());
    for (const Row& row : resultAry()) {
        // The pointer form of any_cast gives null for a row of another type instead of throwing,
        // so such rows are passed over.
        if (const auto* comment = std::any_cast<std::shared_ptr<KNNCommentItem>>(&row)) {
            held.push_back(*comment);
        }
    }
    return held;
}

void KNCommentListModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    // Comments measure with skin fonts on the worker; the skin manager itself is made on the main thread.
    KCResManager::sharedInstance();
    // The worker works on its own copy: a comment the screen adds meanwhile does not race the parse.
    Comments held = loadMore() ? comments() : Comments();
    // Raised and compared only on the main thread, so the counter needs no lock; the worker merely
    // carries its copy along. Kind and feed type are copied for the same reason.
    const uint64_t generation = ++generation_;
    const int32_t kind = commentType_;
    const int32_t feedType = newsFeedType_;
    std::weak_ptr<KNModel> weak = weak_from_this();
    base::DispatchQueue::global().async([weak, reply, held = std::move(held), kind, feedType, generation]() mutable {
        const base::Value& list = reply[getListKeyFromType(kind)];
        Comments page = std::move(held);
        for (const base::Value& entry : list.asArray()) {
            if (!entry.isDictionary()) {
                continue; // a malformed entry is skipped, the rest still shows
            }
            auto comment = KNNCommentItem::itemWithDicInfo(entry);
            comment->setUgcType(KNNCommentItem::ugcTypeWithNewsFeedType(feedType));
            // Message boards append in server order and search descending. Other kinds insert at
            // the front and search ascending: with 40, 50 held, a reply of 30, 20 gives 20, 30,
            // 40, 50.
            if (kind == kGossipKind) {
                if (!isGossipObjectExit(*comment, page)) {
                    page.push_back(std::move(comment));
                }
            } else if (!isCommentObjectExit(*comment, page)) {
                page.insert(page.begin(), std::move(comment));
            }
        }
        const bool listPresent = list.isArray();
        base::mainQueue().async([weak, reply, page = std::move(page), listPresent, generation]() mutable {
            auto model = std::static_pointer_cast<KNCommentListModel>(weak.lock());
            // The model may have been destroyed while the worker ran; then lock gives null and the
            // page is dropped.
            if (model && model->generation_ == generation) {
                model->applyPage(reply, std::move(page), listPresent);
            }
        });
    });
}

void KNCommentListModel::applyPage(const base::Value& reply, Comments page, bool listPresent) {
    sequence_.check();
    // The tables are detached before the rows are cleared and attached again once rows, total and
    // hasMore agree, so they do not see a half-swapped list.
    tellObservers(false);
    resultAry().clear();
    setTotal(KNNNewsFeedItemBase::intForKey("count", reply));
    for (auto& comment : page) {
        resultAry().emplace_back(std::move(comment));
    }
    // With 20 held of a total of 45 there is more; with 45 held, or a total of 19, there is not. A
    // reply without the list array ends paging too.
    setHasMore(listPresent && static_cast<int32_t>(resultAry().size()) < total() && total() > 19);
    tellObservers(true);
    KNModel::didFinishLoad(reply);
}

void KNCommentListModel::tellObservers(bool attached) {
    sequence_.check();
    for (const auto& delegate : delegates()) {
        // Delegates that do not also implement KNCommentListObserver are skipped.
        if (auto* observer = dynamic_cast<KNCommentListObserver*>(delegate.get())) {
            observer->setTableViewDelegate(attached);
        }
    }
}
