// A home's timelines come from the network: a "status/gets", "blog/gets" or "share/gets" reply (the first byte
// chooses the sub-page) must give items whatever the JSON holds, each with an id, statuses with a forward only
// under a forward's code and blogs with a visibility the cells know.
#include "KNClasses/Floors/NewsFeedModel/Neighbours/KNNUserHomeFeedItems.h"
#include "KNClasses/Home/UserHome/KNNUserHomeModel.h"

#include "core/Skin/KCResManager.h"

#include "platform/base/Json.h"

#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static const bool ready = [] {
        KCResManager::sharedInstance();
        return true;
    }();
    (void)ready;
    static constexpr int32_t kPages[] = {204, 205, 206, 207, 403, 404, 405, 999};
    const int32_t page = kPages[data[0] % std::size(kPages)];
    const base::Value reply = base::Json::read(std::span<const uint8_t>(data + 1, size - 1)).value_or(base::Value());
    base::Array entries;
    const auto items = KNNUserHomeModel::itemsOfReply(page, reply, 200000001, "王小明", "", 0, &entries);
    if (entries.size() != items.size()) {
        std::abort();
    }
    for (const auto& row : items) {
        const auto item = std::any_cast<KNNNewsFeedItemPtr>(row);
        if (!item || item->feedId() == 0) {
            std::abort();
        }
    }
    const base::Value& list = reply[KNNUserHomeModel::listKeyForPage(page)];
    for (const base::Value& entry : list.asArray()) {
        if (const auto status = KNNUserHomeStatusFeedItemClass::getNewsFeedWithData(entry, 0)) {
            const int32_t type = status->type();
            const bool forward = type == 504 || type == 2109;
            if ((forward && !status->originInfo()) || (type != 580 && !forward && status->originInfo())) {
                std::abort();
            }
            status->relayoutWithCellType(3);
        }
        if (const auto blog = KNNUserHomeBlogFeedItemClass::getNewsFeedWithData(entry, 0)) {
            blog->relayoutWithCellType(1);
        }
    }
    return 0;
}
