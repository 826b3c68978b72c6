#pragma once
// An album page as the photo viewer over its list sees it: the grid follows the photo shown and shows changes
// of the shared list, and a new page is opened over a list the viewer already holds. The viewer finds pages
// among its list's observers, and makes a new one by the screen's class name.
//
// Main thread only.

#include "KNClasses/Floors/PhotosShared/KNAlbumItem.h"
#include "KNClasses/Photos/KNPhotoListModel.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNPhotoListFollower {
public:
    static constexpr std::string_view kAlbumClassName = "KNAlbumWaterViewController";

    virtual ~KNPhotoListFollower() = default;
    // The photo the viewer shows: the grid goes to it, and back to it when the viewer closes.
    virtual void scrollToFlowViewAtIndex(size_t index) = 0;
    // The shared list changed under the grid (a photo deleted in the viewer).
    virtual void reloadFlowViewData() = 0;
    // A page over the list (shared) and album, starting at the index once its grid has loaded.
    virtual void followPhotoList(std::shared_ptr<KNPhotoListModel> model, std::optional<KNAlbumItem> album,
                                 size_t index, std::string noWhisper) = 0;
};
