#pragma once
// The client's own photo picker: a navigation stack (its bar hidden) whose root is the album grid. It lists the
// library's groups on opening and after every change of the library, and shows the grid the group it showed
// before (by persistent id), else the saved-photos group, else the first one; a refused library shows the
// access hint, an empty one the no-photos hint. The grid's result or cancel reaches the delegate.
//
// Main thread only; the groups are listed on a background queue.

#include "KNClasses/ImageEditing/KNAssetsController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/NavigationController.h"

#include <memory>
#include <string_view>
#include <vector>

class KNImagePickerController;

class KNImagePickerControllerDelegate {
public:
    virtual ~KNImagePickerControllerDelegate() = default;
    // The media information of the pick (see KNAssetsController).
    virtual void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker,
                                                                      const base::Value& info) = 0;
    virtual void knImagePickerControllerDidCancel(KNImagePickerController& picker) { (void)picker; }
};

class KNImagePickerController : public ui::NavigationController, public KNAssetsControllerHost {
public:
    static constexpr std::string_view kClassName = "KNImagePickerController";

    // The picker over the library, its grid at the root.
    static std::shared_ptr<KNImagePickerController> initWithDefaultAsset();
    KNImagePickerController();
    // Registers the class with its initialiser "initWithDefaultAsset", so that screens open it by name.
    static void registerClass();

    static constexpr unsigned maxNumberOfAssetsPick() { return KNAssetsController::kMaxNumberOfAssetsPick; }

    void setImagePickerControllerDelegate(std::weak_ptr<KNImagePickerControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<KNImagePickerControllerDelegate> imagePickerControllerDelegate() const { return delegate_.lock(); }
    int32_t pickerType() const { return assetsController_->pickerType(); }
    void setPickerType(int32_t type) { assetsController_->setPickerType(type); }
    void setSelectedAssetsArray(std::vector<device::PhotoAsset> assets) {
        assetsController_->setSelectedAssets(std::move(assets));
    }
    void setFilterEffectRecordDictionary(base::Dictionary records) {
        assetsController_->setFilterEffectRecordDictionary(std::move(records));
    }
    const std::shared_ptr<KNAssetsController>& assetsController() const { return assetsController_; }

    // Lists the groups again and hands the grid its group.
    void loadAssetsGroups();
    // From the grid.
    void assetsControllerFinishPickedAssets(const base::Value& info) override;
    void assetsControllerFailPick(const base::Dictionary& records) override;
    // Closes the picker wherever it was presented.
    void dismissModalViewController();

private:
    void handGroups(std::vector<device::PhotoGroup> groups);

    std::shared_ptr<KNAssetsController> assetsController_;
    std::weak_ptr<KNImagePickerControllerDelegate> delegate_;
    base::ObserverToken libraryChanged_;
    unsigned loadGeneration_ = 0;
};
