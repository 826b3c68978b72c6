#pragma once
// One page of a full-screen photo viewer: a zoomable page (0.5 to 3) that shows one picture, still or
// animated, fitted to its width and centred while smaller than the page. A double tap zooms in at the tapped
// point or back to 1; a single tap goes to the delegate. A recycled page shows a placeholder until its next
// picture; while its page photo downloads a ring shows the progress with "加载中"; a failed download ends with
// a short failure text.
//
// Main thread only. Made with create(); the blocks it gives its page photo do not keep it alive.

#include "KNClasses/Floors/Components/Gif/KNGifImageView.h"
#include "KNClasses/Floors/PhotosShared/KNPagePhoto.h"

#include "platform/ui/HUD.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"

#include <memory>
#include <string>
#include <string_view>

class KNScrollImageView;

class KNScrollImageViewDelegate {
public:
    virtual ~KNScrollImageViewDelegate() = default;
    virtual void touchOneCountBegin(KNScrollImageView& page) = 0;
};

class KNScrollImageView : public ui::ScrollView, public ui::ScrollViewDelegate {
public:
    static constexpr double kMinimumZoomScale = 0.5;
    static constexpr double kMaximumZoomScale = 3.0;
    static constexpr int kPlaceholderTag = 444100;
    static constexpr int kProgressTag = 10002;
    static constexpr double kPlaceholderSide = 105;
    static constexpr double kProgressSide = 140;
    static constexpr std::string_view kLoadingText = "加载中";
    static constexpr std::string_view kFailureText = "读取图片失败了，请先看看其他照片吧~";

    static std::shared_ptr<KNScrollImageView> create();
    KNScrollImageView();
    ~KNScrollImageView() override;

    void setDelegate(std::weak_ptr<KNScrollImageViewDelegate> delegate) { pageDelegate_ = std::move(delegate); }
    // Drops the placeholder, shows the picture and fits it.
    void setImage(gfx::ImagePtr image);
    const gfx::ImagePtr& image() const { return image_; }
    // The same for a decoded picture that may be animated.
    void setGifImage(const KNGifImagePtr& image);
    // Loads the photo's picture into the page, with the download's progress.
    void setPhoto(std::shared_ptr<KNPagePhoto> photo);
    const std::shared_ptr<KNPagePhoto>& photo() const { return photo_; }
    // Empty again for the next picture: no photo, no picture, the placeholder, no overlay.
    void resetDefaultStatus();
    // Fits the picture to the width at scale 1; after a change of the frame.
    void adjustViews();
    // Centres the picture in the content.
    void adjustSubviews();
    std::shared_ptr<ui::HUD> showHUDIndicator();
    void showSimpleHUD(std::string_view text);
    void handleDoubleTap(gfx::Point point);
    void singleTap();

    const std::shared_ptr<KNGifImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<ui::HUD>& HUD() const { return hud_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& gestureDoubleTap() const { return doubleTap_; }
    const std::shared_ptr<ui::TapGestureRecognizer>& gestureSingleTap() const { return singleTap_; }

    // --- ui::ScrollViewDelegate
    std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView& scrollView) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidZoom(ui::ScrollView& scrollView) override;

private:
    void setUp();
    void locationHUDCenterInScrollView();
    void progressChanged(double fraction);

    std::weak_ptr<KNScrollImageViewDelegate> pageDelegate_;
    std::shared_ptr<KNPagePhoto> photo_;
    gfx::ImagePtr image_;
    std::shared_ptr<KNGifImageView> imageView_;
    std::shared_ptr<ui::TapGestureRecognizer> doubleTap_;
    std::shared_ptr<ui::TapGestureRecognizer> singleTap_;
    std::shared_ptr<ui::HUD> hud_;
};
