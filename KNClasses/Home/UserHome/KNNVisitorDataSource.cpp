#include "KNClasses/Home/UserHome/KNNVisitorDataSource.h"
#include "KNClasses/Home/UserHome/KNNHomeRows.h"

#include "platform/gfx/Screen.h"

KNNVisitorDataSource::KNNVisitorDataSource() {
    setMethod(std::string(kMethod));
    setPageSize(kVisitorPageSize);
}

void KNNVisitorDataSource::loadWithUid(int64_t uid) {
    query().set("uid", std::to_string(uid));
    query().set("head_url_switch", gfx::Screen::scale() > 1 ? 2 : 1);
    load(false);
}

void KNNVisitorDataSource::didFinishLoad(const base::Value& reply) {
    resultAry().clear();
    const base::Value& list = reply["visitor_list"];
    if (list.isArray()) {
        for (const base::Value& entry : list.asArray()) {
            const int64_t id = entry["uid"].asInt64().value_or(0);
            if (id == 0) {
                continue;
            }
            auto item = std::make_shared<KNNVisitorItem>();
            item->userId = id;
            item->name = std::string(entry["user_name"].asString().value_or(""));
            item->headUrl = std::string(entry["head_url"].asString().value_or(""));
            item->time = base::Date(static_cast<double>(entry["time"].asInt64().value_or(0)) / 1000.0);
            resultAry().emplace_back(std::move(item));
        }
    }
    setTotal(static_cast<int32_t>(reply["count"].asInt64().value_or(static_cast<int64_t>(resultAry().size()))));
    KNModel::didFinishLoad(reply);
}

KNNVisitorItemPtr KNNVisitorDataSource::itemAtIndex(size_t index) const {
    return knnHomeRowAt<KNNVisitorItem>(resultAry(), index);
}
