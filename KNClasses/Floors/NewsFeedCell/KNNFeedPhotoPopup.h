#pragma once
// The zoom of a tapped feed photo: the picture grows from its place to the full screen over a black ground,
// then the screen opens its photo viewer; when the screen shows again the picture shrinks back into its place.
// One per screen; a second tap while one runs (until the screen shows again) is ignored.
//
// Main thread only.

#include "KNClasses/Floors/NewsFeedCell/KNNFeedActionTargets.h"

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/base/SequenceChecker.h"

#include <functional>
#include <memory>
#include <string>

class KNNFeedPhotoPopup : public std::enable_shared_from_this<KNNFeedPhotoPopup> {
public:
    static constexpr int kImageTag = 9999;
    static constexpr double kSeconds = 0.3;

    static std::shared_ptr<KNNFeedPhotoPopup> create() { return std::make_shared<KNNFeedPhotoPopup>(); }

    // The photo a tapped feed picture stands for, by feed kind (photos, albums, check-ins, shared photos and
    // albums); owner or photo unset when the kind has none. `clickUrl`: a promoted photo's click address.
    static KNNFeedPhotoRef photoRef(const KNNNewsFeedItemBase& item, std::string& clickUrl);

    // The hidden full-screen layer in the screen's view, made once.
    void install(ui::View& host);
    // Zooms the tapped picture from its frame in `host`; `zoomed` gets the picture once it fills the screen,
    // and the layer hides after it. False, doing nothing, while one runs or for a view that is no picture.
    bool zoom(ui::View& host, const std::shared_ptr<ui::View>& imageView, const gfx::Rect& fromFrame,
              std::function<void(const gfx::ImagePtr&)> zoomed);
    // Back into the tapped picture's place; nothing when no zoom ran.
    void shrink(ui::View& host);

    bool isRunning() const { return selected_ != nullptr; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return layer_; }
    const ui::ImageViewPtr& selectedImageView() const { return selected_; }

private:
    std::shared_ptr<ui::ScrollView> layer_;
    ui::ImageViewPtr selected_;
    gfx::Rect selectedFrame_;
    base::SequenceChecker sequence_;
};
