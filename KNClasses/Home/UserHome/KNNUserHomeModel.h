#pragma once
// The typed timelines of a member's home: blogs (204, "blog/gets"), statuses (205, "status/gets"), shares (206,
// "share/gets" type 0) and favourites (207, "share/gets" type 1), paged. Each entry of a reply becomes the feed
// item its feed cell shows (a status as a status feed, a blog as a blog feed, shares as they come), owned by
// the member; the reply's entries stay readable beside the items.
//
// Main thread only.

#include "KNClasses/NewsFeedModel/KNNNewsFeedItemBase.h"
#include "KNClasses/Shell/Lists/KNPageModel.h"

#include "platform/base/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNNUserHomeModel : public KNPageModel {
public:
    static constexpr int32_t kPageSize = 10;

    // initWithUserId:UserHomePageID:
    static std::shared_ptr<KNNUserHomeModel> create(int64_t userId, int32_t pageId);
    KNNUserHomeModel(int64_t userId, int32_t pageId);

    // The method of a page; nothing outside 204..207.
    static std::optional<std::string_view> methodForPage(int32_t pageId);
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
    void loadMore(bool more, bool byUser);
    using KNPageModel::loadMore;

    void didFinishLoad(const base::Value& reply) override;

    int32_t pageId() const { return pageId_; }
    int64_t userId() const { return userId_; }
    bool isFeedListHasMore() const { return isFeedListHasMore_; }
    bool isPageChangeReload() const { return isPageChangeReload_; }
    KNNNewsFeedItemPtr feedAtIndex(size_t index) const;
    // Counts a play of the voice of the rows that have it; true when one had.
    bool incPlayCountByFeedVoiceUrl(const std::string& url, int32_t count);
    // The reply entries behind the rows, in the same order.
    const base::Array& entries() const { return entries_; }

protected:
    std::optional<int64_t> feedIdOfRow(const Row& row) const override;

private:
    int64_t userId_ = 0;
    int32_t pageId_ = 0;
    int32_t cellType_ = 0;
    bool isFeedListHasMore_ = false;
    bool isPageChangeReload_ = false;
    std::string userName_;
    std::string headUrl_;
    base::Array entries_;
};
