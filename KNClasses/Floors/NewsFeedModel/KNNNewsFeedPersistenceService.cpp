/*
 * Keeps feeds, blogs and voice data in database tables through the query helpers of
 * KSPersistenceService. A feed call maps its category to a row class with feedRowClass and gives
 * up when there is none. insertRecords stores each feed as JSON text; the paged reads build the
 * tail of an SQL query, run it through readPage and findRows, and let
 * tranDBItems2FeedsWithCategory parse the rows back. Pages follow pk, so a row that is updated
 * keeps its place. The two voice tables are kept small by dropOldestBeyond, which has to run
 * before a new row is saved.
 */
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedPersistenceService.h"

#include "KNClasses/Floors/NewsFeedModel/KNNAudioLocalOnlineKeyMapDBItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNAudioReadStateDBItem.h"
#include "KNClasses/Floors/NewsFeedModel/KNNBlogDBItem.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"
#include "KLBaseLibs/Categories/NSStringEx.h"
#include "platform/base/Json.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>

namespace {

// Cards that only make sense when fresh.
constexpr std::array<int32_t, 4> kUncachedFeedTypes = {1209, 1213, 1215, 8198};

// Holds the same numbers as the cases of feedRowClass. cleanAllNewsfeedRecords walks this list, so
// a category added there but not here would keep its rows after a full clean.
constexpr std::array<int, 8> kCachedCategories = {100, 108, 101, 102, 103, 104, 105, 106};

// Empty text, text that does not parse and JSON that is not an object (such as "[1]") all give
// nothing, so callers need a single test for an unreadable row.
std::optional<base::Value> dictionaryFromJson(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    auto result = base::Json::read(text);
    if (!result || !result->isDictionary()) {
        return std::nullopt;
    }
    return std::move(*result);
}

} // namespace

KNNNewsFeedPersistenceService::KNNNewsFeedPersistenceService(std::shared_ptr<KSPersistenceContext> context)
    : KSPersistenceService(std::move(context)) {
    // Each row class used in this file is listed here, feed tables first, then blogs and voices; a
    // new table's class belongs in the list too.
    for (const KSPersistenceClass* cls :
         {&KNNNewsFeedDBItem::recordClass(), &KNNFocusFeedDBItem::recordClass(), &KNNStatusFeedDBItem::recordClass(),
          &KNNPhotoFeedDBItem::recordClass(), &KNNLocationFeedDBItem::recordClass(), &KNNShareFeedDBItem::recordClass(),
          &KNNBlogFeedDBItem::recordClass(), &KNNBlogDBItem::recordClass(), &KNNAudioReadStateDBItem::recordClass(),
          &KNNAudioLocalOnlineKeyMapDBItem::recordClass()}) {
        // The parameter was moved into the base class and is empty by now, and its name hides the
        // accessor; this-> reaches the context that the base holds.
        this->context()->registerClass(*cls);
    }
}

// 100 and 108 share one table, so storing, removing or cleaning under one of them shows under the
// other. The null result is how callers recognise a category without a table.
const KSPersistenceClass* KNNNewsFeedPersistenceService::feedRowClass(int category) {
    switch (category) {
    case 100:
    case 108:
        return &KNNNewsFeedDBItem::recordClass();
    case 101:
        return &KNNFocusFeedDBItem::recordClass();
    case 102:
        return &KNNStatusFeedDBItem::recordClass();
    case 103:
        return &KNNPhotoFeedDBItem::recordClass();
    case 104:
        return &KNNLocationFeedDBItem::recordClass();
    case 105:
        return &KNNShareFeedDBItem::recordClass();
    case 106:
        return &KNNBlogFeedDBItem::recordClass();
    default:
        return nullptr;
    }
}

// --- Feeds -----------------------------------------------------------------------------------------------------

void KNNNewsFeedPersistenceService::insertRecords(const base::Value& reply, int category, bool isCleanPre) {
    // Cleaning comes before the lookup of known feeds below; the other way round, rows just
    // deleted would be taken for existing ones and updated.
    if (isCleanPre) {
        cleanAllRecordsByCategory(category);
    }
    const KSPersistenceClass* cls = feedRowClass(category);
    if (!cls) {
        return;
    }
    // A feed the list holds already (a later page repeating it, or twice in one page) keeps its one row and
    // place; its text is brought up to date.
    std::map<int64_t, std::shared_ptr<KNNNewsFeedDBItem>> byFeedId;
    // Ids and placeholders grow together, one "?" per id: three feeds with positive ids give
    // "?,?,?" and three arguments. The ids are bound, not written into the SQL text.
    Arguments ids;
    std::string marks;
    for (const base::Value& feed : reply["feed_list"].asArray()) {
        if (const int64_t feedId = NSDictionaryKNAdditions::longLongForKey(feed, "id", 0); feedId > 0) {
            ids.emplace_back(feedId);
            marks += marks.empty() ? "?" : ",?";
        }
    }
    if (!ids.empty()) {
        // One query fetches all the known rows of the page instead of one query per feed. Should
        // the table hold two rows for a feed id, emplace keeps the first one returned.
        for (auto& row : findRows(*cls, " where feed_id in (" + marks + ")", ids)) {
            byFeedId.emplace(row->feedId(), std::move(row));
        }
    }
    Rows rows;
    for (const base::Value& feed : reply["feed_list"].asArray()) {
        const int32_t type = NSDictionaryKNAdditions::intForKey(feed, "type", 0);
        if (std::find(kUncachedFeedTypes.begin(), kUncachedFeedTypes.end(), type) != kUncachedFeedTypes.end()) {
            continue;
        }
        const int64_t feedId = NSDictionaryKNAdditions::longLongForKey(feed, "id", 0);
        if (feedId <= 0) {
            continue;
        }
        // operator[] adds an empty pointer for an unknown id, which marks the feed as fresh. Once
        // filled, the entry also serves a repeat of the same id later in this page.
        auto& row = byFeedId[feedId];
        const bool fresh = !row;
        if (fresh) {
            row = std::static_pointer_cast<KNNNewsFeedDBItem>(cls->create());
            row->setFeedId(feedId);
        }
        row->setJsonData(base::Json::write(feed));
        // A page with the ids 7, 9, 7 saves two rows: the second 7 finds its row already in the
        // list and has just replaced the text of that shared object, so the later text is what
        // gets saved.
        if (fresh || std::find(rows.begin(), rows.end(), row) == rows.end()) {
            rows.push_back(row);
        }
    }
    // One transaction for the page: a reader never sees half of it, and it is much faster.
    saveOrUpdateObjects(rows);
}

std::optional<KNNNewsFeedPersistenceService::Feeds>
KNNNewsFeedPersistenceService::getRecordsByCategoryBeforeFeedId(int category, int count, int64_t beforeFeedId,
                                                                bool& hasMore) {
    // An id below 1 means no starting feed, so the read begins at the top of the list.
    if (beforeFeedId <= 0) {
        return getLastRecordsByCategory(category, count, hasMore);
    }
    hasMore = false;
    const KSPersistenceClass* cls = feedRowClass(category);
    if (!cls) {
        return std::nullopt;
    }
    // The feed id is turned into its row's pk because the page is cut by storing order, not by the
    // size of feed ids. "Before" in the name therefore means rows with a greater pk.
    const auto row = findFirstObjectByClass(*cls, " where feed_id = ?", {base::Value(beforeFeedId)});
    if (!row) {
        return std::nullopt;
    }
    return getRecordsByCategoryBeforePK(category, count, row->pk(), hasMore);
}

std::optional<KNNNewsFeedPersistenceService::Feeds>
KNNNewsFeedPersistenceService::getLastRecordsByCategory(int category, int count, bool& hasMore) {
    // The limit is one above the count so that readPage can detect further rows. Widening to 64
    // bits first keeps the addition from overflowing at the largest int. A failure of readPage
    // reaches the caller as nothing, without its reason.
    return base::optionalOf(
        readPage(category, count, " order by pk limit ?", {base::Value(int64_t(count) + 1)}, hasMore));
}

std::optional<KNNNewsFeedPersistenceService::Feeds>
KNNNewsFeedPersistenceService::getRecordsByCategoryBeforePK(int category, int count, int32_t pk, bool& hasMore) {
    // The comparison is strict, so the row with the given pk is not repeated on the next page.
    // That row need not exist any more: with pk 5 deleted, the page still starts at the next
    // greater key.
    return base::optionalOf(readPage(category, count, " where pk > ? order by pk limit ?",
                                     {base::Value(pk), base::Value(int64_t(count) + 1)}, hasMore));
}

KNNNewsFeedPersistenceService::Rows KNNNewsFeedPersistenceService::findRows(const KSPersistenceClass& cls,
                                                                            std::string_view criteria,
                                                                            const Arguments& arguments) {
    Rows rows;
    for (auto& object : findObjectsByClass(cls, criteria, arguments)) {
        // The cast is unchecked, so cls must be one of the classes that feedRowClass returns; a
        // blog or voice class would be read as the wrong type.
        rows.push_back(std::static_pointer_cast<KNNNewsFeedDBItem>(std::move(object)));
    }
    return rows;
}

base::Result<KNNNewsFeedPersistenceService::Feeds> KNNNewsFeedPersistenceService::readPage(int category, int count,
                                                                                           std::string_view criteria,
                                                                                           Arguments arguments,
                                                                                           bool& hasMore) {
    // Cleared first so that each failure below leaves it false.
    hasMore = false;
    const KSPersistenceClass* cls = feedRowClass(category);
    if (!cls) {
        return base::fail(base::kFormatDomain, 0, "feed cache: no list of category " + std::to_string(category));
    }
    // Rejected before the query runs: a count of 0 would otherwise fetch its one extra row and
    // report more feeds behind an empty page.
    if (count <= 0) {
        return base::fail(base::kFormatDomain, 0, "feed cache: a page of " + std::to_string(count) + " feeds");
    }
    const Rows rows = findRows(*cls, criteria, arguments);
    if (rows.empty()) {
        return base::fail(base::kFileDomain, ENOENT, "feed cache: no rows");
    }
    // One row more than asked for tells whether more are cached.
    hasMore = rows.size() > static_cast<size_t>(count);
    // With a count of 20 the query may return 21 rows; hasMore is then true and the first 20 are
    // converted. Since hasMore counts rows, a page with unreadable rows can hold fewer than 20
    // feeds, or none, and still have more after it.
    return tranDBItems2FeedsWithCategory(category, rows, count);
}

std::optional<KNNNewsFeedPersistenceService::Feeds>
KNNNewsFeedPersistenceService::getAllRecordsByCategory(int category) {
    const KSPersistenceClass* cls = feedRowClass(category);
    if (!cls) {
        return std::nullopt;
    }
    const Rows rows = findRows(*cls, " order by pk", {});
    // An empty table gives an empty list here, unlike the paged reads, which give nothing when no
    // row is found.
    return tranDBItems2FeedsWithCategory(category, rows, static_cast<int>(rows.size()));
}

KNNNewsFeedPersistenceService::Feeds
KNNNewsFeedPersistenceService::tranDBItems2FeedsWithCategory(int category, const Rows& rows, int count) const {
    Feeds feeds;
    // A count below 1 must stop here, as a negative one would become a huge number in the cast to
    // size_t below.
    if (!feedRowClass(category) || count < 1) {
        return feeds;
    }
    const size_t limit = std::min(rows.size(), static_cast<size_t>(count));
    feeds.reserve(limit);
    for (size_t i = 0; i < limit; ++i) {
        // A row that does not read back as an object is left out: the list model must not get a hole.
        if (rows[i]) {
            if (auto feed = dictionaryFromJson(rows[i]->jsonData())) {
                feeds.push_back(std::move(*feed));
            }
        }
    }
    return feeds;
}

void KNNNewsFeedPersistenceService::removeRecordWithFeedId(int64_t feedId, int category) {
    // A category without a table is ignored. For 100 or 108 the feed disappears from both lists.
    if (const KSPersistenceClass* cls = feedRowClass(category)) {
        deleteObjectsByByClass(*cls, " where feed_id = ?", {base::Value(feedId)});
    }
}

void KNNNewsFeedPersistenceService::cleanAllRecordsByCategory(int category) {
    if (const KSPersistenceClass* cls = feedRowClass(category)) {
        // An empty criteria puts no condition on the delete, so all rows of the table go.
        deleteObjectsByByClass(*cls, "");
    }
}

void KNNNewsFeedPersistenceService::cleanAllNewsfeedRecords() {
    for (const int category : kCachedCategories) {
        cleanAllRecordsByCategory(category);
    }
}

// --- Blogs -----------------------------------------------------------------------------------------------------

void KNNNewsFeedPersistenceService::insertBlogRecord(const base::Value& blog) {
    const int64_t blogId = NSDictionaryKNAdditions::longLongForKey(blog, "id", 0);
    if (blogId <= 0) {
        return;
    }
    // The old row goes first so that a blog id has one row; getBlogRecord takes the first match
    // and could otherwise return the old text.
    removeBlogRecord(blogId);
    KNNBlogDBItem row(blogId, base::Json::write(blog));
    saveOrUpdateObject(row);
}

std::optional<base::Value> KNNNewsFeedPersistenceService::getBlogRecord(int64_t blogId) {
    if (blogId <= 0) {
        return std::nullopt;
    }
    const auto row = findFirstObjectByClass<KNNBlogDBItem>(" where source_id = ?", {base::Value(blogId)});
    // A blog that was never stored and one whose text does not read back as an object look the
    // same to the caller.
    return row ? dictionaryFromJson(row->blogData()) : std::nullopt;
}

void KNNNewsFeedPersistenceService::removeBlogRecord(int64_t blogId) {
    deleteObjectsByByClass(KNNBlogDBItem::recordClass(), " where source_id = ?", {base::Value(blogId)});
}

void KNNNewsFeedPersistenceService::cleanAllBlogRecords() {
    deleteObjectsByByClass(KNNBlogDBItem::recordClass(), "");
}

// --- Voices ----------------------------------------------------------------------------------------------------

void KNNNewsFeedPersistenceService::dropOldestBeyond(const KSPersistenceClass& cls, int32_t limit) {
    // Called just before an insert, hence >= and not >: at 200 rows with a limit of 200 one is
    // deleted, and the insert brings the table back to 200. A single row goes per call, so a table
    // already over its limit does not shrink to it.
    if (countOfObject(cls) >= limit) {
        if (auto oldest = findFirstObjectByClass(cls, " limit 1")) {
            deleteObject(*oldest);
        }
    }
}

void KNNNewsFeedPersistenceService::setAudioRead(const std::string& key) {
    if (key.empty()) {
        return;
    }
    const auto md5 = NSStringEx::md5(key);
    // The check comes before making room; otherwise hearing a known voice again would delete
    // another voice's row without adding one.
    if (!md5 || doCheckAudioRead(*md5)) {
        return;
    }
    dropOldestBeyond(KNNAudioReadStateDBItem::recordClass(), kMaxHeardVoices);
    KNNAudioReadStateDBItem row(*md5);
    saveOrUpdateObject(row);
}

bool KNNNewsFeedPersistenceService::checkAudioRead(const std::string& key) {
    if (key.empty()) {
        return false;
    }
    const auto md5 = NSStringEx::md5(key);
    // The table holds MD5 texts, so the key is hashed the same way as in setAudioRead. A key that
    // cannot be hashed counts as not heard.
    return md5 && doCheckAudioRead(*md5);
}

bool KNNNewsFeedPersistenceService::doCheckAudioRead(const std::string& md5) {
    return findFirstObjectByClass(KNNAudioReadStateDBItem::recordClass(), " where audio_key = ?", {base::Value(md5)}) !=
           nullptr;
}

void KNNNewsFeedPersistenceService::recordFilekeyMapLocal(const std::string& localKey, const std::string& onlineKey) {
    if (localKey.empty()) {
        return;
    }
    if (auto row =
            findFirstObjectByClass<KNNAudioLocalOnlineKeyMapDBItem>(" where local_key = ?", {base::Value(localKey)})) {
        // An update adds no row, so it returns before dropOldestBeyond and costs no other
        // recording its mapping.
        row->setOnlineKey(onlineKey);
        saveOrUpdateObject(*row);
        return;
    }
    dropOldestBeyond(KNNAudioLocalOnlineKeyMapDBItem::recordClass(), kMaxVoiceKeyMaps);
    KNNAudioLocalOnlineKeyMapDBItem row(localKey, onlineKey);
    saveOrUpdateObject(row);
}

std::optional<std::string> KNNNewsFeedPersistenceService::getOnlineKeyByLocalKey(const std::string& localKey) {
    if (localKey.empty()) {
        return std::nullopt;
    }
    const auto row =
        findFirstObjectByClass<KNNAudioLocalOnlineKeyMapDBItem>(" where local_key = ?", {base::Value(localKey)});
    // recordFilekeyMapLocal does not check the online key, so an empty string can come back here;
    // it means a stored mapping, while nothing means there is none.
    return row ? std::optional<std::string>(row->onlineKey()) : std::nullopt;
}
