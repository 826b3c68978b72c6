#pragma once
// The albums of a member's home ("photos/getAlbums"), six a page: each a KNNUserAlbumItem with its id, cover,
// name, photo count and whether a password protects it. A next page adds to the albums shown.
//
// Main thread only.

#include "KNClasses/Shell/Lists/KNModel.h"

#include <cstdint>
#include <memory>
#include <string>

struct KNNUserAlbumItem {
    int64_t albumId = 0;
    std::string coverUrl;
    std::string name;
    std::string photosCount;
    bool hasPassword = false;
};
using KNNUserAlbumItemPtr = std::shared_ptr<KNNUserAlbumItem>;

class KNNUserAlbumDataSource : public KNModel {
public:
    static constexpr std::string_view kMethod = "photos/getAlbums";
    static constexpr int32_t kAlbumPageSize = 6;

    static std::shared_ptr<KNNUserAlbumDataSource> create() { return std::make_shared<KNNUserAlbumDataSource>(); }
    KNNUserAlbumDataSource();

    // more: the page after the albums shown.
    void loadWithUid(int64_t uid, bool more);
    // The last load was a next page.
    bool loadMore() const { return loadMore_; }
    void didFinishLoad(const base::Value& reply) override;
    KNNUserAlbumItemPtr itemAtIndex(size_t index) const;

private:
    bool loadMore_ = false;
};
