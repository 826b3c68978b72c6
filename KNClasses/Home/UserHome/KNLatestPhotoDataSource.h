#pragma once
// The newest photos of a member ("photos/getNewUploaded", three at most): each a KNLatestPhotoItem with the
// owner, the photo's id, its small and large pictures and the source's background. Every reply replaces the
// list.
//
// Main thread only.

#include "KNClasses/Home/UserHome/KNGridDataSource.h"

#include "platform/gfx/Image.h"
#include "platform/base/SequenceChecker.h"

#include <cstdint>
#include <memory>
#include <string>

struct KNLatestPhotoItem {
    int64_t userId = 0;
    int64_t photoId = 0;
    gfx::ImagePtr background;
    std::string url;
    std::string bigUrl;
};
using KNLatestPhotoItemPtr = std::shared_ptr<KNLatestPhotoItem>;

class KNLatestPhotoDataSource : public KNGridDataSource {
public:
    static constexpr std::string_view kMethod = "photos/getNewUploaded";
    static constexpr int32_t kPhotoCount = 3;

    static std::shared_ptr<KNLatestPhotoDataSource> create() { return std::make_shared<KNLatestPhotoDataSource>(); }
    KNLatestPhotoDataSource();

    void loadWithUid(int64_t uid);
    void dealResult(const base::Value& reply) override;
    // Gives the photo the source's background and appends it.
    void addPhoto(KNLatestPhotoItemPtr photo);
    KNLatestPhotoItemPtr itemAtIndex(size_t index) const;
    const gfx::ImagePtr& background() const { return background_; }

private:
    gfx::ImagePtr background_;
    base::SequenceChecker sequence_;
};
