#pragma once
// One feed list of a screen, loaded page by page with "feed/get" and switched among the nine list types
// (100 whole feed, 101 special focus, 102 statuses, 103 photos, 104 places, 105 shares, 106 blogs, 107 a
// shorter whole feed, 108 the whole feed again). Replies and cached pages are parsed into items on the model's
// own serial queue, in the order they came; the rows change only on the main thread, and a new first page
// waits (needSetResultAry) while the screen's table measures its rows. The first pages of the main and
// recommended feeds go to the feed cache.
//
// A list switch during a load drops the reply in flight and asks for the first page of the new list; a
// sign-out while a page is parsed leaves the rows as they were. The list keeps about 200 rows at most.
//
// The screen that shows the rows implements KNNNewsFeedListObserver beside KNModelDelegate.
//
// Main thread, but for the parsing it starts.

#include "KNClasses/Floors/Lists/KNPageModel.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Floors/NewsFeedModel/KNNNewsFeedListObserver.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KNNNewsFeedListModel : public KNPageModel {
public:
    using Items = std::vector<KNNNewsFeedItemPtr>;

    static constexpr int32_t kFeedPageSize = 15;
    // The feed screen reads the cache this many feeds at a time.
    static constexpr int32_t kCacheReadCount = 10;
    static constexpr std::string_view kMethod = "feed/get";
    static constexpr std::string_view kTimeOrderDefault = "time_order";
    static constexpr std::string_view kRefreshRecord = "newsfeedrefresh";
    static constexpr std::string_view kRenderRecord = "newsfeedrender";
    // The screen the statistics records name.
    static constexpr std::string_view kFeedScreenClass = "KNNewsFeedNativeViewController";

    // initWithType:
    static std::shared_ptr<KNNNewsFeedListModel> create(int32_t listType);
    explicit KNNNewsFeedListModel(int32_t listType);

    // The type codes a list type asks for; nothing for a list type outside 100..108.
    static std::optional<std::string> feedTypeStringForListType(int32_t listType);

    // --- Loading
    // Switches to another list; the reply in flight, if any, is dropped.
    void reset(int32_t listType);
    // The screens' entry: a page the user asks for is shown when it arrives; one loaded ahead is kept back
    // until the user asks for more.
    void loadMore(bool more, bool byUser);
    using KNPageModel::loadMore;
    void load(bool more) override;
    void cancelCurrenRequest();
    // Feeds read from the cache by the screen, parsed and shown like a page.
    void getCellArrayFormCacheData(const base::Array& feeds, bool isLoadMore);
    // A first page held back while the table measured: shown now (true), once.
    bool checkNeedFetchModelData();
    // Whether the screen may change its rows now.
    bool controllerIsReady() const;

    void didFinishLoad(const base::Value& reply) override;
    void didFailLoadWithError(const KCError& error) override;
    void didCancelLoad() override;

    // --- Rows
    KNNNewsFeedItemPtr feedAtIndex(int64_t index) const;
    size_t rowCount() const { return resultAry().size(); }
    // Voices of the shown statuses, photos and shared photos; the feed id is not compared.
    KNNNewsFeedItemPtr getVoiceFeedItemByVoiceUrl(const std::string& url) const;
    bool incPlayCountByFeedID(int64_t feedId, int64_t voiceId, int32_t count);
    bool incPlayCountByFeedVoiceUrl(const std::string& url, int32_t count);
    // A plain fetch of an advert tracking URL; its answer is ignored.
    void sendCPCLogRequest(const std::string& url);

    // --- Request identifiers
    void setRequestIdeArrayWithDoubleObject(double value);
    void cancelAllPreRequest();
    bool delRequestIdeArrayByiden(const std::string& identifier);

    // --- State
    int32_t newsFeedListType() const { return newsFeedListType_; }
    bool focused() const { return focused_; }
    int32_t cellType() const { return cellType_; }
    void setCellType(int32_t cellType) { cellType_ = cellType; }
    const std::optional<std::string>& feedTypeString() const { return feedTypeString_; }
    // The one loading flag of the list, cleared on every end of a load: reply, failure, cancel or a sign-out.
    bool isLoadingData() const { return isLoadding(); }
    bool isPageChangeReload() const { return isPageChangeReload_; }
    bool needSetResultAry() const { return needSetResultAry_; }
    bool isFeedListHasMore() const { return isFeedListHasMore_; }
    void setIsFeedListHasMore(bool more) { isFeedListHasMore_ = more; }
    bool isUserLoadMore() const { return isUserLoadMore_; }
    int32_t autoIncNumber() const { return autoIncNumber_; }
    const Items& preLoadArray() const { return preLoadArray_; }
    int32_t newsPreLoadType() const { return 0; }

protected:
    std::optional<int64_t> feedIdOfRow(const Row& row) const override;

private:
    void setListType(int32_t listType);
    void tellObservers(const std::function<void(KNNNewsFeedListObserver&)>& tell);
    bool isSignedIn() const;
    // The parsed items of a page become preLoadArray (a page that yields nothing leaves it).
    void takeParsedItems(Items items, bool isLoadMore);
    void applyReplyItems(Items items, bool hasMore, int32_t replyListType);
    void applyCacheItems(Items items, bool isLoadMore, int32_t readListType);
    // Puts preLoadArray into the rows between detaching and attaching the table; false when the screen was
    // measuring and the first page waits.
    bool showPreloaded(bool isLoadMore, bool holdWhileRowsShown);
    // Parses on the model's parse queue and hands the items to `done` on the main thread, while a member is signed
    // in and the model lives.
    void parseOffMain(base::Value feeds, std::function<void(KNNNewsFeedListModel&, Items)> done,
                      std::function<void()> beforeReturn = {});
    std::vector<std::string> refreshExtras() const;
    template <class Visit> bool forEachVoiceRow(Visit&& visit) const;

    int32_t newsFeedListType_ = 100;
    bool focused_ = false;
    int32_t cellType_ = 2;
    std::optional<std::string> feedTypeString_;
    bool isPageChangeReload_ = false;
    int32_t autoIncNumber_ = 0;
    bool needSetResultAry_ = false;
    bool isFeedListHasMore_ = false;
    bool isUserLoadMore_ = false;
    Items preLoadArray_;
    // The member whose load is in flight: a reply for anyone else is dropped.
    int64_t loadUserId_ = 0;
    // The model's parses, one at a time and in the order the pages came.
    base::DispatchQueue parseQueue_ = base::DispatchQueue::createSerial("feedlistparse");
    base::SequenceChecker sequence_;
};
