#pragma once
// The ways out of a feed that every screen showing feeds takes alike: those of the base, and the photo viewer
// and the album of a feed's photo, which the photos' face opens.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedCell/KNNFeedActionTargets.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Photos/PhotosRoutes.h"

#include "platform/base/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNBaseViewController;
class KNNNewsFeedItemBase;

namespace ui {
class ViewController;
}

struct KNNFeedLeaving : KNNFeedLeavingBase {
    // The photo viewer of a photo, without its bar, ready to present; nothing while no viewer is registered.
    static std::shared_ptr<ui::ViewController> photoViewer(const KNNFeedPhotoRef& photo, const base::Value& likeInfo);
    // The album screen's parameters; without a share the album opens as its owner's.
    static PhotosRoutes::Album albumParams(const KNNFeedPhotoRef& album, std::optional<int64_t> albumId,
                                           const base::Value& likeInfo);
};
