#pragma once
// How the homes show a head picture full screen, a screen of the photos feature above this floor: a member's or
// page's large head by its id, or a picture by its address (a site's, a group's), with the picture the caller
// already shows until the large one has come. The photos feature installs it; the caller presents the screen
// on the application's own stack with the fade.
//
// Main thread only.

#include "KCCommon/KCHookSlot.h"

#include "platform/gfx/Image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class ViewController;
}

class KNHeadPhotoViewing : public KCHookSlot<KNHeadPhotoViewing> {
public:
    // The fade the viewer comes and goes with on the application's stack.
    static constexpr int kFadeAnimation = 5;

    virtual ~KNHeadPhotoViewing() = default;
    virtual std::shared_ptr<ui::ViewController> headViewerForUser(int64_t userId, gfx::ImagePtr defaultImage) = 0;
    virtual std::shared_ptr<ui::ViewController> headViewerForURL(const std::optional<std::string>& url,
                                                                 gfx::ImagePtr defaultImage) = 0;
};
