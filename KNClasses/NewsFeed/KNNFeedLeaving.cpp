/*
 * Turns a feed's photo reference into the route parameters of the photo viewer or album.
 */
#include "KNClasses/NewsFeed/KNNFeedLeaving.h"

std::shared_ptr<ui::ViewController> KNNFeedLeaving::photoViewer(const KNNFeedPhotoRef& photo,
                                                                const base::Value& likeInfo) {
    return withoutBar(PhotosRoutes::kPhoto.make({photo.uid, photo.pid, photo.shareId, photo.shareUid, likeInfo}));
}

// The album id comes as a separate, optional argument; the reference's pid plays no part here.
PhotosRoutes::Album KNNFeedLeaving::albumParams(const KNNFeedPhotoRef& album, std::optional<int64_t> albumId,
                                                const base::Value& likeInfo) {
    return {album.uid, albumId, album.shareId, album.shareUid, likeInfo};
}
