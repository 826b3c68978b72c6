#include "KNClasses/NewsFeed/KNNFeedLeaving.h"

#include "KCCommon/KCBaseRequest.h"
#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KNClasses/Shell/Screens/KNNavigationController.h"

#include "platform/base/WeakCallback.h"

std::shared_ptr<ui::ViewController> KNNFeedLeaving::photoViewer(const KNNFeedPhotoRef& photo,
                                                                const base::Value& likeInfo) {
    const auto viewer = PhotosRoutes::kPhoto.make({photo.uid, photo.pid, photo.shareId, photo.shareUid, likeInfo});
    if (!viewer) {
        return nullptr;
    }
    auto wrapper = KNNavigationController::create(viewer);
    wrapper->setNavigationBarHidden(true, false);
    return wrapper;
}

PhotosRoutes::Album KNNFeedLeaving::albumParams(const KNNFeedPhotoRef& album, std::optional<int64_t> albumId,
                                                const base::Value& likeInfo) {
    return {album.uid, albumId, album.shareId, album.shareUid, likeInfo};
}

void KNNFeedLeaving::askAlbumOfPhoto(const KNNFeedPhotoRef& photo, KNBaseViewController& shown, AlbumFound found) {
    auto request = KCBaseRequest::create();
    request->setAutoShowError(false);
    request->setOnCompletion(
        base::bindWeak(&shown, [found = std::move(found)](KNBaseViewController& screen, const base::Value& reply) {
            found(screen, reply.find("album_id").asInt64());
        }));
    request->setOnError(base::bindWeak(&shown, [](KNBaseViewController& screen, const KCError& error) {
        screen.showSimpleHUD(error.titleForError());
    }));
    request->sendQuery(base::Dictionary{{"session_key", KCMainUser::getInstance()->sessionKey()},
                                        {"pid", KNRouteValue::id(photo.pid)},
                                        {"uid", KNRouteValue::id(photo.uid)}},
                       "photos/get");
}
