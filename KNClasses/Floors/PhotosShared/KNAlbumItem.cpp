/*
 * Builds a KNAlbumItem from an album dictionary, accepting numbers sent as text and texts sent as
 * numbers. Two file-local readers do most of the conversion and answer zero or an empty string for
 * what they cannot read, so one odd field does not spoil the rest of the album. A value that is
 * not a dictionary gives an item with its defaults.
 */
#include "KNClasses/Floors/PhotosShared/KNAlbumItem.h"

#include "KLBaseLibs/Categories/NSDictionaryKNAdditions.h"

namespace {

// The fallback is consulted only when the first key holds nothing: an empty "title" stays empty
// and does not bring in "name". Passing the same key twice means there is no fallback.
std::string albumItemText(const base::Value& album, std::string_view key, std::string_view fallbackKey) {
    const base::Value& value = album.find(key).isNull() ? album.find(fallbackKey) : album.find(key);
    if (const auto text = value.asString()) {
        return std::string(*text);
    }
    if (const auto number = value.asInt64()) {
        return std::to_string(*number);
    }
    return {};
}

// Text is read as a leading decimal number, so "12ab" gives 12, while "ab" gives 0 just as an
// absent field does.
int64_t albumItemNumber(const base::Value& album, std::string_view key) {
    const base::Value& value = album.find(key);
    if (const auto number = value.asInt64()) {
        return *number;
    }
    if (const auto text = value.asString()) {
        return std::strtoll(std::string(*text).c_str(), nullptr, 10);
    }
    return 0;
}

} // namespace

KNAlbumItem KNAlbumItem::initWithDictionary(const base::Value& album) {
    KNAlbumItem item;
    if (!album.isDictionary()) {
        return item;
    }
    if (album.contains("album_type")) {
        // A type the client cannot read counts as its own kind.
        const base::Value& type = album.find("album_type");
        // 4 is kept for a value that is neither number nor text. Text without digits still passes
        // through the number reader and becomes 0.
        item.albumType =
            type.asInt64() || type.asString() ? static_cast<int32_t>(albumItemNumber(album, "album_type")) : 4;
    }
    item.hasPassword = albumItemNumber(album, "has_password") == 1;
    item.aid = albumItemNumber(album, album.contains("parent_id") ? "parent_id" : "id");
    item.uid = albumItemNumber(album, "user_id");
    item.title = albumItemText(album, "title", "name");
    item.img = albumItemText(album, "img", "cover");
    item.size = static_cast<int32_t>(albumItemNumber(album, "size"));
    item.visible = static_cast<int32_t>(albumItemNumber(album, "visible"));
    item.commentCount = static_cast<int32_t>(albumItemNumber(album, "comment_count"));
    item.createTime = albumItemNumber(album, "create_time");
    item.uploadTime = albumItemNumber(album, "upload_time");
    item.description = NSDictionaryKNAdditions::stringForKey(album, "description", "");
    item.largeImg = albumItemText(album, "large_img", "large_img");
    item.mainImg = albumItemText(album, "main_img", "main_img");
    item.location = albumItemText(album, "location", "location");
    return item;
}
