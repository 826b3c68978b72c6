#pragma once
// The full-screen screen on which the member puts a watermark on one photo: the photo above the 50-point bar
// (back, confirm, and the place button in the middle for templates that show a place), and the pager of
// watermark templates and advert watermarks laid exactly over the displayed photo. Confirm hands the photo,
// without the watermark, and the pager's state to the opener, which draws the chosen page over the photo with
// image(); the opener also closes the screen, by its tag (2: its own modal screen, 1: through the navigation
// stack the screen was pushed on).
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNImagePickerToolBar.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkEditHosts.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkScrollView.h"
#include "KNClasses/Floors/ImageEditing/KNWaterMarkState.h"
#include "KNClasses/Floors/Shell/Screens/KNBaseViewController.h"

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class KNWaterMarkEditViewController;

class KNWaterMarkEditViewControllerDelegate {
public:
    virtual ~KNWaterMarkEditViewControllerDelegate() = default;
    virtual void knWaterMarkEditViewControllerCancelEdit(KNWaterMarkEditViewController& screen) = 0;
    // The photo as shown (no watermark on it) and the pager's state.
    virtual void knWaterMarkEditViewControllerFinishEdit(KNWaterMarkEditViewController& screen,
                                                         const gfx::ImagePtr& image,
                                                         const std::shared_ptr<KNWaterMarkState>& state) = 0;
};

class KNWaterMarkEditViewController : public KNBaseViewController,
                                      public KNWaterMarkScrollViewDelegate,
                                      public KNImagePickerToolBarDelegate {
public:
    static constexpr int kLocationButtonTag = 1001;
    static constexpr uint32_t kTagPushed = 1;
    static constexpr uint32_t kTagModal = 2;
    // The place list's id of the city itself, offered as its first row.
    static constexpr std::string_view kCityPid = "100038";
    static constexpr double kFadeInDuration = 0.3;
    static constexpr double kPlaceButtonFadeDuration = 0.1;
    static constexpr double kStartAlpha = 0.1;
    static constexpr std::string_view kStatisticIdentifier = "watermark";

    static std::shared_ptr<KNWaterMarkEditViewController> initWithImage(gfx::ImagePtr image);
    // The base picture with the overlay stretched over all of it, at the base's size and scale.
    static gfx::ImagePtr image(const gfx::ImagePtr& base, const gfx::ImagePtr& overlay);

    void setDelegate(std::weak_ptr<KNWaterMarkEditViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    uint32_t tag() const { return tag_; }
    void setTag(uint32_t tag) { tag_ = tag; }
    bool interfaceShowAnimation() const { return interfaceShowAnimation_; }
    void setInterfaceShowAnimation(bool animated) { interfaceShowAnimation_ = animated; }
    const gfx::ImagePtr& originImage() const { return originImage_; }
    const std::optional<std::string>& placeId() const { return placeId_; }
    // The state to start from (its page, words and place); before the view loads.
    void setWaterMarkState(std::shared_ptr<KNWaterMarkState> state) { waterMarkState_ = std::move(state); }
    const std::shared_ptr<KNWaterMarkState>& waterMarkState() const { return waterMarkState_; }

    // --- Screen
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotate() const override { return false; }

    const std::shared_ptr<KNWaterMarkPhotoView>& scrollImageView() const { return scrollImageView_; }
    const std::shared_ptr<KNImagePickerToolBar>& toolBar() const { return toolBar_; }
    const std::shared_ptr<ui::Button>& locationButton() const { return locationButton_; }
    const std::shared_ptr<KNWaterMarkScrollView>& waterScrollView() const { return waterScrollView_; }
    const std::shared_ptr<ui::ViewController>& poiListViewController() const { return poiListViewController_; }

    // --- Place
    void clickPoiButton();
    // The chosen place, or null when the list closed itself without one.
    void didSlectedPoiItem(const base::Value& place);

    // --- Pager and bar
    void waterMarkScrollViewDidScroll(KNWaterMarkScrollView& pager) override;
    std::optional<std::vector<std::shared_ptr<KNAdWatermarkItem>>> watermarkItemArrayOfAdWatermarks() override;
    void knImageToolBarClickLeftButton(KNImagePickerToolBar& bar) override;
    void knImageToolBarClickRightButton(KNImagePickerToolBar& bar) override;

private:
    void buildScrollImageView();
    void buildToolBar();
    void buildWaterMarkScrollView();
    void showAllSubViewFade();
    std::weak_ptr<KNWaterMarkEditViewController> weakSelf();

    std::weak_ptr<KNWaterMarkEditViewControllerDelegate> delegate_;
    uint32_t tag_ = 0;
    bool interfaceShowAnimation_ = true;
    gfx::ImagePtr originImage_;
    std::optional<std::string> placeId_;
    std::shared_ptr<KNWaterMarkState> waterMarkState_;
    std::shared_ptr<KNWaterMarkPhotoView> scrollImageView_;
    std::shared_ptr<KNImagePickerToolBar> toolBar_;
    std::shared_ptr<ui::Button> locationButton_;
    std::shared_ptr<KNWaterMarkScrollView> waterScrollView_;
    std::shared_ptr<ui::ViewController> poiListViewController_;
};
