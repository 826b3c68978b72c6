#pragma once
// The last reply of each photo request, kept in the page cache's folder for use while offline: one photo,
// one album, or one page of an album's photos. A file is named by the MD5 of a key made from the signed-in
// account and the request's parameters, and is not entered in the page cache's map, so its trimming leaves the
// file alone; only emptying the whole cache removes it.
//
// Main thread only.

#include "platform/base/Value.h"

#include <optional>
#include <string>

class KNTempPhotoDataCahce {
public:
    enum Type { kPhoto = 0, kAlbum = 1, kPhotoPage = 2 };

    // Nothing for an unknown type.
    static std::optional<std::string> buildCacheUrlWithQuery(const base::Dictionary& query, int type);
    static bool hasCacheDataWithQuery(const base::Dictionary& query, int type);
    // A reply that cannot be written is not kept.
    static void saveCacheDataWithQuery(const base::Dictionary& query, int type, const base::Value& reply);
    // Null when nothing readable is kept.
    static base::Value getCacheDataWithQuery(const base::Dictionary& query, int type);
};
