/*
 * Takes one picture from the camera or the client's own picker, runs it through the photo editor
 * where that applies, and hands image and metadata to a delegate. Both sources meet in answer(),
 * which turns raw bytes into an image and an info dictionary; the finish handler then pushes the
 * editor or goes straight to editPhotoFinished(). The members picker_, sourceType_, pickedBytes_
 * and photoInfoDic_ carry one pick from step to step. The helper must be owned by a shared_ptr,
 * because it gives out weak references to itself as delegate and for the camera's delayed answer.
 */
#include "KNClasses/Floors/PhotosShared/KNPickPhotoHelper.h"

#include "KNClasses/Floors/ImageEditing/KNImageEditViewController.h"
#include "KNClasses/Floors/Settings/KNActionLogManager.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/KCSendQueueNotifyWindow.h"

#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/device/ImagePicker.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/ImageDecoder.h"
#include "platform/gfx/ImageProperties.h"
#include "platform/gfx/ImageSource.h"

namespace {

// answer() files the media type and metadata under these keys, and the finish handler and
// parseImage() look them up again, so both sides must use the same spelling.
constexpr std::string_view kMediaType = "UIImagePickerControllerMediaType";
constexpr std::string_view kMediaMetadata = "UIImagePickerControllerMediaMetadata";
constexpr std::string_view kReferenceURL = "UIImagePickerControllerReferenceURL";

// The state travels as the notification's object; in this helper 13 goes out when a pick starts
// and 12 when it is cancelled.
void knPickPopUps(int64_t state) {
    base::NotificationCenter::defaultCenter().post(KNImageEditViewController::kPopShowNotification,
                                                   std::make_shared<base::Value>(state));
}

// The picker's black stack, on which the editor is pushed.
class KNPickPhotoPickerRoot final : public ui::ViewController {
public:
    void loadView() override {
        ui::ViewController::loadView();
        view()->setBackgroundColor(gfx::Color::white(0));
    }
};

} // namespace

// Does nothing when no strip exists at the moment, so callers need not check, and showing again
// without an earlier hide is harmless to call.
void KNPickPhotoHelper::setNoticeWindowsHidden(bool hidden) {
    if (const auto strip = KCSendQueueNotifyWindow::current()) {
        strip->setForceHidden(hidden);
    }
}

// Makes the editor on first need and keeps it for later picks. The result is null in a program
// without an editor; nothing is cached then, so the next call tries again.
std::shared_ptr<ui::ViewController> KNPickPhotoHelper::editPhotoController() {
    sequence_.check();
    if (!editor_) {
        editor_ = KNEditPhotoEditing::make();
        if (const auto editing = std::dynamic_pointer_cast<KNEditPhotoEditing>(editor_)) {
            editing->setDelegate(std::weak_ptr<KNEditPhotoFinishDelegate>(shared_from_this()));
            editing->setUploadType(uploadType_);
            if (!albumId_.empty()) {
                editing->setAlbumID(albumId_);
                editing->setAlbumName(albumName_);
            }
        }
    }
    return editor_;
}

void KNPickPhotoHelper::pickPhotoWithSoureType(int32_t sourceType) {
    sequence_.check();
    knPickPopUps(13);
    if (sourceType == kSourceCamera) {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10334");
        setNoticeWindowsHidden(true);
    } else {
        KNActionLogManager::sharedInstance()->addAnActionWithHtf("10328");
    }
    // Set before any picker can answer: answer() and parseImage() choose between camera and
    // library handling by this value.
    sourceType_ = sourceType;
    if (sourceType != kSourceCamera) {
        // The member chooses in the client's own picker; the photo comes back at once, the editor goes on its
        // stack.
        auto picker = KNImagePickerController::initWithDefaultAsset();
        picker->setPickerType(KNAssetsController::kPickerTypeOnePhoto);
        picker->setImagePickerControllerDelegate(std::weak_ptr<KNImagePickerControllerDelegate>(shared_from_this()));
        picker->assetsController()->setNeedimmediateReturn(true);
        presentPicker(std::move(picker));
        return;
    }
    // The camera's own stack, where the editor goes; a program without the editor answers at once.
    if (uploadType_ != KNEditPhotoEditing::kUploadCover && editPhotoController()) {
        auto root = std::make_shared<KNPickPhotoPickerRoot>();
        auto stack = ui::NavigationController::create(root);
        stack->setNavigationBarHidden(true, false);
        presentPicker(std::move(stack));
    }
    // The camera answers once the member has taken the picture.
    base::mainQueue().async(
        [weak = weak_from_this(), bytes = device::ImagePicker::pick(device::ImagePickerSource::Camera)]() mutable {
            if (const auto self = weak.lock()) {
                self->answer(std::move(bytes));
            }
        });
}

// Tries the parent's navigation controller first, then the application's root controller, and the
// key window's top screen only when there is no application object. picker_ is emptied when
// nothing could present it, and the finish handler reads an empty picker_ as "deliver the picture
// unedited".
void KNPickPhotoHelper::presentPicker(std::shared_ptr<ui::NavigationController> picker) {
    picker_ = std::move(picker);
    const auto parent = parent_.lock();
    std::shared_ptr<ui::ViewController> presenter = parent ? parent->navigationController() : nullptr;
    const auto app = KSAppDelegate::sharedInstance();
    if (!presenter && app) {
        presenter = app->rootNavViewController();
    }
    if (!presenter && !app) {
        presenter = KNImagePickerController::keyWindowTopScreen();
    }
    if (presenter) {
        if (!presenter->presentModalViewController(picker_, true)) {
            picker_.reset();
        }
    } else if (app) {
        // Before the main screen shows, the application's own modal stack holds it.
        app->presentModelViewController(picker_, KSModalViewStack::kSlideUp);
        // Remembered so that dismissPicker() takes the picker down through the application and not
        // through a presenting controller.
        onAppStack_ = true;
    } else {
        picker_.reset();
    }
}

void KNPickPhotoHelper::knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController&,
                                                                             const base::Value& info) {
    sequence_.check();
    const base::Value& assets = info.find(kKNImagePickerControllerALAssets);
    // Only the first asset counts. An empty list or an entry without bytes leads to the return
    // below, with the picker still up and the delegate not told.
    const base::Value* bytes =
        assets.isArray() && !assets.asArray().empty() ? &assets.asArray().front().find("data") : nullptr;
    if (!bytes || !bytes->isBytes()) {
        return;
    }
    answer(bytes->asBytes());
}

void KNPickPhotoHelper::knImagePickerControllerDidCancel(KNImagePickerController&) {
    imagePickerControllerDidCancel();
}

// No bytes at all means the member cancelled; bytes that do not decode are still an answer, but
// one marked "public.data", which the finish handler ignores.
void KNPickPhotoHelper::answer(std::optional<base::Bytes> bytes) {
    gfx::ImagePtr image = bytes ? gfx::ImageDecoder::decode(*bytes) : nullptr;
    if (!bytes) {
        imagePickerControllerDidCancel();
        return;
    }
    base::Value info;
    // A file the picker could not read as a picture is no image: the picker stays for another choice.
    info.set(std::string(kMediaType), image ? "public.image" : "public.data");
    base::Value metadata;
    if (const auto source = image ? gfx::ImageSource::create(*bytes) : nullptr) {
        metadata = source->propertiesAt(0);
    }
    if (sourceType_ == kSourceCamera) {
        // A camera answer always carries a dictionary here, empty if the picture had no readable
        // properties.
        info.set(std::string(kMediaMetadata), metadata.isDictionary() ? metadata : base::Value(base::Dictionary()));
    } else {
        // The library's metadata of the photo, read before the answer goes out.
        info.set(std::string(kReferenceURL), "assets-library://picked");
        info.set("libraryMetadata", metadata);
    }
    // Moved last, since decoding and reading the properties above still need the bytes;
    // parseImage() saves them as the camera original.
    pickedBytes_ = std::move(*bytes);
    imagePickerControllerDidFinishPickingMediaWithInfo(image, info);
}

void KNPickPhotoHelper::imagePickerControllerDidFinishPickingMediaWithInfo(const gfx::ImagePtr& image,
                                                                           const base::Value& info) {
    sequence_.check();
    // Starts empty so that no entry of an earlier pick reaches the delegate. Camera metadata goes
    // in first and "photogettype" after it, so the source type wins if the keys ever collide.
    photoInfoDic_ = base::Dictionary();
    if (info.find(kMediaMetadata).isDictionary()) {
        for (const auto& [key, value] : info.find(kMediaMetadata).asDictionary()) {
            photoInfoDic_.set(key, value);
        }
    }
    photoInfoDic_.set("photogettype", base::Value(int64_t{sourceType_}));
    if (info.find(kMediaType).asString() != std::optional<std::string_view>("public.image") || !image) {
        return;
    }
    // The order of the tests matters: the editor is not even made for a cover or when no picker is
    // up. A cover also skips parseImage(), so its camera original is not saved and its library
    // metadata is not merged.
    if (uploadType_ == KNEditPhotoEditing::kUploadCover || !picker_ || !editPhotoController()) {
        // Nothing to edit: the notice windows a camera hid come back with the answer.
        setNoticeWindowsHidden(false);
        if (uploadType_ != KNEditPhotoEditing::kUploadCover) {
            parseImage(info);
        }
        editPhotoFinished(image, {});
        return;
    }
    parseImage(info);
    setNoticeWindowsHidden(false);
    const auto editor = editPhotoController();
    const auto editing = std::dynamic_pointer_cast<KNEditPhotoEditing>(editor);
    // The editor outlives a single pick, so the upload type is handed over again with each
    // picture.
    editing->setUploadType(uploadType_);
    editing->loadImageToEdit(image);
    KNActionLogManager::sharedInstance()->addAnActionWithHtf(sourceType_ == kSourceCamera ? "10719" : "10718");
    if (!albumId_.empty()) {
        editing->setAlbumLabelText("上传相册：" + albumName_);
        editing->setAlbumID(albumId_);
        editing->setAlbumName(albumName_);
    }
    picker_->pushViewController(editor, true);
}

void KNPickPhotoHelper::parseImage(const base::Value& info) {
    if (sourceType_ == kSourceCamera) {
        // The original as taken, with its metadata.
        (void)device::PhotoLibrary::saveImageData(pickedBytes_, info.find(kMediaMetadata));
    } else if (info.find("libraryMetadata").isDictionary()) {
        for (const auto& [key, value] : info.find("libraryMetadata").asDictionary()) {
            photoInfoDic_.set(key, value);
        }
    }
}

// Marks the picture only if it already has an Exif dictionary; none is created for one without.
// The entry found is const, so the comment is set on a separate value that then replaces it.
void KNPickPhotoHelper::writeExif() {
    const base::Value& exif = photoInfoDic_.find(gfx::prop::kExifDictionary);
    if (!exif.isDictionary()) {
        return;
    }
    base::Value marked = exif;
    marked.set(std::string(gfx::prop::kExifUserComment), base::Value(kUserComment));
    photoInfoDic_.set(std::string(gfx::prop::kExifDictionary), std::move(marked));
}

// Without a picker this is a no-op, so the direct path and a camera cancel can call it too. Both
// members are reset together, or the next picker would be dismissed the wrong way.
void KNPickPhotoHelper::dismissPicker(bool animated) {
    if (picker_) {
        if (onAppStack_) {
            if (const auto app = KSAppDelegate::sharedInstance()) {
                app->dismissModelViewController(animated ? KSModalViewStack::kSlideUp : KSModalViewStack::kNone);
            }
        } else if (const auto presenting = picker_->presentingViewController()) {
            presenting->dismissModalViewControllerAnimated(animated);
        }
        picker_.reset();
        onAppStack_ = false;
    }
}

void KNPickPhotoHelper::editPhotoFinished(const gfx::ImagePtr& image, const base::Dictionary& photoInfoDic) {
    sequence_.check();
    // The editor's entries are laid over those of the pick: a null removes the key, another value
    // replaces it, and keys not mentioned stay. With {A: 1, B: 2} collected and {A: null, B: 3}
    // passed in, the delegate gets {B: 3}.
    for (const auto& [key, value] : photoInfoDic) {
        if (value.isNull()) {
            photoInfoDic_.erase(key);
        } else {
            photoInfoDic_.set(key, value);
        }
    }
    dismissPicker(false);
    // Runs after the merge, so an Exif dictionary brought by the editor gets the user comment as
    // well.
    writeExif();
    if (const auto delegate = delegate_.lock()) {
        delegate->pickPhotoFinished(image, base::Value(photoInfoDic_));
    }
}

// Reached from the picker's cancel and from a camera that returned nothing. The picker is released
// and the notice windows are back before the delegate hears of it.
void KNPickPhotoHelper::imagePickerControllerDidCancel() {
    sequence_.check();
    dismissPicker(true);
    setNoticeWindowsHidden(false);
    knPickPopUps(12);
    if (const auto delegate = delegate_.lock()) {
        delegate->pickPhotoCanceled();
    }
}
