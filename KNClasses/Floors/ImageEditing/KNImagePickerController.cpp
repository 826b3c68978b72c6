/*
 * Runs the photo picker as a navigation stack around one grid screen: it lists the library's
 * groups, gives the grid one of them and passes the grid's outcome to a weakly held delegate.
 * presentFor configures the picker and presents it; loading the view starts the listing, and
 * library change notices repeat it. The type, selection and filter records are kept here and
 * copied to the grid when they change. The static picked functions read the information the
 * delegate receives, including the filter records, whose image files have to be deleted
 * explicitly.
 */
#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"

#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"
#include "KNClasses/Floors/Settings/KNStatistician.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"
#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"
#include "KNClasses/Floors/Shell/Screens/KNPageIdentity.h"
#include "KNClasses/Floors/ImageEditing/ALAssetImage.h"

#include "platform/base/DispatchQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "platform/base/AtomicFile.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/ui/Window.h"
#include "platform/ui/Window.h"
#include "platform/base/AtomicFile.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/ui/Window.h"

namespace {

// Values that are not records are passed over, so a mixed dictionary does no harm. The record is
// rebuilt from its value just to reach the deletion of its files.
void deleteRecordFiles(const base::Dictionary& records) {
    for (const auto& [key, value] : records) {
        if (KNFilterEffectRecord::isRecord(value)) {
            KNFilterEffectRecord::fromValue(value).deleteImageFromDisk();
        }
    }
}

} // namespace

// --- Life

std::shared_ptr<KNImagePickerController> KNImagePickerController::initWithDefaultAsset() {
    // The weak pointer for the observer needs an owning shared pointer, which does not exist yet
    // inside the constructor; that is why this setup happens here and pickers should be made
    // through this function.
    auto picker = std::make_shared<KNImagePickerController>();
    picker->setNavigationBarHidden(true, false);
    picker->pushViewController(picker->assetsController_, false);
    std::weak_ptr<KNImagePickerController> weak = picker;
    // Notices arrive on the main queue. The callback holds the picker weakly, as a strong pointer
    // stored in the picker's own observer would keep it alive for good.
    picker->libraryChanged_ = base::NotificationCenter::defaultCenter().addObserver(
        device::PhotoLibrary::kLibraryChangedNotification, base::mainQueue(), [weak](const base::Notification&) {
            if (const auto self = weak.lock()) {
                self->loadAssetsGroups();
            }
        });
    return picker;
}

KNImagePickerController::KNImagePickerController()
    : assetsController_(KNBaseViewController::make<KNAssetsController>()) {}

KNImagePickerController::~KNImagePickerController() = default;

// Registers the plain maker and the named initialiser under one class name; both give the same
// picker and the initialiser ignores its arguments. The dynamic_cast accepts subclasses as well.
void KNImagePickerController::registerClass() {
    KNControllerClass screenClass;
    screenClass.name = std::string(kClassName);
    screenClass.make = [] { return initWithDefaultAsset(); };
    screenClass.initialisers.emplace("initWithDefaultAsset", [](const base::Array&) -> KNControllerClass::ScreenPtr {
        return initWithDefaultAsset();
    });
    screenClass.isInstance = [](const ui::ViewController& screen) {
        return dynamic_cast<const KNImagePickerController*>(&screen) != nullptr;
    };
    KNControllerFactory::registerClass(std::move(screenClass));
}

std::shared_ptr<KNImagePickerController>
KNImagePickerController::presentFor(std::weak_ptr<KNImagePickerControllerDelegate> delegate, int32_t type,
                                    Options options) {
    const auto app = KSAppDelegate::sharedInstance();
    std::shared_ptr<ui::ViewController> presenter;
    // The top screen is looked up just when there is no app delegate. With neither, null is
    // returned before a picker is made, and the delegate hears nothing.
    if (!app && !(presenter = keyWindowTopScreen())) {
        return nullptr;
    }
    auto picker = initWithDefaultAsset();
    // Everything is handed in before presenting, because loading the view starts the group listing
    // and the grid should have its settings by then.
    picker->setPickerType(type);
    picker->setImagePickerControllerDelegate(std::move(delegate));
    picker->setFilterEffectRecordDictionary(std::move(options.records));
    picker->setSelectedAssetsArray(std::move(options.selected));
    const auto& grid = picker->assetsController();
    grid->setNeedimmediateReturn(options.immediateReturn);
    grid->setShouldShowLeftButton(options.showLeftButton);
    grid->setNeedShowCameraWhenApear(options.cameraWhenShown);
    grid->setHideTagButton(options.hideTagButton);
    if (app) {
        app->presentModelViewController(picker, KSModalViewStack::kSlideUp);
    } else {
        presenter->presentModalViewController(picker, true);
    }
    return picker;
}

std::shared_ptr<ui::ViewController> KNImagePickerController::keyWindowTopScreen() {
    // An alert's dimming window may be key: the screens are in the window that has them.
    const auto& app = ui::Application::sharedInstance();
    std::shared_ptr<ui::ViewController> top = app.keyWindow() ? app.keyWindow()->rootViewController() : nullptr;
    // The other windows count just when the key window gives no root screen; the first one that
    // has a root is taken.
    for (const auto& window : app.windows()) {
        if (!top && window) {
            top = window->rootViewController();
        }
    }
    // Follows the chain to the last presented screen, since a screen that already presents another
    // cannot present the picker too.
    while (top && top->presentedViewController()) {
        top = top->presentedViewController();
    }
    return top;
}

// Tries the camera's bytes, then the first file, then the first library asset. A source that is
// missing or does not decode falls through to the next. maxLength reaches the library asset alone;
// the first two come back at their decoded size.
gfx::ImagePtr KNImagePickerController::pickedImage(const base::Value& info, int maxLength) {
    if (const base::Value& shot = info.find(kKNImagePickerControllerUIImageFromCamera); shot.isBytes()) {
        if (auto image = gfx::ImageDecoder::decode(shot.asBytes())) {
            return image;
        }
    }
    if (const base::Value& files = info.find(kKNImagePickerControllerUIImageUrls);
        files.isArray() && !files.asArray().empty()) {
        const auto path = files.asArray().front().asString();
        // A value that is no string becomes a failed result, so it takes the same way on as an
        // unreadable file.
        const auto bytes =
            path ? base::AtomicFile::read(std::string(*path)) : base::fail(base::kFileDomain, ENOENT, "no path");
        if (auto image = bytes ? gfx::ImageDecoder::decode(*bytes) : nullptr) {
            return image;
        }
    }
    const base::Value& assets = info.find(kKNImagePickerControllerALAssets);
    if (assets.isArray() && !assets.asArray().empty()) {
        return ALAssetImage::fullSizeImage(assets.asArray().front(), maxLength);
    }
    return nullptr;
}

// Looks at the first asset alone. Its record is found under the key the image editor derives from
// that asset, so both sides must go on using the same key function.
std::optional<KNFilterEffectRecord> KNImagePickerController::pickedRecord(const base::Value& info) {
    const base::Value& assets = info.find(kKNImagePickerControllerALAssets);
    if (!assets.isArray() || assets.asArray().empty()) {
        return std::nullopt;
    }
    const base::Value& record =
        info.find(kKNImagePickerControllerFilterEffectDic)
            .find(KNImageEditViewController::keyForFilterEffectRecordWithAsset(assets.asArray().front()));
    if (!KNFilterEffectRecord::isRecord(record)) {
        return std::nullopt;
    }
    return KNFilterEffectRecord::fromValue(record);
}

// Does for a delegate that holds the information what deleteImageFromDisk does for the picker's
// own records.
void KNImagePickerController::deletePickedFiles(const base::Value& info) {
    if (const base::Value& records = info.find(kKNImagePickerControllerFilterEffectDic); records.isDictionary()) {
        deleteRecordFiles(records.asDictionary());
    }
}

void KNImagePickerController::viewDidLoad() {
    KNMemoryWarningNavController::viewDidLoad();
    // Stored before the groups are asked for, so that the grid's measures already follow this
    // picker's orientation when photos arrive.
    setCurrentInterfaceOrientation(static_cast<int>(interfaceOrientation()));
    loadAssetsGroups();
    ui::Application::sharedInstance().setStatusBarStyle(ui::StatusBarStyle::BlackOpaque, true);
}

// Adds a page record on every appearance, so coming back from a screen presented over the picker
// can count again.
void KNImagePickerController::viewWillAppear(bool animated) {
    KNMemoryWarningNavController::viewWillAppear(animated);
    KNStatistician::sharedStatistican()->addRecordWithIdentifier(
        "pageDispatch",
        base::Array{base::Value(KNPageIdentity::pageIDWithSource(*this)), base::Value("0"), base::Value("0"),
                    base::Value("0")},
        std::nullopt, false);
}

void KNImagePickerController::kelvorViewDidUnload() {
    // The next view load lists the groups again.
    assetsController_->setAssetsGroup(std::nullopt);
    KNMemoryWarningNavController::kelvorViewDidUnload();
}

// --- What the caller hands in

void KNImagePickerController::setPickerType(int32_t type) {
    // An unchanged value is not passed on, which spares the grid a needless update. The two
    // setters below work the same way.
    if (type != pickerType_) {
        pickerType_ = type;
        assetsController_->setPickerType(type);
    }
}

void KNImagePickerController::setSelectedAssetsArray(std::vector<device::PhotoAsset> assets) {
    if (assets != selectedAssetsArray_) {
        selectedAssetsArray_ = std::move(assets);
        assetsController_->setSelectedAssets(selectedAssetsArray_);
    }
}

void KNImagePickerController::setFilterEffectRecordDictionary(base::Dictionary records) {
    if (records != filterEffectRecordDictionary_) {
        filterEffectRecordDictionary_ = std::move(records);
        assetsController_->setFilterEffectRecordDictionary(filterEffectRecordDictionary_);
    }
}

// --- The groups

void KNImagePickerController::loadAssetsGroups() {
    assetsGroups_.clear();
    // Each load takes the next number and its callbacks compare it with the current one. If a
    // library change starts load 2 while load 1 is pending, the answer of load 1 carries 1 against
    // 2 and is dropped, be it groups or an error.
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
    assetsGroups_ = std::move(groups);
    const auto& grid = assetsController_;
    // A listing that succeeded clears the error an earlier one may have left on the grid, even
    // when it found no groups.
    grid->setAssetsLibraryError(0);
    if (assetsGroups_.empty()) {
        grid->setAssetsGroup(std::nullopt);
        grid->configToShowNonPhotosRemindView();
        return;
    }
    // The group shown before wins; without one the first saved-photos group. A remembered group that went
    // gives way to the last saved-photos group, then to the first group.
    const std::string& shown = grid->assetGroupPersistentID();
    // Both pointers point into assetsGroups_, so the list must not change before the chosen group
    // is handed over.
    const device::PhotoGroup* savedPhotos = nullptr;
    const device::PhotoGroup* chosen = nullptr;
    for (const auto& group : assetsGroups_) {
        const bool saved = group.type == device::PhotoGroup::kSavedPhotos;
        if (saved) {
            savedPhotos = &group;
        }
        // With no remembered id the loop stops at the first saved-photos group. With id "B" it
        // stops at B, whatever its type. If B is gone the loop runs to the end, and savedPhotos is
        // then the last such group it met.
        if (shown.empty() ? saved : group.persistentId == shown) {
            chosen = &group;
            break;
        }
    }
    if (!chosen) {
        // front() is valid here because an empty list has returned above.
        chosen = savedPhotos ? savedPhotos : &assetsGroups_.front();
    }
    grid->setAssetsGroup(*chosen);
}

// --- Ways out

void KNImagePickerController::assetsControllerFinishPickedAssets(const base::Value& info) {
    // With a delegate the picker stays up after this call; taking it down is left to the delegate.
    if (const auto delegate = delegate_.lock()) {
        delegate->knImagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
        return;
    }
    // Nobody takes the photos: the picker goes rather than stay open.
    dismissModalViewController();
}

void KNImagePickerController::assetsControllerFailPick(const base::Dictionary& records) {
    // The grid's records of this visit, so that the delegate's deleteImageFromDisk removes their files.
    filterEffectRecordDictionary_ = records;
    if (const auto delegate = delegate_.lock()) {
        delegate->knImagePickerControllerDidCancel(*this);
    } else {
        dismissModalViewController();
    }
}

// Unlike assetsControllerFailPick, this asks the app to dismiss whether or not a delegate was
// told, and leaves the records as they were last set.
void KNImagePickerController::clickCancelItem() {
    if (const auto delegate = delegate_.lock()) {
        delegate->knImagePickerControllerDidCancel(*this);
    }
    if (const auto app = KSAppDelegate::sharedInstance()) {
        app->dismissModelViewController(1);
    }
}

// Both answers of the alert end the visit as a failed pick, with the records the picker already
// holds.
bool KNImagePickerController::commonAlertViewCancel(KVAlertView&) {
    assetsControllerFailPick(filterEffectRecordDictionary_);
    return false;
}

bool KNImagePickerController::commonAlertViewDone(KVAlertView&) {
    assetsControllerFailPick(filterEffectRecordDictionary_);
    return false;
}

// Deletes for the records held at this moment: those handed in, or the grid's own once a pick has
// failed.
void KNImagePickerController::deleteImageFromDisk() {
    deleteRecordFiles(filterEffectRecordDictionary_);
}

void KNImagePickerController::dismissModalViewController() {
    dismiss(true);
}

void KNImagePickerController::dismissModalViewControllerWithoutAnimation() {
    dismiss(false);
}

void KNImagePickerController::dismiss(bool animated) {
    // What the picker presents (the camera) goes first.
    if (presentedViewController()) {
        dismissModalViewControllerAnimated(animated);
    }
    const auto app = KSAppDelegate::sharedInstance();
    // Holds the picker alive until this function returns, since the dismissal may drop its last
    // other owner.
    const auto self = shared_from_this();
    // A picker on top of the app's modal stack has to leave through that stack; one presented on a
    // plain screen, as presentFor does without an app delegate, is dismissed by its presenter. If
    // neither applies, the picker itself is left where it is.
    if (app && app->currentModelViewContrller() == self) {
        app->dismissModelViewController(animated ? 1 : 0);
    } else if (const auto presenting = presentingViewController()) {
        presenting->dismissModalViewControllerAnimated(animated);
    }
}
