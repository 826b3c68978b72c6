/*
 * Requests a member's newest photos and turns the reply into list rows. loadWithUid fills the
 * query and sends it; the base class later passes the reply to dealResult, which builds one item
 * per entry and appends it through addPhoto. The background image is fetched once in the
 * constructor and shared by the items.
 */
#include "KNClasses/Home/UserHome/KNLatestPhotoDataSource.h"

#include "KNClasses/Home/UserHome/KNNHomeRows.h"

#include "core/Skin/KCResManager.h"

KNLatestPhotoDataSource::KNLatestPhotoDataSource() {
    setMethod(std::string(kMethod));
    background_ = KCResManager::sharedInstance()->imageForKey("latest_photo_bg");
}

void KNLatestPhotoDataSource::loadWithUid(int64_t uid) {
    sequence_.check();
    if (method().empty()) {
        return;
    }
    query().set("uid", uid);
    query().set("page_size", kPhotoCount);
    // No page: every reply replaces the list.
    setLoadMore(false);
    // The start is announced before the query goes out, so it comes ahead of any reply.
    didStartLoad();
    sendQuery(query(), method());
}

void KNLatestPhotoDataSource::dealResult(const base::Value& reply) {
    sequence_.check();
    const base::Value& list = reply["photo_list"];
    if (!list.isArray()) {
        return;
    }
    for (const base::Value& entry : list.asArray()) {
        auto photo = std::make_shared<KNLatestPhotoItem>();
        // A missing field does not drop the entry: ids fall back to 0 and addresses to empty text.
        photo->photoId = entryNumber(entry["id"]).value_or(0);
        photo->userId = entryNumber(entry["user_id"]).value_or(0);
        photo->url = entryText(entry["img_head"]).value_or("");
        photo->bigUrl = entryText(entry["img_large"]).value_or("");
        addPhoto(std::move(photo));
    }
}

void KNLatestPhotoDataSource::addPhoto(KNLatestPhotoItemPtr photo) {
    sequence_.check();
    if (!photo) {
        return;
    }
    photo->background = background_;
    resultAry().emplace_back(std::move(photo));
}

KNLatestPhotoItemPtr KNLatestPhotoDataSource::itemAtIndex(size_t index) const {
    return knnHomeRowAt<KNLatestPhotoItem>(resultAry(), index);
}
