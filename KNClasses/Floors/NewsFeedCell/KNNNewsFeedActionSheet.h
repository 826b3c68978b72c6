#pragma once
// The sheet of the more button of a feed cell: one entry per bit of the operation mask (send to a friend,
// collect, special follow, block, delete in red), then "取消". A chosen entry reports its action code with the
// feed to the delegate.
//
// The shown sheet holds this object through its entries' blocks, so the screen may drop it once shown.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedCell/NewsFeedTableCellDelegate.h"

#include "KNClasses/Floors/Components/Alert/KVActionSheet.h"

#include <memory>
#include <optional>
#include <string>

class KNNNewsFeedActionSheet : public std::enable_shared_from_this<KNNNewsFeedActionSheet> {
public:
    static constexpr std::string_view kMoreOperationsTitle = "更多操作";

    KNNNewsFeedActionSheet() : KNNNewsFeedActionSheet(0, std::string(), nullptr) {}
    KNNNewsFeedActionSheet(int32_t operatingType, std::optional<std::string> title, KNNFeedItemPtr item);

    // A new sheet of the mask's entries; it is on the dimming window once made, so show it.
    std::shared_ptr<KVActionSheet> getActionSheet();
    void showActionSheetWithView(const std::shared_ptr<ui::View>& view);

    const KNNFeedItemPtr& item() const { return item_; }
    void setItem(KNNFeedItemPtr item) { item_ = std::move(item); }
    const std::string& sheetTitle() const { return sheetTitle_; }
    void setSheetTitle(std::string title) { sheetTitle_ = std::move(title); }
    std::shared_ptr<NewsFeedTableCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<NewsFeedTableCellDelegate>& delegate) { delegate_ = delegate; }
    int32_t operation() const { return operation_; }
    void setOperation(int32_t operation) { operation_ = operation; }

private:
    void report(KNNFeedActionCode code);

    KNNFeedItemPtr item_;
    std::string sheetTitle_;
    std::weak_ptr<NewsFeedTableCellDelegate> delegate_;
    int32_t operation_ = 0;
};
