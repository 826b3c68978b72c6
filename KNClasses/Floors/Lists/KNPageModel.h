#pragma once
// The list model of long lists: 30 rows a page, a page index of its own for searches, a refresh that empties
// the rows when its first page arrives, and two clean-ups for feed lists (keeping a long list bounded, and
// dropping items of a new page that the list already shows).
//
// Which rows are feed items is the subclass's knowledge: feedIdOfRow answers a row's feed id (0 when it has
// none) for feed rows and nothing for any other row; the base knows no feed rows.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNModel.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <optional>

class KNPageModel : public KNModel {
public:
    static constexpr int32_t kPageModelPageSize = 30;
    // The bound of long lists: from kTrimFloor rows on, a page that would bring the list to kTrimCeiling rows
    // or more first drops kTrimCount rows from its middle.
    static constexpr size_t kTrimFloor = 60;
    static constexpr size_t kTrimCeiling = 201;
    static constexpr size_t kTrimCount = 30;

    static std::shared_ptr<KNPageModel> create() { return std::make_shared<KNPageModel>(); }
    KNPageModel();

    // Records the flag as loadMore; then, with a method, counts the page (the search page while searching)
    // on or back to 1 and sends the query. It never holds back for a loaded total.
    void load(bool more) override;
    // A refresh (loadMore false) empties the rows. Nothing else: the subclass that calls it ends the load,
    // keeps the reply and tells the observers itself.
    void didFinishLoad(const base::Value& reply) override;

    void checkAndRemoveResultArrayDataWithWillLoadCnt(int32_t willLoadCount);
    // Removes from `rows` every feed item whose non-zero feed id a loaded row has too.
    void checkAndRemoveSameNewsFeed(Rows& rows) const;

    int32_t totalPage() const { return totalPage_; }
    bool loadMore() const { return loadMore_; }
    void setLoadMore(bool more) { loadMore_ = more; }

protected:
    void setTotalPage(int32_t pages) { totalPage_ = pages; }
    // The feed id of a feed row; nothing for a row that is no feed item.
    virtual std::optional<int64_t> feedIdOfRow(const Row& row) const {
        (void)row;
        return std::nullopt;
    }

private:
    int32_t totalPage_ = 0;
    bool loadMore_ = false;
    base::SequenceChecker sequence_;
};
