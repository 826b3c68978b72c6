#pragma once
// The albums of a member's home ("photos/getAlbums"), six a page: each a KNNUserAlbumItem with its id, cover,
// title, photo count and whether a password protects it, and the skin's folder, icon and label pictures the
// source had when it was made. A next page adds to the albums shown.
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNGridDataSource.h"

#include "platform/gfx/Image.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <string>

struct KNNUserAlbumItem {
    int64_t albumId = 0;
    std::string coverUrl;
    std::string name;
    // The number of photos as decimal text; empty when the reply gave none.
    std::string photosCount;
    bool hasPassword = false;
    gfx::ImagePtr background;
    gfx::ImagePtr albumIcon;
    gfx::ImagePtr infoLabel;
};
using KNNUserAlbumItemPtr = std::shared_ptr<KNNUserAlbumItem>;

class KNNUserAlbumDataSource : public KNGridDataSource {
public:
    static constexpr std::string_view kMethod = "photos/getAlbums";
    static constexpr int32_t kAlbumPageSize = 6;

    static std::shared_ptr<KNNUserAlbumDataSource> create() { return std::make_shared<KNNUserAlbumDataSource>(); }
    KNNUserAlbumDataSource();

    // more: the page after the albums shown.
    void loadWithUid(int64_t uid, bool more);
    void dealResult(const base::Value& reply) override;
    // Gives the album the source's pictures and appends it.
    void addAlbum(KNNUserAlbumItemPtr album);
    KNNUserAlbumItemPtr itemAtIndex(size_t index) const;

private:
    gfx::ImagePtr background_;
    gfx::ImagePtr albumIcon_;
    gfx::ImagePtr infoLabel_;
    base::SequenceChecker sequence_;
};
