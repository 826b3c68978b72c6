/*
 * Asks the server for the albums, filters the answer into a list and tells a weakly held delegate
 * how it went. A flag lets one request run at a time, and both outcomes clear it. Rows are offset
 * by one against the list, which itemForRowAtIndexPath undoes.
 */
#include "KNClasses/Photos/KNNetworkAlbumDataSource.h"

#include "KCCommon/KCMainUser.h"

std::shared_ptr<KNNetworkAlbumDataSource> KNNetworkAlbumDataSource::create() {
    auto source = std::make_shared<KNNetworkAlbumDataSource>();
    // Must follow make_shared: weak_from_this yields an empty pointer until a shared_ptr owns the
    // object, and the replies would then be dropped.
    source->loadAlbumsFromNetwork();
    return source;
}

const KNAlbumItem* KNNetworkAlbumDataSource::itemForRowAtIndexPath(int row) const {
    sequence_.check();
    // With three albums, rows 1 to 3 give indexes 0 to 2, while 0 and 4 give null. Testing row < 1
    // first keeps negatives out of the unsigned cast. The pointer returned holds only until the
    // next successful load refills the list.
    if (row < 1 || static_cast<size_t>(row) > albums_.size()) {
        return nullptr;
    }
    return &albums_[static_cast<size_t>(row) - 1];
}

void KNNetworkAlbumDataSource::loadAlbumsFromNetwork() {
    sequence_.check();
    const auto main = KCMainUser::sharedInstance();
    if (isRequesting_ || main->sessionKey().empty()) {
        return;
    }
    isRequesting_ = true;
    request_ = KCBaseRequest::create();
    request_->setAutoShowError(false);
    std::weak_ptr<KNNetworkAlbumDataSource> weak = weak_from_this();
    request_->setOnCompletion([weak](const base::Value& reply) {
        if (const auto source = weak.lock()) {
            source->requestDidSucceed(reply);
        }
    });
    request_->setOnError([weak](const KCError&) {
        if (const auto source = weak.lock()) {
            source->requestDidError();
        }
    });
    request_->sendQuery(base::Dictionary{{"session_key", base::Value(main->sessionKey())},
                                         {"uid", base::Value(main->userId().value_or(0))},
                                         {"page_size", base::Value(kPageSize)},
                                         {"all_album", base::Value(int64_t{1})}},
                        kMethod);
}

void KNNetworkAlbumDataSource::requestDidSucceed(const base::Value& reply) {
    sequence_.check();
    // A reply that is not a dictionary keeps the former list, yet the delegate still hears that
    // loading finished.
    if (reply.isDictionary()) {
        albums_.clear();
        const base::Value& list = reply.find("album_list");
        for (const base::Value& entry : list.asArray()) {
            if (!entry.isDictionary()) {
                continue;
            }
            KNAlbumItem album = KNAlbumItem::initWithDictionary(entry);
            // Albums the member cannot upload into.
            if (album.albumType != 2 && album.albumType != 3) {
                albums_.push_back(std::move(album));
            }
        }
    }
    // Cleared before the delegate is told, so that it can start another load from its callback.
    isRequesting_ = false;
    if (const auto delegate = delegate_.lock()) {
        delegate->dataLoadFinish();
    }
}

KCError KNNetworkAlbumDataSource::loadFailedError() {
    return KCError::errorWithCode(kLoadFailedCode, kLoadFailedText);
}

void KNNetworkAlbumDataSource::requestDidError() {
    sequence_.check();
    isRequesting_ = false;
    if (const auto delegate = delegate_.lock()) {
        delegate->dataLoadError(loadFailedError());
    }
}
