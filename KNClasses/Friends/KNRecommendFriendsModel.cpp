/*
 * Asks the server for suggested people page by page and merges the replies into the list the base
 * holds. load leaves the page it asked for in page_, and didFinishLoad reads it back to decide
 * whether the reply replaces the list or extends it.
 */
#include "KNClasses/Friends/KNRecommendFriendsModel.h"

#include "KNClasses/Floors/FriendsShared/KCFriendItem.h"

#include <algorithm>
#include <limits>

KNRecommendFriendsModel::KNRecommendFriendsModel() {
    setMethod(std::string(kMethod));
    query().set("is_star", base::Value("0"));
    query().set("need_extended_info", base::Value("0"));
    query().set("page_size", base::Value(int64_t{kPageSize}));
    query().set("photo_count", base::Value("0"));
    query().set("head_url_switch", base::Value(int64_t{31}));
}

void KNRecommendFriendsModel::load(bool more) {
    sequence_.check();
    if (method().empty()) {
        return;
    }
    const auto held = static_cast<int64_t>(people().size());
    if (more) {
        if (held >= total()) {
            return;
        }
        // With 20 a page, 20 people held ask for page 2 and 40 for page 3.
        page_ = static_cast<int32_t>(held / pageSize()) + 1;
    } else {
        page_ = 1;
    }
    setCurrentPageIdx(page_);
    query().set("page", page_);
    query().set("page_size", pageSize());
    sendQuery(query(), method());
    didStartLoad();
}

void KNRecommendFriendsModel::didFinishLoad(const base::Value& reply) {
    sequence_.check();
    if (page_ == 1) {
        clearPeople();
    }
    setResult(reply);
    // Clamped before narrowing: -1 becomes 0, and a total beyond 32 bits becomes the largest
    // int32_t instead of wrapping.
    setTotal(static_cast<int32_t>(
        std::clamp<int64_t>(KCFriendItem::integerOf(reply["total"]), 0, std::numeric_limits<int32_t>::max())));
    appendPeople(reply["friends"]);
    KNModel::didFinishLoad(reply);
}
