/*
 * Turns an operation mask into a sheet of entries and passes the chosen one to the delegate. A
 * fixed table links each mask bit to its title and action code; getActionSheet walks it, and the
 * entries' blocks lead to report. The mask and title are read when the sheet is made, the feed and
 * delegate only when an entry is tapped.
 */
#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedActionSheet.h"

#include "KNClasses/Floors/NewsFeedCell/KNNNewsFeedOperationManger.h"

#include "platform/base/MainThread.h"

#include <array>

namespace {

struct Entry {
    int32_t bit;
    const char* title;
    KNNFeedActionCode code;
};

// The order here is the order in which entries are added, whatever the mask. A new operation needs
// a row here to appear.
constexpr std::array<Entry, 5> kEntries = {{
    {KNNFeedOperationSendToFriend, "发送给好友", KNNFeedActionCode::SendToFriend},
    {KNNFeedOperationCollect, "收藏新鲜事", KNNFeedActionCode::Collect},
    {KNNFeedOperationSpecialFollow, "加为特别关注", KNNFeedActionCode::SpecialFollow},
    {KNNFeedOperationBlock, "屏蔽该好友", KNNFeedActionCode::BlockFriend},
    {KNNFeedOperationDelete, "删除新鲜事", KNNFeedActionCode::Delete},
}};

} // namespace

KNNNewsFeedActionSheet::KNNNewsFeedActionSheet(int32_t operatingType, std::optional<std::string> title,
                                               KNNFeedItemPtr item)
    : item_(std::move(item)), sheetTitle_(title.value_or(std::string())), operation_(operatingType) {}

std::shared_ptr<KVActionSheet> KNNNewsFeedActionSheet::getActionSheet() {
    base::assertMainThread();
    // An empty title would leave an empty line over the entries.
    auto sheet = KVActionSheet::sheetWithTitle(sheetTitle_.empty() ? std::nullopt : std::optional(sheetTitle_));
    // Needs an object already owned by a shared_ptr; otherwise this throws.
    auto self = shared_from_this();
    for (const Entry& entry : kEntries) {
        // A mask with only the collect and delete bits gives those two entries and cancel; a mask
        // of 0 gives cancel alone.
        if ((operation_ & entry.bit) == 0) {
            continue;
        }
        auto block = [self, code = entry.code] { self->report(code); };
        if (entry.bit == KNNFeedOperationDelete) {
            sheet->setDestructiveButtonWithTitle(entry.title, block);
        } else {
            sheet->addButtonWithTitle(entry.title, block);
        }
    }
    sheet->setCancelButtonWithTitle("取消", nullptr);
    return sheet;
}

void KNNNewsFeedActionSheet::showActionSheetWithView(const std::shared_ptr<ui::View>& view) {
    base::assertMainThread();
    getActionSheet()->showInView(view);
}

void KNNNewsFeedActionSheet::report(KNNFeedActionCode code) {
    // The delegate is held weakly, so a choice made after the screen has gone is dropped.
    if (auto delegate = delegate_.lock()) {
        delegate->newsFeedTableCellAction(static_cast<int32_t>(code), item_);
    }
}
