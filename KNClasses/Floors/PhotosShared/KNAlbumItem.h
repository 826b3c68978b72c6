#pragma once
// One online photo album as "photos/getAlbums" describes it: the album the pick-an-album list offers, the
// publisher uploads into, the album screen shows and the viewer keeps around its photos.

#include "platform/base/Value.h"

#include <cstdint>
#include <string>

struct KNAlbumItem {
    int32_t albumType = 0;
    bool hasPassword = false;
    // "parent_id" when the server sends one, else "id".
    int64_t aid = 0;
    int64_t uid = 0;
    std::string title;
    std::string img;
    int32_t size = 0;
    int32_t visible = 0;
    int32_t commentCount = 0;
    int64_t createTime = 0;
    int64_t uploadTime = 0;
    // The text form of whatever the server sent (also of a null); empty when absent.
    std::string description;
    std::string largeImg;
    std::string mainImg;
    std::string location;

    // The album dictionary; the names and covers of the home's album lists ("name", "cover") stand in for
    // "title" and "img" when those are missing, as the same call answers both.
    static KNAlbumItem initWithDictionary(const base::Value& album);
};
