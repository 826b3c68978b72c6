#pragma once
// The signed-in member's feed cache in the member's own database: the feeds each cached list type received,
// one table per list type, read back a few at a time in the order they were stored; a blog cache by blog id;
// and the two small tables of the voice players: the voices the member has heard (at most 200) and the online
// key that each local recording got (at most 20). It is also the feed voice store of the publish posts
// (KCFeedVoiceStore): whoever makes the member's store installs it there and takes it away at sign-out.
//
// Feeds are kept as the server sent them (JSON text) and come back as dictionaries for the list model to parse
// like a fresh reply. Cached list types: 100 and 108 (one table), 101 to 106; any other has no table, stores
// nothing and reads as nothing.
//
// Any thread: each call runs on the database's own queue while the caller waits.
// Not for: the voice files themselves (KVFileDataCache).

#include "KCCommon/KCFeedVoiceStore.h"

#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedDBItem.h"

#include "core/Persistence/KSPersistenceService.h"
#include "platform/base/Status.h"
#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KNNNewsFeedPersistenceService final : public KSPersistenceService, public KCFeedVoiceStore {
public:
    using Feeds = base::Array;
    using Rows = std::vector<std::shared_ptr<KNNNewsFeedDBItem>>;

    static constexpr int32_t kMaxHeardVoices = 200;
    static constexpr int32_t kMaxVoiceKeyMaps = 20;

    // initWithContext: registers the row classes with the context.
    explicit KNNNewsFeedPersistenceService(std::shared_ptr<KSPersistenceContext> context);

    const std::shared_ptr<KSPersistenceContext>& persistenceContext() const { return context(); }

    // The row class of a list type; nothing for a list type without a table.
    static const KSPersistenceClass* feedRowClass(int category);

    // --- Feeds

    // Stores the feeds of a reply's "feed_list" in order, after emptying the list's table when asked. Feeds
    // without a positive id and the card types 1209, 1213, 1215 and 8198 are left out; a feed the list holds
    // already keeps its row and place and takes the new text.
    void insertRecords(const base::Value& reply, int category, bool isCleanPre);
    // getRecordsByCategory:withCount:beforeFeedId:hasMore: the n feeds stored after the first row of the feed
    // id, or the first n of the list for an id below 1. hasMore tells whether more are cached after them.
    // Nothing (and no more) when the feed is not cached or the list type has no table.
    std::optional<Feeds> getRecordsByCategoryBeforeFeedId(int category, int count, int64_t beforeFeedId, bool& hasMore);
    // The first n cached feeds of the list.
    std::optional<Feeds> getLastRecordsByCategory(int category, int count, bool& hasMore);
    // getRecordsByCategory:withCount:beforePK:hasMore: the n feeds stored after the row with that key.
    std::optional<Feeds> getRecordsByCategoryBeforePK(int category, int count, int32_t pk, bool& hasMore);
    // Every cached feed of the list; nothing for a list type without a table.
    std::optional<Feeds> getAllRecordsByCategory(int category);
    // The first n rows back as feed dictionaries; a row whose text is not a JSON object is left out.
    Feeds tranDBItems2FeedsWithCategory(int category, const Rows& rows, int count) const;
    void removeRecordWithFeedId(int64_t feedId, int category);
    void cleanAllRecordsByCategory(int category);
    // Every feed list's table; the blog and voice tables stay.
    void cleanAllNewsfeedRecords();

    // --- Blogs

    // Replaces the cached blog of the dictionary's "id"; nothing for an id below 1.
    void insertBlogRecord(const base::Value& blog);
    std::optional<base::Value> getBlogRecord(int64_t blogId);
    void removeBlogRecord(int64_t blogId);
    void cleanAllBlogRecords();

    // --- Voices

    // The voice of the key (its URL) has been heard: its MD5 is stored once; the oldest goes beyond 200.
    // Nothing for an empty key.
    void setAudioRead(const std::string& key) override;
    bool checkAudioRead(const std::string& key);
    // The same for the MD5 text of a key.
    bool doCheckAudioRead(const std::string& md5);
    // The local key now maps to the online one: an existing row is updated, else one is added (the oldest
    // goes beyond 20). Nothing for an empty local key.
    void recordFilekeyMapLocal(const std::string& localKey, const std::string& onlineKey) override;
    std::optional<std::string> getOnlineKeyByLocalKey(const std::string& localKey);

private:
    // The feed rows of a list's table (every row class derives from KNNNewsFeedDBItem).
    Rows findRows(const KSPersistenceClass& cls, std::string_view criteria, const Arguments& arguments);
    // The rows found with the criteria, at most n of them, and whether there were more; fails for an unknown
    // category or a count below 1 (kFormatDomain) and when no row is found (kFileDomain, ENOENT).
    base::Result<Feeds> readPage(int category, int count, std::string_view criteria, Arguments arguments,
                                 bool& hasMore);
    // Makes room under the limit by deleting the table's first row.
    void dropOldestBeyond(const KSPersistenceClass& cls, int32_t limit);
};
