/*
 * Loads a feed list page by page and keeps the rows that screens show. A reply is parsed into
 * items on a worker queue, and the items return to the main thread, where they wait in
 * preLoadArray_ until they may become rows. Cached feeds take the same path without a query. A
 * page stays waiting when it was fetched ahead or when the table is measuring cells; loadMore or
 * checkNeedFetchModelData shows it later. List type and member are noted at the start and compared
 * at the end, so a page for another list or account is dropped.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListModel.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemFactory.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"
#include "KNClasses/Floors/NewsFeedModel/KNNPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSharedPhotoFeedItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNSimpleFeedItem.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"

#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCUserSession.h"
#include "KLBaseLibs/KLTelemetry.h"
#include "core/Skin/KCResManager.h"
#include "platform/base/Date.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Text.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Screen.h"

#include <algorithm>
#include <cstdio>

namespace {

// The pieces join into one string without a separator, so each piece but the last must end in a
// comma; without it, 8198 and 8001 would be sent as the single code 81988001.
constexpr std::string_view kWholeFeedTypes =
    "102,103,104,107,110,501,502,504,601,701,709,1101,1104,1105,2003,2004,2005,2006,2008,2009,2012,2013,2015,8198,"
    "8001,8002,8015,8020,8022,2002,8905,8906,105,1209,1213,1215,411,2038,2032,2035,2036,8197,1221,8201,1216,8024,"
    "8025,8026,8027,8028,8029";
constexpr int32_t kFocusListType = 101;

// 0 stands for nobody signed in; the loading code tests for it before it trusts a comparison of
// two ids.
int64_t signedInUserId() {
    return KCMainUser::sharedInstance()->userId().value_or(0);
}

} // namespace

std::shared_ptr<KNNNewsFeedListModel> KNNNewsFeedListModel::create(int32_t listType) {
    return std::make_shared<KNNNewsFeedListModel>(listType);
}

KNNNewsFeedListModel::KNNNewsFeedListModel(int32_t listType) {
    setPageSize(kFeedPageSize);
    setMethod(std::string(kMethod));
    setListType(listType);
}

// An unknown list type gives no string at all, which makes load leave "type" out of the query
// instead of sending an empty filter.
std::optional<std::string> KNNNewsFeedListModel::feedTypeStringForListType(int32_t listType) {
    switch (listType) {
    case 100:
    case 108:
        return std::string(kWholeFeedTypes);
    case 101:
        return "102,103,104,107,110,501,502,504,601,701,709,1101,1104,1105,2003,2004,2005,2006,2008,2009,2012,2013,"
               "2015,2002,8022,8905,8906,105";
    case 102:
        return "502,2008";
    case 103:
        return "701,709,2013";
    case 104:
        return "1101,1104,1105";
    case 105:
        return "102,103,104,107,110,2003,2004,2005,2006,2009,8022";
    case 106:
        return "601,2012";
    case 107:
        return "102,103,104,107,110,501,502,504,601,701,709,1101,1104,1105,2003,2004,2009,8022";
    default:
        return std::nullopt;
    }
}

// The three fields must change together: load sends the type string and the focus flag, while
// replies and cache pages are matched against the list type. Setting only one of them would ask
// for one list and accept another.
void KNNNewsFeedListModel::setListType(int32_t listType) {
    sequence_.check();
    newsFeedListType_ = listType;
    feedTypeString_ = feedTypeStringForListType(listType);
    focused_ = listType == kFocusListType;
}

// --- Observers

void KNNNewsFeedListModel::tellObservers(const std::function<void(KNNNewsFeedListObserver&)>& tell) {
    // Delegates that do not also implement KNNNewsFeedListObserver are passed over, so a plain
    // model delegate can be attached as well.
    sequence_.check();
    tellDelegates([&](KNModelDelegate& delegate) {
        if (auto* observer = dynamic_cast<KNNNewsFeedListObserver*>(&delegate)) {
            tell(*observer);
        }
    });
}

// Only the first delegate is asked. Without delegates, or when the first is no feed list observer,
// there is no table to disturb and the rows may change at once.
bool KNNNewsFeedListModel::controllerIsReady() const {
    const auto all = delegates();
    if (all.empty()) {
        return true;
    }
    const auto* screen = dynamic_cast<const KNNNewsFeedListObserver*>(all.front().get());
    return !screen || !screen->tableViewIsGettingCellHeight();
}

bool KNNNewsFeedListModel::isSignedIn() const {
    return signedInUserId() != 0;
}

// --- Loading

void KNNNewsFeedListModel::reset(int32_t listType) {
    sequence_.check();
    setHasMore(false);
    setResult(base::Value());
    isFeedListHasMore_ = false;
    isPageChangeReload_ = true;
    // The query object is reused from load to load, so what the old list left in it goes first;
    // the session key must be set after the clearing or it would be lost.
    query().clear();
    query().set("session_key", KCMainUser::sharedInstance()->sessionKey());
    if (controllerIsReady()) {
        needSetResultAry_ = false;
        tellObservers([](KNNNewsFeedListObserver& o) { o.setTableViewDelegate(false); });
        resultAry().clear();
        tellObservers([](KNNNewsFeedListObserver& o) { o.setTableViewDelegate(true); });
    } else {
        // The table is still reading the old rows, so they stay for now. The flag lets
        // checkNeedFetchModelData replace them later, with an empty list if no page is waiting by
        // then.
        needSetResultAry_ = true;
    }
    setListType(listType);
}

// Decides between showing a waiting page, starting a request and only noting a wish. If the member
// asks for more while a page is being fetched ahead, no second request starts: isUserLoadMore_
// turns true, and applyReplyItems shows that page on arrival instead of letting it wait.
void KNNNewsFeedListModel::loadMore(bool more, bool byUser) {
    sequence_.check();
    if (method().empty()) {
        return;
    }
    isUserLoadMore_ = byUser;
    if (more && byUser && !preLoadArray_.empty()) {
        // A page fetched ahead shows the moment the member asks for more.
        for (auto& item : preLoadArray_) {
            resultAry().emplace_back(std::move(item));
        }
        preLoadArray_.clear();
        isUserLoadMore_ = false;
        if (isSignedIn()) {
            tellDelegates([this](KNModelDelegate& d) { d.modelDidFinishLoad(*this); });
        }
        return;
    }
    // A refresh cannot join a load that is already running. The flag makes applyReplyItems discard
    // the page under way and ask for page 1 afterwards.
    if (!more && isLoadding()) {
        isPageChangeReload_ = true;
        return;
    }
    if (!isLoadding()) {
        load(more);
    }
}

// Both ends of the timed refresh record use these extras, and they depend on the stored load
// direction. That is why load begins the record only after setLoadMore.
std::vector<std::string> KNNNewsFeedListModel::refreshExtras() const {
    return {KNPageIdentity::pageIDWithSource(kFeedScreenClass), loadMore() ? "2" : "1"};
}

void KNNNewsFeedListModel::load(bool more) {
    sequence_.check();
    if (method().empty()) {
        return;
    }
    ++autoIncNumber_;
    base::Dictionary& q = query();
    // didFinishLoad reads the list type back from the reply under this key, which is how a late
    // reply is told from one for the current list.
    q.set(std::string(KCBaseRequest::kRequestIdentifierKey), newsFeedListType_);
    q.set("has_at_id", 1);
    q.set("ne_gif", 1);
    q.set("page_size", pageSize());
    if (feedTypeString_) {
        q.set("type", *feedTypeString_);
    } else {
        // Values survive in the query between loads, so a key that no longer applies has to be
        // erased; skipping the set would send the previous list's filter again. The same holds for
        // "focus" and "head_url_switch".
        q.erase("type");
    }
    if (focused_) {
        q.set("focus", 1);
    } else {
        q.erase("focus");
    }
    setLoadMore(more);
    // Asking for more after page 3 requests page 4, while a refresh returns to page 1 and forgets
    // the total.
    if (more) {
        setCurrentPageIdx(currentPageIdx() + 1);
    } else {
        setCurrentPageIdx(1);
        setTotal(0);
    }
    q.set("page", currentPageIdx());
    const double scale = gfx::Screen::scale();
    if (scale == 2.0) {
        q.set("head_url_switch", 2);
    } else if (scale == 1.0) {
        q.set("head_url_switch", 1);
    } else {
        // Other scales, such as 3.0, send no switch at all.
        q.erase("head_url_switch");
    }
    didStartLoad();
    q.set("order", base::UserDefaults::standardUserDefaults().boolForKey(kTimeOrderDefault) ? 1 : 0);
    q.set("need_huati", 1);

    // The first load of a day, and the first after each sign-in, asks the server to refresh its cards.
    const auto user = KCMainUser::sharedInstance();
    const base::Date now = base::Date::now();
    const auto& last = user->currentLogDateTime();
    // The stored date is compared before it is overwritten below. A load at 23:59 followed by one
    // at 00:01 gives two different day texts and sends 1; the next load that day sends 0. A
    // cleared fresh flag or a missing date also sends 1.
    const bool sameDay = user->socialGraphicFresh() && last && last->format("yyyy-MM-dd") == now.format("yyyy-MM-dd");
    q.set("first_refresh", sameDay ? 0 : 1);
    user->setCurrentLogDateTime(now);
    user->setSocialGraphicFresh(true);

    // Noted before the query goes out, so that didFinishLoad can drop a reply that was requested
    // for another member.
    loadUserId_ = signedInUserId();
    sendQuery(q, method());
    KLTelemetry::beginTimedRecord(kRefreshRecord, refreshExtras());
}

// The user flag is cleared last: should didCancelLoad run from within cancelRequest, it still sees
// that the member was waiting and tells the delegates.
void KNNNewsFeedListModel::cancelCurrenRequest() {
    sequence_.check();
    setIsLoadding(false);
    request()->cancelRequest();
    isUserLoadMore_ = false;
}

// Parses feeds on the worker and runs done on the main thread, even when no item came out.
// beforeReturn runs on the worker after the parse and before the result is posted, so it must not
// touch the model; it is skipped when nobody is signed in. When the member has changed, done is
// not called and only the loading flag is reset.
void KNNNewsFeedListModel::parseOffMain(base::Value feeds, std::function<void(KNNNewsFeedListModel&, Items)> done,
                                        std::function<void()> beforeReturn) {
    sequence_.check();
    // Items measure with skin fonts on the worker; the skin manager itself is made on the main thread.
    KCResManager::sharedInstance();
    // The worker gets copies of the cell type and member id and just a weak reference, so it reads
    // no model fields that the main thread may change, and a closed screen's model is not kept
    // alive by a parse.
    const std::weak_ptr<KNModel> weak = weak_from_this();
    const int32_t cellType = cellType_;
    const int64_t member = signedInUserId();
    parseQueue_.async([weak, cellType, member, feeds = std::move(feeds), done = std::move(done),
                       beforeReturn = std::move(beforeReturn)]() mutable {
        Items items;
        // Signed out before the parse: nothing to parse, but the model still hears that the load is over.
        const bool signedIn = KCUserSession::current() != nullptr;
        if (signedIn) {
            items = KNNNewsFeedItemFactory::itemsWithFeeds(feeds, cellType);
            if (beforeReturn) {
                beforeReturn();
            }
        }
        base::mainQueue().async([weak, member, signedIn, items = std::move(items), done = std::move(done)]() mutable {
            // The reference is locked only here, on the main thread, so the worker never holds the
            // last one and cannot destroy the model.
            const auto model = std::static_pointer_cast<KNNNewsFeedListModel>(weak.lock());
            if (!model) {
                return;
            }
            // A sign-out (or another member) while the page was parsed: nothing of it is shown.
            if (!signedIn || member == 0 || signedInUserId() != member) {
                model->setIsLoadding(false);
                return;
            }
            done(*model, std::move(items));
        });
    });
}

void KNNNewsFeedListModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    KLTelemetry::endTimedRecord(kRefreshRecord, refreshExtras(), false);
    const base::Value& list = reply["feed_list"];
    // A missing or null list counts as an empty page; a list of another kind, such as a text, is
    // handled as a failed load.
    if (!list.isNull() && !list.isArray()) {
        didFailLoadWithError(KCError::brokenReplyError());
        return;
    }
    setResult(reply);
    const std::string identifier = KNNNewsFeedItemBase::stringForKey(KCBaseRequest::kRequestIdentifierKey, reply);
    // A reply without an identifier gets -1, which is none of the types in the table above, and so
    // is treated as a page for another list.
    const int32_t replyListType = identifier.empty() ? -1 : base::text::intValue(identifier);
    const bool hasMore = KNNNewsFeedItemBase::intForKey("has_more", reply) != 0;
    // Direction and cell type are copied now because the worker uses them later, when the model
    // may already have moved on.
    const bool firstPage = !loadMore();
    const bool cachePage = cellType_ == 2 || cellType_ == 4;
    // A load sent while signed out has the id 0 and is dropped too, even if nobody is signed in
    // now and the two ids are equal.
    if (loadUserId_ == 0 || signedInUserId() != loadUserId_) {
        setIsLoadding(false);
        return;
    }
    const std::vector<std::string> renderExtras{KNPageIdentity::pageIDWithSource(kFeedScreenClass)};
    KLTelemetry::beginTimedRecord(kRenderRecord, renderExtras);
    parseOffMain(
        list,
        [hasMore, replyListType](KNNNewsFeedListModel& model, Items items) {
            model.applyReplyItems(std::move(items), hasMore, replyListType);
        },
        [reply, replyListType, firstPage, cachePage, renderExtras] {
            KLTelemetry::endTimedRecord(kRenderRecord, renderExtras, false);
            if (!cachePage) {
                return;
            }
            // Runs on the worker, where the raw reply is cached instead of the items. The session
            // is looked up again because the member may have signed out during the parse.
            if (const auto member = KCUserSession::current()) {
                member->feedCache().insertRecords(reply, replyListType, firstPage);
            }
        });
}

// Puts a parsed page into the waiting place. Only a page that will be appended is compared with
// the rows on show; a refresh replaces those rows, so feeds found in both must stay in the page.
void KNNNewsFeedListModel::takeParsedItems(Items items, bool isLoadMore) {
    sequence_.check();
    if (items.empty()) {
        return; // a page that yields nothing leaves what waits
    }
    if (isLoadMore && !resultAry().empty()) {
        Rows page(items.begin(), items.end());
        checkAndRemoveSameNewsFeed(page);
        items.clear();
        for (const Row& row : page) {
            // This cast throws if a row holds another type; it holds here because the page was
            // filled from item pointers just above.
            items.push_back(std::any_cast<KNNNewsFeedItemPtr>(row));
        }
    }
    preLoadArray_ = std::move(items);
}

void KNNNewsFeedListModel::applyReplyItems(Items items, bool hasMore, int32_t replyListType) {
    sequence_.check();
    // Must come before the reload below: with the flag still set, loadMore would only mark another
    // reload and send nothing.
    setIsLoadding(false);
    if (isPageChangeReload_ || replyListType != newsFeedListType_) {
        isPageChangeReload_ = false;
        preLoadArray_.clear();
        loadMore(false, true);
        return;
    }
    setHasMore(hasMore);
    takeParsedItems(std::move(items), loadMore());
    if (!isUserLoadMore_) {
        return; // fetched ahead: waits until the member asks for more
    }
    // Follows the rows on show, whereas setHasMore above already counts a page that was only
    // fetched ahead.
    isFeedListHasMore_ = hasMore;
    // The table is busy, so the page stays in preLoadArray_ for checkNeedFetchModelData; clearing
    // it here would lose it.
    if (!showPreloaded(loadMore(), true)) {
        isUserLoadMore_ = false;
        return;
    }
    tellDelegates([this](KNModelDelegate& d) { d.modelDidFinishLoad(*this); });
    preLoadArray_.clear();
}

// Moves the waiting page into the rows, and returns false if it must wait. Appending goes ahead at
// once, while replacing rows needs a table that is not measuring. With holdWhileRowsShown, as for
// replies, that test is skipped when there are no rows to pull away; cache pages are tested in
// either case.
bool KNNNewsFeedListModel::showPreloaded(bool isLoadMore, bool holdWhileRowsShown) {
    sequence_.check();
    if (!isLoadMore && (!holdWhileRowsShown || !resultAry().empty())) {
        if (!controllerIsReady()) {
            needSetResultAry_ = true;
            return false;
        }
        needSetResultAry_ = false;
    }
    tellObservers([](KNNNewsFeedListObserver& o) { o.setTableViewDelegate(false); });
    if (!isLoadMore) {
        resultAry().clear();
    }
    if (!preLoadArray_.empty()) {
        // Gets the number of coming items while the rows still hold just the old ones, so it has
        // to run before the loop.
        checkAndRemoveResultArrayDataWithWillLoadCnt(static_cast<int32_t>(preLoadArray_.size()));
        for (const auto& item : preLoadArray_) {
            // Rows hold values of any type and are read back by exact type, so a row must store a
            // KNNNewsFeedItemPtr; a pointer to a derived item class would not be found by
            // feedAtIndex.
            resultAry().emplace_back(item);
        }
    }
    tellObservers([](KNNNewsFeedListObserver& o) { o.setTableViewDelegate(true); });
    return true;
}

void KNNNewsFeedListModel::getCellArrayFormCacheData(const base::Array& feeds, bool isLoadMore) {
    sequence_.check();
    // An empty cache is also an answer: observers hear that reading is over, though there is
    // nothing to parse.
    if (feeds.empty()) {
        if (isSignedIn()) {
            tellObservers([](KNNNewsFeedListObserver& o) { o.finishGetNewsFeedFromCache(); });
        }
        return;
    }
    // The list can be switched while the worker parses, so the type is noted now and compared in
    // applyCacheItems.
    const int32_t readListType = newsFeedListType_;
    parseOffMain(base::Value(feeds), [isLoadMore, readListType](KNNNewsFeedListModel& model, Items items) {
        model.applyCacheItems(std::move(items), isLoadMore, readListType);
    });
}

void KNNNewsFeedListModel::applyCacheItems(Items items, bool isLoadMore, int32_t readListType) {
    sequence_.check();
    // Unlike a reply for the wrong list, a stale cache page starts no new load and observers are
    // not told.
    if (readListType != newsFeedListType_) {
        isPageChangeReload_ = false;
        preLoadArray_.clear();
        return;
    }
    takeParsedItems(std::move(items), isLoadMore);
    if (!showPreloaded(isLoadMore, false)) {
        return;
    }
    tellObservers([](KNNNewsFeedListObserver& o) { o.finishGetNewsFeedFromCache(); });
    preLoadArray_.clear();
}

// Completes a change of rows that had to wait for the table. True tells the caller that the rows
// are now different; false means that nothing was pending.
bool KNNNewsFeedListModel::checkNeedFetchModelData() {
    sequence_.check();
    if (!needSetResultAry_) {
        return false;
    }
    // Once: the held page replaces the rows, and neither it nor the flag is applied again.
    Rows rows(preLoadArray_.begin(), preLoadArray_.end());
    resultAry() = std::move(rows);
    preLoadArray_.clear();
    needSetResultAry_ = false;
    return true;
}

void KNNNewsFeedListModel::didFailLoadWithError(const KCError& error) {
    sequence_.check();
    KLTelemetry::endTimedRecord(kRefreshRecord, refreshExtras(), true);
    setIsLoadding(false);
    // A failed fetch ahead stays silent, since the member did not ask for it. Rows and any waiting
    // page are left as they are.
    if (isUserLoadMore_ && isSignedIn()) {
        tellDelegates([this, &error](KNModelDelegate& d) { d.modelDidFailLoadWithError(*this, error); });
    }
    isUserLoadMore_ = false;
}

void KNNNewsFeedListModel::didCancelLoad() {
    sequence_.check();
    setIsLoadding(false);
    if (isUserLoadMore_) {
        tellDelegates([this](KNModelDelegate& d) { d.modelDidCancelLoad(*this); });
    }
    isUserLoadMore_ = false;
}

// --- Rows

std::optional<int64_t> KNNNewsFeedListModel::feedIdOfRow(const Row& row) const {
    if (const auto* item = std::any_cast<KNNNewsFeedItemPtr>(&row); item && *item) {
        return (*item)->feedId();
    }
    return std::nullopt;
}

KNNNewsFeedItemPtr KNNNewsFeedListModel::feedAtIndex(int64_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= resultAry().size()) {
        return nullptr;
    }
    const auto* item = std::any_cast<KNNNewsFeedItemPtr>(&resultAry()[static_cast<size_t>(index)]);
    return item ? *item : nullptr;
}

// Runs visit on each row with a voice and tells whether any call returned true. It does not stop
// at a match, so every row with the same voice is reached. The item base has no voice accessor, so
// the three classes are tried in turn; a voice in another item class is not visited.
template <class Visit> bool KNNNewsFeedListModel::forEachVoiceRow(Visit&& visit) const {
    bool matched = false;
    for (const Row& row : resultAry()) {
        const auto* item = std::any_cast<KNNNewsFeedItemPtr>(&row);
        if (!item || !*item) {
            continue;
        }
        const KNNNewsFeedFooterParts* parts = nullptr;
        if (auto* simple = dynamic_cast<KNNSimpleFeedItem*>(item->get())) {
            parts = simple;
        } else if (auto* photo = dynamic_cast<KNNPhotoFeedItem*>(item->get())) {
            parts = photo;
        } else if (auto* shared = dynamic_cast<KNNSharedPhotoFeedItem*>(item->get())) {
            parts = shared;
        }
        if (parts && parts->voice() && visit(*item, *parts->voice())) {
            matched = true;
        }
    }
    return matched;
}

KNNNewsFeedItemPtr KNNNewsFeedListModel::getVoiceFeedItemByVoiceUrl(const std::string& url) const {
    KNNNewsFeedItemPtr found;
    forEachVoiceRow([&](const KNNNewsFeedItemPtr& item, const KNNNewsFeedVoice& voice) {
        if (!found && voice.voiceUrl() == url) {
            found = item;
        }
        // The walk goes on regardless of this value, so found keeps the first match and the test
        // above protects it from later ones.
        return false;
    });
    return found;
}

// The feed id is ignored and the voice id alone matches, so copies of a voice stay in step: rows
// with counts 3 and 10 become 4 and 11 for a count of 1. False means that no row has the voice.
bool KNNNewsFeedListModel::incPlayCountByFeedID(int64_t, int64_t voiceId, int32_t count) {
    sequence_.check();
    return forEachVoiceRow([&](const KNNNewsFeedItemPtr&, KNNNewsFeedVoice& voice) {
        if (voice.voiceID() != voiceId) {
            return false;
        }
        voice.setVoicePlayCnt(voice.voicePlayCnt() + count);
        return true;
    });
}

bool KNNNewsFeedListModel::incPlayCountByFeedVoiceUrl(const std::string& url, int32_t count) {
    sequence_.check();
    return forEachVoiceRow([&](const KNNNewsFeedItemPtr&, KNNNewsFeedVoice& voice) {
        if (voice.voiceUrl() != url) {
            return false;
        }
        voice.setVoicePlayCnt(voice.voicePlayCnt() + count);
        return true;
    });
}

void KNNNewsFeedListModel::sendCPCLogRequest(const std::string& url) {
    sequence_.check();
    request()->sendCPCLogRequest(url);
}

// --- Request identifiers

void KNNNewsFeedListModel::setRequestIdeArrayWithDoubleObject(double value) {
    sequence_.check();
    char text[64];
    // Six decimals are always written, so 1.5 becomes "1.500000"; delRequestIdeArrayByiden finds
    // the record only by exactly this text.
    std::snprintf(text, sizeof text, "%f", value);
    auto& records = requestIdetifierArray();
    // Null records and those without an identifier go first, which lets the loop below dereference
    // each record without a test.
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [](const auto& record) { return !record || !record->identifier; }),
                  records.end());
    for (const auto& record : records) {
        if (record->identifier == text) {
            return;
        }
    }
    auto record = std::make_shared<KNNRequestIdenData>();
    record->identifier = text;
    records.push_back(std::move(record));
}

// Records are marked, not removed, so that delRequestIdeArrayByiden can still report the
// cancellation when each one is taken out.
void KNNNewsFeedListModel::cancelAllPreRequest() {
    sequence_.check();
    for (const auto& record : requestIdetifierArray()) {
        if (record) {
            record->isCanceled = true;
        }
    }
}

// Removes the first match and returns its cancelled mark. An unknown identifier also gives false,
// so the result does not tell it from a live request.
bool KNNNewsFeedListModel::delRequestIdeArrayByiden(const std::string& identifier) {
    sequence_.check();
    auto& records = requestIdetifierArray();
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (*it && (*it)->identifier == identifier) {
            // Read before the erase, which drops this list's hold on the record and invalidates
            // the iterator.
            const bool cancelled = (*it)->isCanceled;
            records.erase(it);
            return cancelled;
        }
    }
    return false;
}
