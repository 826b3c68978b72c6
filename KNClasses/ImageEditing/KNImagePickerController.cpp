/*
 * Connects the photo library, the album grid and whoever opened the picker. Each load lists the
 * groups asynchronously and ends in handGroups or in an error shown by the grid; a newer load
 * makes an older answer void. The grid reports a pick or a cancel back here, and it is passed to
 * the delegate, or the picker closes itself when there is none. Create it with
 * initWithDefaultAsset, since the constructor alone neither shows the grid nor starts a load.
 */
#include "KNClasses/ImageEditing/KNImagePickerController.h"

#include "KNClasses/Shell/KSAppDelegate.h"
#include "KNClasses/Shell/Screens/KNControllerFactory.h"

#include "platform/base/DispatchQueue.h"

// The set-up is done here and not in the constructor because loadAssetsGroups needs
// shared_from_this, which works only once a shared_ptr owns the picker.
std::shared_ptr<KNImagePickerController> KNImagePickerController::initWithDefaultAsset() {
    auto picker = std::make_shared<KNImagePickerController>();
    picker->setNavigationBarHidden(true, false);
    picker->pushViewController(picker->assetsController_, false);
    // The picker keeps the observer's token, so the closure holds it weakly; a strong pointer
    // would keep both alive.
    std::weak_ptr<KNImagePickerController> weak = picker;
    picker->libraryChanged_ = base::NotificationCenter::defaultCenter().addObserver(
        device::PhotoLibrary::kLibraryChangedNotification, base::mainQueue(), [weak](const base::Notification&) {
            if (const auto self = weak.lock()) {
                self->loadAssetsGroups();
            }
        });
    picker->loadAssetsGroups();
    return picker;
}

KNImagePickerController::KNImagePickerController()
    : assetsController_(KNBaseViewController::make<KNAssetsController>()) {}

void KNImagePickerController::registerClass() {
    KNControllerClass screenClass;
    screenClass.name = std::string(kClassName);
    screenClass.make = [] { return initWithDefaultAsset(); };
    // The initialiser takes no arguments; whatever array is passed is ignored.
    screenClass.initialisers.emplace("initWithDefaultAsset", [](const base::Array&) -> KNControllerClass::ScreenPtr {
        return initWithDefaultAsset();
    });
    screenClass.isInstance = [](const ui::ViewController& screen) {
        return dynamic_cast<const KNImagePickerController*>(&screen) != nullptr;
    };
    KNControllerFactory::registerClass(std::move(screenClass));
}

void KNImagePickerController::loadAssetsGroups() {
    // Each load takes the next number and its answers count only while that number is current. If
    // the library changes during load 1, load 2 starts and a late list or error from load 1 is
    // dropped, so it cannot overwrite newer groups.
    const unsigned generation = ++loadGeneration_;
    std::weak_ptr<KNImagePickerController> weak = std::static_pointer_cast<KNImagePickerController>(shared_from_this());
    KNAlbumPickerController::listGroupsWithPhotos(
        [weak, generation](std::vector<device::PhotoGroup> groups) {
            const auto self = weak.lock();
            if (self && self->loadGeneration_ == generation) {
                self->handGroups(std::move(groups));
            }
        },
        [weak, generation](int error) {
            const auto self = weak.lock();
            if (self && self->loadGeneration_ == generation) {
                self->assetsController_->setAssetsLibraryError(error);
            }
        });
}

void KNImagePickerController::handGroups(std::vector<device::PhotoGroup> groups) {
    const auto& grid = assetsController_;
    // A list has arrived, so an access error left by an earlier load is cleared before a group is
    // chosen.
    grid->setAssetsLibraryError(0);
    // Points into `groups`, which must stay unchanged until the chosen group has been handed over.
    const device::PhotoGroup* chosen = nullptr;
    for (const auto& group : groups) {
        // On the first load the grid has no id yet, and the empty check keeps it from matching a
        // group whose id is empty too.
        if (!grid->assetGroupPersistentID().empty() && group.persistentId == grid->assetGroupPersistentID()) {
            chosen = &group;
        }
    }
    for (const auto& group : groups) {
        if (!chosen && group.type == device::PhotoGroup::kSavedPhotos) {
            chosen = &group;
        }
    }
    if (!chosen && !groups.empty()) {
        chosen = &groups.front();
    }
    if (!chosen) {
        // Clears the earlier group first, as the library may have become empty while the grid was
        // showing one.
        grid->setAssetsGroup(std::nullopt);
        grid->configToShowNonPhotosRemindView();
        return;
    }
    grid->setAssetsGroup(*chosen);
}

void KNImagePickerController::assetsControllerFinishPickedAssets(const base::Value& info) {
    // The locked pointer keeps the delegate alive until its call returns.
    if (const auto delegate = delegate_.lock()) {
        delegate->knImagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
        return;
    }
    // Nobody takes the photos: the picker goes rather than stay open.
    dismissModalViewController();
}

void KNImagePickerController::assetsControllerFailPick(const base::Dictionary& records) {
    // The records go to the grid before the delegate hears of the cancel, so they are in place
    // whatever it then does with the picker.
    setFilterEffectRecordDictionary(records);
    if (const auto delegate = delegate_.lock()) {
        delegate->knImagePickerControllerDidCancel(*this);
    } else {
        dismissModalViewController();
    }
}

void KNImagePickerController::dismissModalViewController() {
    const auto app = KSAppDelegate::shared();
    // Serves for the comparison and also keeps the picker alive until this method returns, even if
    // closing releases its last other owner.
    const auto self = shared_from_this();
    // When the app delegate shows this picker as its current modal screen, the app delegate must
    // close it; otherwise the presenting screen does. With neither, nothing happens.
    if (app && app->currentModelViewContrller() == self) {
        app->dismissModelViewController(1);
    } else if (const auto presenting = presentingViewController()) {
        presenting->dismissModalViewControllerAnimated(true);
    }
}
