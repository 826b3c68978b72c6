/*
 * Loads a member's albums page by page and turns each reply into items at the end of resultAry().
 * loadWithUid starts a request, dealResult reads the reply and addAlbum gives each item the three
 * pictures fetched in the constructor, so the albums of one source share them.
 */
#include "KNClasses/Home/UserHome/KNNUserAlbumDataSource.h"
#include "KNClasses/Home/UserHome/KNNHomeRows.h"

#include "core/Skin/KCResManager.h"

KNNUserAlbumDataSource::KNNUserAlbumDataSource() {
    KCResManager& skin = *KCResManager::sharedInstance();
    background_ = skin.imageForKey("album_folder");
    albumIcon_ = skin.imageForKey("album_icon");
    infoLabel_ = skin.imageForKey("album_label");
    setMethod(std::string(kMethod));
    setPageSize(kAlbumPageSize);
}

void KNNUserAlbumDataSource::loadWithUid(int64_t uid, bool more) {
    sequence_.check();
    if (method().empty()) {
        return;
    }
    // The uid must be in the query before load() starts the request.
    query().set("uid", uid);
    load(more);
}

void KNNUserAlbumDataSource::dealResult(const base::Value& reply) {
    sequence_.check();
    const base::Value& list = reply["album_list"];
    // A reply without a list adds nothing and leaves the albums already held as they are.
    if (!list.isArray()) {
        return;
    }
    for (const base::Value& entry : list.asArray()) {
        auto item = std::make_shared<KNNUserAlbumItem>();
        // Missing fields fall back to 0 or empty text; the album is still added.
        item->albumId = entryNumber(entry["id"]).value_or(0);
        item->name = entryText(entry["title"]).value_or("");
        // Takes main_img first, then img, then an empty address.
        item->coverUrl = entryText(entry["main_img"]).value_or(entryText(entry["img"]).value_or(""));
        // Without a size the count stays empty, which the grid cell reads as 0 and answers with
        // the default cover.
        if (const auto size = entryNumber(entry["size"])) {
            item->photosCount = std::to_string(static_cast<int32_t>(*size));
        }
        // The flag may come as the text "true" or as a number other than 0.
        item->hasPassword =
            entry["has_password"].asString() == "true" || entryNumber(entry["has_password"]).value_or(0) != 0;
        addAlbum(std::move(item));
    }
}

void KNNUserAlbumDataSource::addAlbum(KNNUserAlbumItemPtr album) {
    sequence_.check();
    album->background = background_;
    album->albumIcon = albumIcon_;
    album->infoLabel = infoLabel_;
    resultAry().emplace_back(std::move(album));
}

KNNUserAlbumItemPtr KNNUserAlbumDataSource::itemAtIndex(size_t index) const {
    return knnHomeRowAt<KNNUserAlbumItem>(resultAry(), index);
}
