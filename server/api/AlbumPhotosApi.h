#pragma once
// The photos of one album, a page at a time: "photos/get" with "aid" and no "pid" answers "photo_list" (page
// from 1, page_size photos, 15 by default), "count" and "album_name". The world's photos of the album come
// first; an album of the home world with more photos than those gets the rest drawn from its id (landscape
// pictures of the image host), so that every album of every home opens with its size. Photos published here
// follow in the album they were uploaded to.

#include "server/ApiRouter.h"

#include "platform/base/Value.h"

#include <optional>
#include <string>

namespace server {

struct AlbumPhotosApi {
    // Whether the call asks for an album page rather than one photo.
    static bool isAlbumPage(const ApiCall& call);
    // `worldPhotos`: the photo records of the feed world, which come first in their albums.
    static base::Value albumPage(ApiCall& call, const base::Value& worldPhotos);
    // One photo of an album by its id, drawn ones included; nothing when no album holds it. A password album
    // wants its password first.
    static std::optional<base::Value> photoOfAlbum(ApiCall& call, const base::Value& worldPhotos, int64_t pid);
    // "photos/getAround": the album page (page_size photos) that holds "pid", with the photo's place in the
    // album from 1 as "index", besides "count" and "album_name".
    static base::Value aroundPage(ApiCall& call, const base::Value& worldPhotos);
    // "photos/getNewUploaded": the newest photos of "uid" (page_size, 3 by default): what the member uploaded
    // here, the newest first, then the albums of the home world, the first album's first; none of an album that
    // a password protects.
    static base::Value newestPhotos(ApiCall& call);
    // The first album of the member's home that no password protects and that holds photos; null for none.
    static base::Value firstOpenAlbum(uint64_t uid);
    // The album of a member's home by its id; null for none.
    static base::Value homeAlbum(int64_t albumId);
    // The id of a photo of that album drawn at `index` (from 0).
    static int64_t drawnPhotoId(int64_t albumId, int64_t index) { return albumId * 100 + index; }
    // The album a member's multi-photo uploads go to when they name none (the phone's album, type 1), and its
    // photos once their closing call came, oldest first.
    static int64_t mobileAlbumId(uint64_t uid) { return kMobileAlbums + static_cast<int64_t>(uid); }
    static base::Array publishedAlbumPhotos(const ApiCall& call, int64_t albumId);
    // The title of a member's album: the phone album's, one created here, or one of the home world; empty for
    // none.
    static std::string albumName(const ApiCall& call, uint64_t uid, int64_t albumId);
    static constexpr int64_t kMobileAlbums = 9300000000000;
};

} // namespace server
