/*
 * Loads one of several timelines, chosen by page id, and turns its reply into feed items. A reply
 * is parsed on a worker queue and merged on the main thread, first into preLoadArray_ with the
 * matching raw entries in preLoadEntries_. If isUserLoadMore_ is set, the page moves on into the
 * shown list and the delegates are told; otherwise it stays parked until the user asks for more.
 * Replies for a page that was left are dropped and the first page is asked again. After each
 * merge, the raw entries are rebuilt to follow the shown rows.
 */
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"
#include "KNClasses/Home/UserHome/KNNHomeRows.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemFactory.h"
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHomeFeedItems.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUser.h"
#include "core/Skin/KCResManager.h"

#include "platform/base/DispatchQueue.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>

namespace {

constexpr int64_t kStatusFeedType = 502;
constexpr int64_t kUserHomeVoiceStatusType = 504;
constexpr int64_t kBlogFeedType = 601;
constexpr int64_t kPageBlogFeedType = 2012;

bool timelineSignedIn() {
    return KCMainUser::sharedInstance()->userId().has_value();
}

// The kinds of share a share list shows; others are left out.
bool isListedShareType(const base::Value& type) {
    static constexpr int64_t kListed[] = {1,   2,   6,   8,    10,   20,   21,   22,   23,   102,  103,  104,  107,
                                          110, 111, 136, 2003, 2004, 2005, 2006, 2009, 8020, 8022, 8025, 8027, 8029};
    // The type may come as a number or as text, so 102 and "102" both match. Text that is no
    // number parses to 0, which is not listed.
    int64_t value = type.asInt64().value_or(0);
    if (const auto text = type.asString()) {
        value = std::strtoll(std::string(*text).c_str(), nullptr, 10);
    }
    return std::find(std::begin(kListed), std::end(kListed), value) != std::end(kListed);
}

} // namespace

std::shared_ptr<KNNUserHomeModel> KNNUserHomeModel::create(int64_t userId, int32_t pageId) {
    return std::make_shared<KNNUserHomeModel>(userId, pageId);
}

KNNUserHomeModel::KNNUserHomeModel(int64_t userId, int32_t pageId) {
    setPageSize(kPageSize);
    setRequestMethodWithPageID(pageId, userId);
    // setRequestMethodWithPageID has just raised isPageChangeReload_. It is lowered again because
    // no earlier request exists here; left raised, it would make mergeParsed throw away the very
    // first reply.
    isFeedListHasMore_ = false;
    isLoadingData_ = false;
    isPageChangeReload_ = false;
}

std::string_view KNNUserHomeModel::methodForPage(int32_t pageId) {
    switch (pageId) {
    case 204:
    case 403:
        return "blog/gets";
    case 205:
    case 404:
        return "status/gets";
    default:
        return "share/gets";
    }
}

std::string_view KNNUserHomeModel::listKeyForPage(int32_t pageId) {
    switch (pageId) {
    case 204:
    case 403:
        return "blog_list";
    case 205:
    case 404:
        return "status_list";
    default:
        return "item_list";
    }
}

// Blogs and statuses are rebuilt from scratch with the field names a feed item uses, while a share
// is kept as it came. The owner's id, name and head are then filled in only where the feed lacks
// them. An entry that is no dictionary gives an empty value.
base::Value KNNUserHomeModel::feedOfEntry(int32_t pageId, const base::Value& entry, int64_t userId,
                                          const std::string& userName, const std::string& headUrl) {
    if (!entry.isDictionary()) {
        return base::Value();
    }
    base::Value feed = entry;
    const int64_t id = entry["id"].asInt64().value_or(0);
    const bool blog = pageId == 204 || pageId == 403;
    const bool status = pageId == 205 || pageId == 404;
    if (blog || status) {
        feed = base::Value(base::Dictionary());
        feed.set("id", id);
        feed.set("source_id", id);
        feed.set("time", entry["time"].asInt64().value_or(0));
        feed.set("comment_count", entry["comment_count"].asInt64().value_or(0));
        if (status) {
            // A status that carries a voice is the feed's voice status, played and counted from its row.
            const base::Value& voice = entry["voice"];
            // An empty voice dictionary counts as no voice, so such a status keeps type 502
            // instead of 504.
            const bool spoken = voice.isDictionary() && voice.size() > 0;
            feed.set("type", spoken ? kUserHomeVoiceStatusType : kStatusFeedType);
            if (spoken) {
                feed.set("voice", voice);
            }
            feed.set("title", std::string(entry["content"].asString().value_or("")));
            if (const auto source = entry["source"].asString(); source && !source->empty()) {
                feed.set("origin_title", "来自" + std::string(*source));
            }
        } else {
            feed.set("type", KCUser::isPageUser(userId) ? kPageBlogFeedType : kBlogFeedType);
            feed.set("title", std::string(entry["title"].asString().value_or("")));
            feed.set("description", std::string(entry["content"].asString().value_or("")));
        }
        if (entry["like"].isDictionary()) {
            feed.set("like", entry["like"]);
        }
    }
    // The rows are the member's own, whatever the entry says.
    if (!feed["user_id"].asInt64()) {
        feed.set("user_id", userId);
    }
    if (!feed["user_name"].isString()) {
        feed.set("user_name", userName);
    }
    if (!feed["user_urls"].isDictionary()) {
        feed.set("user_urls", base::Value(base::Dictionary{{"head_url", base::Value(headUrl)}}));
    }
    return feed;
}

void KNNUserHomeModel::setRequestMethodWithPageID(int32_t pageId, int64_t userId) {
    sequence_.check();
    pageId_ = pageId;
    // An id of 0 keeps the earlier member, so a caller can switch the page alone.
    if (userId != 0) {
        userId_ = userId;
    }
    // Makes mergeParsed drop the next reply, which may belong to the old page, and ask for the
    // first page anew.
    isPageChangeReload_ = true;
    setMethod(std::string(methodForPage(pageId)));
}

void KNNUserHomeModel::setOwner(std::string userName, std::string headUrl) {
    sequence_.check();
    userName_ = std::move(userName);
    headUrl_ = std::move(headUrl);
}

void KNNUserHomeModel::load(bool more) {
    sequence_.check();
    if (method().empty()) {
        return;
    }
    isLoadingData_ = true;
    if (userId_ != 0) {
        query().set("uid", std::to_string(userId_));
    }
    // The query object is reused between loads, so a type left by a share page would otherwise
    // travel with a blog or status request. Pages 206 and 405 send 0 and page 207 sends 1.
    query().erase("type");
    if (pageId_ == 206 || pageId_ == 405 || pageId_ == 207) {
        query().set("type", pageId_ == 207 ? 1 : 0);
    }
    setPageSize(kPageSize);
    query().set("page_size", kPageSize);
    query().set("has_at_id", 1);
    // Tags the request with its page; mergeParsed reads the same key from the reply and compares
    // it with the current page.
    query().set(std::string(KCBaseRequest::kRequestIdentifierKey), std::to_string(pageId_));
    setLoadMore(more);
    if (more) {
        setCurrentPageIdx(currentPageIdx() + 1);
    } else {
        setCurrentPageIdx(1);
        setTotal(0);
    }
    query().set("page", currentPageIdx());
    didStartLoad();
    query().set("ne_gif", 1);
    sendQuery(query(), method());
}

void KNNUserHomeModel::didStartLoad() {
    sequence_.check();
    // A page fetched ahead starts quietly: the base class's start handling runs only for a load
    // the user asked for.
    if (isUserLoadMore_ && timelineSignedIn()) {
        KNModel::didStartLoad();
    }
}

// Serves a user's request from the parked page when there is one, otherwise starts a load if none
// is running. Asking for more during a load sends nothing, but byUser is already stored: if a page
// is being fetched ahead and the user now asks, mergeParsed finds the flag set and shows that page
// at once.
void KNNUserHomeModel::loadMore(bool more, bool byUser) {
    sequence_.check();
    if (method().empty()) {
        return;
    }
    isUserLoadMore_ = byUser;
    if (more && byUser && !preLoadArray_.empty()) {
        // The page parsed ahead shows without a request.
        mergePreloaded();
        return;
    }
    if (!more && isLoadingData_) {
        // The reply under way is thrown away and the first page asked again.
        isPageChangeReload_ = true;
        return;
    }
    if (!isLoadingData_) {
        load(more);
    }
}

// Works only from its arguments, since it runs on the parse queue. When entries is given, it
// receives one raw entry for each returned item, in the same order; skipped entries go into
// neither list. mergeParsed and mergePreloaded pair the two by index.
KNModel::Rows KNNUserHomeModel::itemsOfReply(int32_t pageId, const base::Value& reply, int64_t userId,
                                             const std::string& userName, const std::string& headUrl, int32_t cellType,
                                             base::Array* entries) {
    Rows items;
    const base::Value& list = reply[listKeyForPage(pageId)];
    if (!list.isArray()) {
        return items;
    }
    const bool blog = pageId == 204 || pageId == 403;
    const bool status = pageId == 205 || pageId == 404;
    const bool share = pageId == 206 || pageId == 207 || pageId == 405;
    // A blog list names its owner.
    const int64_t owner = blog && reply["user_id"].asInt64() ? *reply["user_id"].asInt64() : userId;
    const std::string ownerName =
        blog && reply["user_name"].isString() ? std::string(*reply["user_name"].asString()) : userName;
    for (const base::Value& entry : list.asArray()) {
        if (!entry.isDictionary() || entry.size() == 0) {
            continue;
        }
        if (share && !isListedShareType(entry["type"])) {
            continue;
        }
        if (!blog && !status && !share) {
            continue;
        }
        const base::Value feed = feedOfEntry(pageId, entry, owner, ownerName, headUrl);
        KNNNewsFeedItemPtr item;
        if (blog) {
            // Blogs keep the home's own blog record, which the blog cell lays out in the home's list.
            if ((item = KNNUserHomeBlogFeedItemClass::getNewsFeedWithData(feed, cellType))) {
                item->setType(static_cast<int32_t>(feed["type"].asInt64().value_or(kBlogFeedType)));
            }
        } else {
            item = KNNNewsFeedItemFactory::itemWithFeed(feed, cellType);
        }
        // An entry without an id names nothing the member could open, like or delete.
        if (item && item->feedId() != 0) {
            items.emplace_back(std::move(item));
            if (entries) {
                entries->push_back(entry);
            }
        }
    }
    return items;
}

void KNNUserHomeModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    // Items measure with skin fonts on the worker; the skin manager itself is made on the main thread.
    KCResManager::sharedInstance();
    // The worker gets copies of the page, member and names, so a page switch or setOwner during
    // parsing cannot change them underneath it. The weak pointer lets the model go away meanwhile;
    // the merge is then skipped.
    const std::weak_ptr<KNModel> weak = weak_from_this();
    parseQueue_.async(
        [weak, reply, pageId = pageId_, userId = userId_, userName = userName_, headUrl = headUrl_, cellType = 0] {
            if (!timelineSignedIn()) {
                return;
            }
            base::Array entries;
            Rows items = itemsOfReply(pageId, reply, userId, userName, headUrl, cellType, &entries);
            base::mainQueue().async([weak, reply, items = std::move(items), entries = std::move(entries)]() mutable {
                if (const auto model = std::static_pointer_cast<KNNUserHomeModel>(weak.lock())) {
                    model->mergeParsed(reply, std::move(items), std::move(entries));
                }
            });
        });
}

void KNNUserHomeModel::mergeParsed(const base::Value& reply, Rows items, base::Array entries) {
    sequence_.check();
    if (!timelineSignedIn()) {
        return;
    }
    setResult(reply);
    const base::Value& tag = reply[KCBaseRequest::kRequestIdentifierKey];
    // The tag may be a number or text. Without a usable one the identifier is -1, which matches
    // none of the timeline pages, so the reply is treated as stale.
    const int64_t identifier = tag.asInt64().value_or(
        tag.asString() && !tag.asString()->empty() ? std::strtoll(std::string(*tag.asString()).c_str(), nullptr, 10)
                                                   : -1);
    // Must be cleared before the loadMore call below, which would otherwise take the load as still
    // running and only raise the reload flag instead of sending a request.
    isLoadingData_ = false;
    // Catches two cases: a reload asked for while this request was running, and a reply of another
    // page. With page 204 current, a reply tagged 205 is dropped, together with anything parked.
    if (isPageChangeReload_ || identifier != pageId_) {
        preLoadArray_.clear();
        preLoadEntries_.clear();
        isPageChangeReload_ = false;
        loadMore(false, true);
        return;
    }
    // The counts of the reply; the list as shown keeps the earlier "more" until it merges.
    setTotal(static_cast<int32_t>(reply["count"].asInt64().value_or(0)));
    // Read before setHasMore overwrites it, because a page fetched ahead must not change what the
    // shown list says about itself.
    const bool listHadMore = hasMore();
    // More remains while the pages asked for so far cover less than the total. At 20 a page, page
    // 2 of 45 gives 40 < 45, so more; page 3 gives 60, so none.
    setHasMore(static_cast<int64_t>(currentPageIdx()) * pageSize() < total());
    if (!items.empty()) {
        if (loadMore()) {
            // Items the list shows already go, with their entries.
            Rows fresh = items;
            // The check removes from a copy, and the survivors are then found by item pointer, so
            // rows and entries shrink together. If A, B and C arrive and B is removed, A and C
            // stay with the first and third entries.
            checkAndRemoveSameNewsFeed(fresh);
            std::set<const KNNNewsFeedItemBase*> left;
            for (const Row& row : fresh) {
                left.insert(std::any_cast<KNNNewsFeedItemPtr>(row).get());
            }
            Rows kept;
            base::Array keptEntries;
            for (size_t i = 0; i < items.size(); ++i) {
                if (left.contains(std::any_cast<KNNNewsFeedItemPtr>(items[i]).get())) {
                    kept.push_back(items[i]);
                    keptEntries.push_back(entries[i]);
                }
            }
            items = std::move(kept);
            entries = std::move(keptEntries);
        }
        if (!items.empty()) {
            preLoadArray_ = std::move(items);
            preLoadEntries_ = std::move(entries);
        }
    }
    // Nobody is waiting for this page: it stays in preLoadArray_ until a user asks for more, and
    // the shown list keeps its earlier state.
    if (!isUserLoadMore_) {
        isFeedListHasMore_ = listHadMore;
        return;
    }
    isFeedListHasMore_ = hasMore();
    // A first page replaces the list, so the old rows and their raw entries go before the new ones
    // are appended.
    if (!loadMore()) {
        resultAry().clear();
        entryOfItem_.clear();
    }
    setIsLoadding(false);
    mergePreloaded();
}

// Moves the parked page into the shown list. It is also called with nothing parked, as after an
// empty reply, so that the entries are still rebuilt and the delegates still hear that the load
// ended.
void KNNUserHomeModel::mergePreloaded() {
    sequence_.check();
    if (!preLoadArray_.empty()) {
        // Called before the append with the number of rows to come. rebuildEntries runs after both
        // steps, so the entries match whatever rows the list then holds.
        checkAndRemoveResultArrayDataWithWillLoadCnt(static_cast<int32_t>(preLoadArray_.size()));
        for (size_t i = 0; i < preLoadArray_.size(); ++i) {
            resultAry().push_back(preLoadArray_[i]);
            rememberEntry(preLoadArray_[i], preLoadEntries_[i]);
        }
    }
    rebuildEntries();
    // The flag and the parked arrays are cleared before the delegates are told, so a delegate that
    // calls loadMore from its callback does not merge the same page twice.
    isUserLoadMore_ = false;
    preLoadArray_.clear();
    preLoadEntries_.clear();
    tellIfSignedIn([this](KNModelDelegate& delegate) { delegate.modelDidFinishLoad(*this); });
}

void KNNUserHomeModel::didFailLoadWithError(const KCError& error) {
    sequence_.check();
    isLoadingData_ = false;
    setIsLoadding(false);
    // A failed fetch ahead is not reported, since the user did not ask for it. The flag is lowered
    // only after this check.
    if (isUserLoadMore_) {
        tellIfSignedIn([this, &error](KNModelDelegate& delegate) { delegate.modelDidFailLoadWithError(*this, error); });
    }
    isUserLoadMore_ = false;
}

void KNNUserHomeModel::didCancelLoad() {
    sequence_.check();
    isLoadingData_ = false;
    setIsLoadding(false);
    request()->cancelRequest();
    if (isUserLoadMore_) {
        tellIfSignedIn([this](KNModelDelegate& delegate) { delegate.modelDidCancelLoad(*this); });
    }
    isUserLoadMore_ = false;
}

// Keyed by the item's address, which stays the same while the row's shared pointer is copied from
// list to list.
void KNNUserHomeModel::rememberEntry(const Row& row, const base::Value& entry) {
    sequence_.check();
    if (const auto* item = std::any_cast<KNNNewsFeedItemPtr>(&row); item && *item) {
        entryOfItem_[item->get()] = entry;
    }
}

// Walks the shown rows in order, so entries_ follows the list. The map is then cut down to those
// items; an entry left behind for a released item could otherwise be found by a new item at the
// same address.
void KNNUserHomeModel::rebuildEntries() {
    sequence_.check();
    entries_.clear();
    std::map<const KNNNewsFeedItemBase*, base::Value> shown;
    for (const Row& row : resultAry()) {
        const auto* item = std::any_cast<KNNNewsFeedItemPtr>(&row);
        if (!item || !*item) {
            continue;
        }
        if (const auto it = entryOfItem_.find(item->get()); it != entryOfItem_.end()) {
            entries_.push_back(it->second);
            shown.insert(*it);
        }
    }
    entryOfItem_ = std::move(shown);
}

void KNNUserHomeModel::tellIfSignedIn(const std::function<void(KNModelDelegate&)>& tell) {
    sequence_.check();
    if (timelineSignedIn()) {
        tellDelegates(tell);
    }
}

KNNNewsFeedItemPtr KNNUserHomeModel::feedAtIndex(size_t index) const {
    return knnHomeRowAt<KNNNewsFeedItemBase>(resultAry(), index);
}

// Stops at the first row whose visit returns true; rows without a voice are passed over. The
// visitor gets a mutable voice, which countPlays uses to change the counts in place.
KNNNewsFeedItemPtr KNNUserHomeModel::findVoiceRow(const std::function<bool(KNNNewsFeedVoice&)>& visit) const {
    for (const Row& row : resultAry()) {
        const auto* item = std::any_cast<KNNNewsFeedItemPtr>(&row);
        if (!item || !*item) {
            continue;
        }
        if (const auto voice = knnTimelineVoiceOf(**item); voice && visit(*voice)) {
            return *item;
        }
    }
    return nullptr;
}

bool KNNUserHomeModel::countPlays(const std::function<bool(const KNNNewsFeedVoice&)>& matches, int32_t count) {
    sequence_.check();
    bool counted = false;
    findVoiceRow([&](KNNNewsFeedVoice& voice) {
        if (matches(voice)) {
            voice.setVoicePlayCnt(voice.voicePlayCnt() + count);
            counted = true;
        }
        // Returning false keeps the walk going, so every matching row is counted: two rows with
        // the same voice each gain count.
        return false;
    });
    return counted;
}

KNNNewsFeedItemPtr KNNUserHomeModel::getVoiceFeedItemByVoiceUrl(const std::string& url) const {
    return findVoiceRow([&url](KNNNewsFeedVoice& voice) { return voice.voiceUrl() == url; });
}

bool KNNUserHomeModel::incPlayCountByFeedVoiceUrl(const std::string& url, int32_t count) {
    sequence_.check();
    // An empty address matches nothing here; without this test it would count plays on voices that
    // have no address.
    return countPlays([&url](const KNNNewsFeedVoice& voice) { return !url.empty() && voice.voiceUrl() == url; }, count);
}

// The feed id is ignored; rows are matched by voice id alone.
bool KNNUserHomeModel::incPlayCountByFeedID(int64_t, int64_t voiceId, int32_t count) {
    sequence_.check();
    return countPlays([voiceId](const KNNNewsFeedVoice& voice) { return voice.voiceID() == voiceId; }, count);
}

std::optional<int64_t> KNNUserHomeModel::feedIdOfRow(const Row& row) const {
    if (const auto* item = std::any_cast<KNNNewsFeedItemPtr>(&row); item && *item) {
        return (*item)->feedId();
    }
    return std::nullopt;
}
