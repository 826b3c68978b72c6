#pragma once
// One photo of the album grid: its thumbnail with a check mark and, while selected, a dimming overlay. A tap
// toggles the selection; the delegate may refuse a selection and hears every change. One counter of selected
// grid views serves the whole picker, so the grid can stop at its limit without walking its views.
//
// Main thread only.

#include "platform/device/PhotoLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <memory>

class KNAssetsGridView;

class KNAssetsGridViewDelegate {
public:
    virtual ~KNAssetsGridViewDelegate() = default;
    virtual bool knAssetsGridViewCanSelect(KNAssetsGridView& view) {
        (void)view;
        return true;
    }
    virtual void knAssetsGridViewWillChangeSelectionState(KNAssetsGridView& view) { (void)view; }
    virtual void knAssetsGridViewDidChangeSelectionState(KNAssetsGridView& view, bool selected) {
        (void)view;
        (void)selected;
    }
};

class KNAssetsGridView : public ui::View {
public:
    static constexpr double kItemSide = 75;

    static std::shared_ptr<KNAssetsGridView> initWithAsset(device::PhotoAsset asset,
                                                           std::weak_ptr<KNAssetsGridViewDelegate> delegate);
    KNAssetsGridView(device::PhotoAsset asset, std::weak_ptr<KNAssetsGridViewDelegate> delegate);

    const device::PhotoAsset& asset() const { return asset_; }
    // Seconds since 1970 of the photo, read once.
    double assetDate() const { return date_; }
    bool selected() const { return selected_; }
    void setSelected(bool selected) { setSelected(selected, true); }
    // Nothing when the state stays; a selection the delegate refuses is not made.
    void setSelected(bool selected, bool animated);
    // The thumbnail is read when the view first shows in a row.
    void loadThumbnailIfNeeded();

    static unsigned numberOfSelections();
    static void resetNumberOfSelections(unsigned count = 0);

    const std::shared_ptr<ui::ImageView>& thumbnailView() const { return thumbnailView_; }
    const std::shared_ptr<ui::ImageView>& checkView() const { return checkView_; }
    const std::shared_ptr<ui::View>& selectionOverlay() const { return selectionOverlay_; }

private:
    device::PhotoAsset asset_;
    std::weak_ptr<KNAssetsGridViewDelegate> delegate_;
    double date_ = 0;
    bool selected_ = false;
    bool thumbnailLoaded_ = false;
    std::shared_ptr<ui::ImageView> thumbnailView_;
    std::shared_ptr<ui::View> selectionOverlay_;
    std::shared_ptr<ui::ImageView> checkView_;
};
