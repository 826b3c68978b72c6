#include "KNClasses/Home/UserHome/KNNUserAlbumDataSource.h"
#include "KNClasses/Home/UserHome/KNNHomeRows.h"

KNNUserAlbumDataSource::KNNUserAlbumDataSource() {
    setMethod(std::string(kMethod));
    setPageSize(kAlbumPageSize);
}

void KNNUserAlbumDataSource::loadWithUid(int64_t uid, bool more) {
    loadMore_ = more;
    query().set("uid", std::to_string(uid));
    load(more);
}

void KNNUserAlbumDataSource::didFinishLoad(const base::Value& reply) {
    if (!loadMore_) {
        resultAry().clear();
    }
    const base::Value& list = reply["album_list"];
    if (list.isArray()) {
        for (const base::Value& entry : list.asArray()) {
            auto item = std::make_shared<KNNUserAlbumItem>();
            item->albumId = entry["id"].asInt64().value_or(0);
            item->coverUrl = std::string(entry["cover"].asString().value_or(""));
            item->name = std::string(entry["name"].asString().value_or(""));
            item->photosCount = std::to_string(entry["size"].asInt64().value_or(0)) + "张";
            item->hasPassword = entry["has_password"].asInt64().value_or(0) == 1;
            resultAry().emplace_back(std::move(item));
        }
    }
    setTotal(static_cast<int32_t>(reply["count"].asInt64().value_or(static_cast<int64_t>(resultAry().size()))));
    KNModel::didFinishLoad(reply);
}

KNNUserAlbumItemPtr KNNUserAlbumDataSource::itemAtIndex(size_t index) const {
    return knnHomeRowAt<KNNUserAlbumItem>(resultAry(), index);
}
