#pragma once
// One photo of the album grid: its thumbnail, a white veil while selected and a check mark in its corner. A tap
// on the photo or the mark toggles the selection; the delegate may refuse a selection and hears every change.
// One counter of selected grid views serves the whole picker, so the grid can stop at its limit without
// walking its views; it never goes below 0.
//
// Main thread only.

#include "platform/device/PhotoLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyframeAnimation.h"
#include "platform/ui/View.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

class KNAssetsGridView;

class KNAssetsGridViewDelegate {
public:
    virtual ~KNAssetsGridViewDelegate() = default;
    virtual bool knAssetsGridViewCanSelect(KNAssetsGridView& view) {
        (void)view;
        return true;
    }
    // Before the change: the view still answers its old state.
    virtual void knAssetsGridViewWillChangeSelectionState(KNAssetsGridView& view) { (void)view; }
    virtual void knAssetsGridViewDidChangeSelectionState(KNAssetsGridView& view, bool selected) {
        (void)view;
        (void)selected;
    }
};

class KNAssetsGridView : public ui::View {
public:
    static constexpr double kItemSide = 75;
    static constexpr double kSelectionAlpha = 0.3;
    static constexpr std::string_view kCheckmarkAnimationKey = "checkmarkImageView";

    static std::shared_ptr<KNAssetsGridView> initWithAsset(device::PhotoAsset asset,
                                                           std::weak_ptr<KNAssetsGridViewDelegate> delegate);
    KNAssetsGridView(device::PhotoAsset asset, std::weak_ptr<KNAssetsGridViewDelegate> delegate);

    const device::PhotoAsset& asset() const { return asset_; }
    // Seconds since 1970 of the photo, read once.
    double assetDate() const { return date_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected) { setSelected(selected, true); }
    // Nothing when the state stays; a selection the delegate refuses is not made. Only an animated selection
    // pops the check mark.
    void setSelected(bool selected, bool animated);
    // Changes are made but not reported as done while this is set.
    bool forbidNotifcationSelectionState() const { return forbidNotification_; }
    void setForbidNotifcationSelectionState(bool forbid) { forbidNotification_ = forbid; }

    // The thumbnail is read when the row shows the view (it comes a moment later, decoded off the main thread) and
    // dropped when the row is reused; one on its way for a dropped row is not shown.
    void loadAssetThumbnailImage();
    void dropThumbnailImage();
    gfx::ImagePtr imageForCheckMarkImageView() const;
    static std::shared_ptr<ui::KeyframeAnimation> animationForCheckmarkImageView();

    static unsigned numberOfSelections();
    static void resetNumberOfSelections(unsigned count = 0);

    const std::shared_ptr<ui::ImageView>& thumbnailView() const { return thumbnailView_; }
    const std::shared_ptr<ui::ImageView>& checkView() const { return checkView_; }
    const std::shared_ptr<ui::View>& selectionOverlay() const { return selectionOverlay_; }

private:
    void toggle();

    device::PhotoAsset asset_;
    std::weak_ptr<KNAssetsGridViewDelegate> delegate_;
    double date_ = 0;
    bool selected_ = false;
    bool thumbnailComing_ = false;
    uint64_t thumbnailAsks_ = 0;
    std::atomic<bool> forbidNotification_ = false;
    std::shared_ptr<ui::ImageView> thumbnailView_;
    std::shared_ptr<ui::View> selectionOverlay_;
    std::shared_ptr<ui::ImageView> checkView_;
};
