/*
 * Builds one "page/becomeFan" call per page id and sends them together as a batch through the base
 * class.
 */
#include "KCCommon/KCPagesFocusRequest.h"

#include "KCCommon/KCMainUser.h"

void KCPagesFocusRequest::focusPagesBatchRequest(const std::vector<int64_t>& pageIds, const std::string& misc) {
    sequence_.check();
    if (pageIds.empty()) {
        return;
    }
    // Read once before the loop, so the calls of one batch carry the same session key even if it
    // changes meanwhile.
    const std::string sessionKey = KCMainUser::sharedInstance()->sessionKey();
    for (const int64_t page : pageIds) {
        requestAry().push_back(base::Value(base::Dictionary{{"misc", base::Value(misc)},
                                                            {"session_key", base::Value(sessionKey)},
                                                            {"page_id", base::Value(page)},
                                                            {"method", base::Value("page/becomeFan")}}));
    }
    sendBatchQuery();
}
