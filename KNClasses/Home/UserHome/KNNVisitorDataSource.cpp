/*
 * Asks the server for a page of visitors and turns the reply into KNNVisitorItem rows. Both ways
 * of loading end in sendVisitorQuery, which completes the shared query and sends it; dealResult
 * then reads the reply into resultAry().
 */
#include "KNClasses/Home/UserHome/KNNVisitorDataSource.h"
#include "KNClasses/Home/UserHome/KNNHomeRows.h"

#include "platform/gfx/Screen.h"

KNNVisitorDataSource::KNNVisitorDataSource() {
    setMethod(std::string(kMethod));
    setPageSize(kVisitorPageSize);
}

void KNNVisitorDataSource::loadWithUid(int64_t uid) {
    sequence_.check();
    if (method().empty()) {
        return;
    }
    // The uid stays in the shared query, so a later load() on this source asks for the same member
    // again.
    query().set("uid", uid);
    sendVisitorQuery();
}

void KNNVisitorDataSource::load() {
    sequence_.check();
    if (!method().empty()) {
        sendVisitorQuery();
    }
}

void KNNVisitorDataSource::sendVisitorQuery() {
    sequence_.check();
    query().set("page_size", kVisitorPageSize);
    // Sized heads for the screens the server has them for; any other screen keeps what was asked before.
    const double scale = gfx::Screen::scale();
    if (scale == 2.0 || scale == 1.0) {
        query().set("head_url_switch", scale == 2.0 ? 2 : 1);
    }
    // One page only: every reply replaces the list.
    setLoadMore(false);
    didStartLoad();
    sendQuery(query(), method());
}

void KNNVisitorDataSource::dealResult(const base::Value& reply) {
    sequence_.check();
    const base::Value& list = reply["visitor_list"];
    // A reply without a visitor array adds no rows and is not treated as an error here.
    if (!list.isArray()) {
        return;
    }
    for (const base::Value& entry : list.asArray()) {
        auto item = std::make_shared<KNNVisitorItem>();
        item->userId = entryNumber(entry["user_id"]).value_or(0);
        item->name = entryText(entry["user_name"]).value_or("");
        const base::Value& urls = entry["user_urls"];
        // The first address present wins: head_url, then tiny_url, then user_head, and an empty
        // string if the reply has none.
        item->headUrl = entryText(urls["head_url"])
                            .value_or(entryText(urls["tiny_url"]).value_or(entryText(entry["user_head"]).value_or("")));
        // The reply counts in milliseconds and base::Date in seconds, so 1500 becomes 1.5. Without
        // a number the time stays unset and the grid shows no day.
        if (const auto time = entry["time"].asDouble()) {
            item->time = base::Date(*time / 1000.0);
        }
        resultAry().emplace_back(std::move(item));
    }
}

KNNVisitorItemPtr KNNVisitorDataSource::itemAtIndex(size_t index) const {
    return knnHomeRowAt<KNNVisitorItem>(resultAry(), index);
}
