#pragma once
// The photos of one album or one owner, 15 a page, paged in both directions: a viewer opened at one photo
// holds the pages around it and asks for the page before or after. The list always holds the consecutive
// server pages minPageIndex ... maxPageIndex, every one but the last full. An album screen and the viewer it
// opens share one model.
//
// While the network is unreachable a page that was answered before comes from the stored replies
// (KNTempPhotoDataCahce) and the observers hear modelDidHitCache instead of modelDidFinishLoad.
//
// Main thread only.

#include "KNClasses/Floors/Lists/KNPageModel.h"

#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNPhotoItem.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Observers that also want to hear that a stored reply stood in for the network.
class KNPhotoListModelDelegate : public KNModelDelegate {
public:
    virtual void modelDidHitCache(KNModel& model) { (void)model; }
};

class KNPhotoListModel : public KNPageModel {
public:
    static constexpr int32_t kPhotoPageSize = 15;
    // Directions of a load.
    static constexpr int kNext = 0;
    static constexpr int kPrevious = 1;

    static std::shared_ptr<KNPhotoListModel> create() { return std::make_shared<KNPhotoListModel>(); }
    static std::shared_ptr<KNPhotoListModel> createWithAid(int64_t albumId, int64_t userId);
    static std::shared_ptr<KNPhotoListModel> createWithUid(int64_t userId);
    KNPhotoListModel();

    // Nothing past the end.
    std::shared_ptr<KNPhotoItem> photoItemForIndex(size_t index) const;
    size_t count() const { return resultAry().size(); }

    void load(bool more) override;
    void loadMoreWithDir(int direction);
    // Starts over from page 1, emptying the list.
    void loadMoreAndForceCleanWithDir(int direction);

    bool hasPreviousMore() const { return minPageIndex_ > 1; }
    bool hasNextMore() const { return int64_t(maxPageIndex()) < totalPage(); }
    bool hasMorePages() const { return hasPreviousMore() || hasNextMore(); }

    const std::string& title() const { return title_; }
    std::optional<int64_t> userId() const { return userId_; }
    void setUserId(std::optional<int64_t> id) { userId_ = id; }
    std::optional<int64_t> albumId() const { return albumId_; }
    void setAlbumId(std::optional<int64_t> id) { albumId_ = id; }
    int loadDir() const { return loadDir_; }
    uint32_t minPageIndex() const { return minPageIndex_; }
    uint32_t maxPageIndex() const;
    // The photos of the last merged reply; the viewer moves its index by their count after a previous page.
    const std::vector<std::shared_ptr<KNPhotoItem>>& currentLoadPhotoItems() const { return currentLoadPhotoItems_; }

    void didFinishLoad(const base::Value& reply) override;
    void didFailLoadWithError(const KCError& error) override;
    void didCancelLoad() override;
    // Takes a reply into the list (dealResult:).
    void dealResult(const base::Value& reply);

private:
    void sendQueryToLoading();
    void announceStart();

    std::string title_;
    std::optional<int64_t> userId_;
    std::optional<int64_t> albumId_;
    int loadDir_ = kNext;
    uint32_t minPageIndex_ = 1;
    std::vector<std::shared_ptr<KNPhotoItem>> currentLoadPhotoItems_;
    base::SequenceChecker sequence_;
};
