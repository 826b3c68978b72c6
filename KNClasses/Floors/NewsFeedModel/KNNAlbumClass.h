/*
 * A plain record with setters that check nothing; it starts with id 0 and empty texts.
 */
#pragma once
// The album a shared photo belongs to.

#include <cstdint>
#include <optional>
#include <string>

class KNNAlbumClass {
public:
    int64_t albumID() const { return albumID_; }
    void setAlbumID(int64_t id) { albumID_ = id; }
    const std::optional<std::string>& albumName() const { return albumName_; }
    void setAlbumName(std::optional<std::string> name) { albumName_ = std::move(name); }
    const std::string& imgUrl() const { return imgUrl_; }
    void setImgUrl(std::string url) { imgUrl_ = std::move(url); }

private:
    int64_t albumID_ = 0;
    // Starts as an empty text, not nullopt: the collection item sets nullopt when photo info has
    // no album name.
    std::optional<std::string> albumName_ = std::string();
    std::string imgUrl_;
};
