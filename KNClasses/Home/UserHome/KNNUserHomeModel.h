#pragma once
// The typed timelines of a member's home: blogs (204, "blog/gets"), statuses (205, "status/gets"), shares (206,
// "share/gets" type 0) and favourites (207, "share/gets" type 1), and of a public page's home: blogs (403),
// statuses (404) and shares (405); 15 entries a page. Each entry of a reply becomes the feed item its feed cell
// shows (a status as a status feed, a blog as a blog feed, shares of the listed kinds as they come), owned by
// the list's owner; the reply's entries stay readable beside the items.
//
// A reply is parsed on the model's own serial queue and merged on the main thread. A reply for a load the
// screen did not ask for waits for the screen's next "more"; a reply for another sub-page, or one that a
// re-target or a refresh during the load made stale, is dropped and the current sub-page loaded again. The
// list stays within the long-list bound, and a next page drops the items the list shows already.
//
// Main thread only (the parse works on copies).

#include "KNClasses/Floors/Lists/KNPageModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/Value.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class KNNUserHomeModel : public KNPageModel {
public:
    static constexpr int32_t kPageSize = 15;

    // initWithUserId:UserHomePageID:
    static std::shared_ptr<KNNUserHomeModel> create(int64_t userId, int32_t pageId);
    KNNUserHomeModel(int64_t userId, int32_t pageId);

    // The method of a page; "share/gets" for an unknown one, whose replies give no items.
    static std::string_view methodForPage(int32_t pageId);
    // The key of a page's list in its reply.
    static std::string_view listKeyForPage(int32_t pageId);
    // The feed dictionary a timeline entry is shown as; a null value for an entry that is no dictionary.
    static base::Value feedOfEntry(int32_t pageId, const base::Value& entry, int64_t userId,
                                   const std::string& userName, const std::string& headUrl);

    // Another page of the same member: the rows go at the next load.
    void setRequestMethodWithPageID(int32_t pageId, int64_t userId);
    // The name and head shown on the member's rows.
    void setOwner(std::string userName, std::string headUrl);
    void setCellType(int32_t cellType) { cellType_ = cellType; }
    int32_t cellType() const { return cellType_; }
    // (false, true) the first page or a refresh, (true, true) the next page.
    void loadMore(bool more, bool byUser);
    using KNPageModel::loadMore;
    void load(bool more) override;
    // The items of one reply of the sub-page, in reply order; callable on any thread.
    static Rows itemsOfReply(int32_t pageId, const base::Value& reply, int64_t userId, const std::string& userName,
                             const std::string& headUrl, int32_t cellType, base::Array* entries = nullptr);

    void didStartLoad() override;
    void didFinishLoad(const base::Value& reply) override;
    void didFailLoadWithError(const KCError& error) override;
    void didCancelLoad() override;
    bool isLoadingData() const { return isLoadingData_; }
    bool isUserLoadMore() const { return isUserLoadMore_; }
    size_t preLoadCount() const { return preLoadArray_.size(); }

    int32_t pageId() const { return pageId_; }
    int64_t userId() const { return userId_; }
    bool isFeedListHasMore() const { return isFeedListHasMore_; }
    bool isPageChangeReload() const { return isPageChangeReload_; }
    KNNNewsFeedItemPtr feedAtIndex(size_t index) const;
    // The first row playing the voice; null when none does.
    KNNNewsFeedItemPtr getVoiceFeedItemByVoiceUrl(const std::string& url) const;
    // Counts a play of the voice of the rows that have it; true when one had.
    bool incPlayCountByFeedVoiceUrl(const std::string& url, int32_t count);
    // The same by the voice's id; the feed id is not consulted.
    bool incPlayCountByFeedID(int64_t feedId, int64_t voiceId, int32_t count);
    // The reply entries behind the rows, in the same order.
    const base::Array& entries() const { return entries_; }

protected:
    std::optional<int64_t> feedIdOfRow(const Row& row) const override;

private:
    int64_t userId_ = 0;
    int32_t pageId_ = 0;
    int32_t cellType_ = 0;
    // Merges the reply parsed on the worker (main thread).
    void mergeParsed(const base::Value& reply, Rows items, base::Array entries);
    // Appends the parsed page (trimming the list first), ends the screen's load and tells the observers.
    void mergePreloaded();
    void rememberEntry(const Row& row, const base::Value& entry);
    void rebuildEntries();
    void tellIfSignedIn(const std::function<void(KNModelDelegate&)>& tell);
    // Calls `visit` with each row's voice, as long as it returns false; the row visited last.
    KNNNewsFeedItemPtr findVoiceRow(const std::function<bool(KNNNewsFeedVoice&)>& visit) const;
    // Counts `count` plays on every row whose voice `matches`; true when one did.
    bool countPlays(const std::function<bool(const KNNNewsFeedVoice&)>& matches, int32_t count);

    bool isFeedListHasMore_ = false;
    bool isPageChangeReload_ = false;
    bool isLoadingData_ = false;
    bool isUserLoadMore_ = false;
    Rows preLoadArray_;
    base::Array preLoadEntries_;
    // The reply entry behind each item shown.
    std::map<const KNNNewsFeedItemBase*, base::Value> entryOfItem_;
    // The model's parses, one at a time and in the order the replies came.
    base::DispatchQueue parseQueue_ = base::DispatchQueue::createSerial("homeparse");
    std::string userName_;
    std::string headUrl_;
    base::Array entries_;
    base::SequenceChecker sequence_;
};
