#pragma once
// The client's own photo picker: a navigation stack (its bar hidden) whose root is the album grid. It lists the
// library's groups that hold photos when its view loads and after every change of the library, and shows the
// grid the group it showed before (by persistent id), else the saved-photos group, else the first one; a
// refused library shows the access hint, an empty one the no-photos hint. The grid's result or cancel reaches
// the delegate, which closes the picker. The class also sizes the photo grid for every screen that shows one.
//
// Main thread only; the groups are listed on a background queue.

#include "KNClasses/Floors/Components/Alert/KVAlertView.h"
#include "KNClasses/Floors/ImageEditing/KNAssetsController.h"
#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"
#include "KNClasses/Floors/ImageEditing/KNImagePickerConstants.h"
#include "KNClasses/Floors/Shell/Screens/KNMemoryWarningNavController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class KNImagePickerController;

class KNImagePickerControllerDelegate {
public:
    virtual ~KNImagePickerControllerDelegate() = default;
    // The media information of the pick (the keys above). The delegate closes the picker.
    virtual void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker,
                                                                      const base::Value& info) = 0;
    // The delegate removes the files of this visit's edit records (deleteImageFromDisk) and closes the picker.
    virtual void knImagePickerControllerDidCancel(KNImagePickerController& picker) { (void)picker; }
};

// The picker's answers handed to functions: an owner hears them through a member of its own.
class KNImagePickerAnswers final : public KNImagePickerControllerDelegate {
public:
    using Picked = std::function<void(KNImagePickerController& picker, const base::Value& info)>;
    using Cancelled = std::function<void(KNImagePickerController& picker)>;
    KNImagePickerAnswers(Picked picked, Cancelled cancelled)
        : picked_(std::move(picked)), cancelled_(std::move(cancelled)) {}
    void knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker,
                                                              const base::Value& info) override {
        picked_(picker, info);
    }
    void knImagePickerControllerDidCancel(KNImagePickerController& picker) override { cancelled_(picker); }

private:
    Picked picked_;
    Cancelled cancelled_;
};

class KNImagePickerController : public KNImagePickerConstants,
                                public KNMemoryWarningNavController,
                                public KNAssetsControllerHost,
                                public KVAlertViewDelegate {
public:
    static constexpr std::string_view kClassName = "KNImagePickerController";

    // The picker over the library, its grid at the root.
    static std::shared_ptr<KNImagePickerController> initWithDefaultAsset();
    KNImagePickerController();
    ~KNImagePickerController() override;
    // Registers the class with its initialiser "initWithDefaultAsset", so that screens open it by name.
    static void registerClass();

    // How a caller wants its pick: the photo as soon as it is tapped, the camera button kept in that case, the
    // camera opened as the grid shows, no people tags in the editor; an earlier pick to resume.
    struct Options {
        bool immediateReturn = false;
        bool showLeftButton = false;
        bool cameraWhenShown = false;
        bool hideTagButton = false;
        std::vector<device::PhotoAsset> selected;
        base::Dictionary records;
    };
    // A picker of the type for the delegate, slid up on the application's modal stack; none without one.
    static std::shared_ptr<KNImagePickerController> presentFor(std::weak_ptr<KNImagePickerControllerDelegate> delegate,
                                                               int32_t type, Options options);
    // Who shows a picker in a program without the shell's delegate: the top screen of the key window, or of the
    // first window with screens.
    static std::shared_ptr<ui::ViewController> keyWindowTopScreen();
    // The picture a pick hands over: the camera's shot, else the first edited file, else the first photo read
    // within the length. None when the pick holds no picture.
    static gfx::ImagePtr pickedImage(const base::Value& info, int maxLength);
    // The edit record of the pick's first photo; none when it was not edited.
    static std::optional<KNFilterEffectRecord> pickedRecord(const base::Value& info);
    // Deletes the image files of a pick's edit records, once its picture is taken.
    static void deletePickedFiles(const base::Value& info);

    void setImagePickerControllerDelegate(std::weak_ptr<KNImagePickerControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<KNImagePickerControllerDelegate> imagePickerControllerDelegate() const { return delegate_.lock(); }
    // Each setter hands the grid a value only when it changes.
    int32_t pickerType() const { return pickerType_; }
    void setPickerType(int32_t type);
    const std::vector<device::PhotoAsset>& selectedAssetsArray() const { return selectedAssetsArray_; }
    void setSelectedAssetsArray(std::vector<device::PhotoAsset> assets);
    // An earlier visit's edit records; after a cancel, this visit's.
    const base::Dictionary& filterEffectRecordDictionary() const { return filterEffectRecordDictionary_; }
    void setFilterEffectRecordDictionary(base::Dictionary records);
    const std::vector<device::PhotoGroup>& assetsGroups() const { return assetsGroups_; }
    const std::shared_ptr<KNAssetsController>& assetsController() const { return assetsController_; }

    // Lists the groups again and hands the grid its group.
    void loadAssetsGroups();
    // From the grid.
    void assetsControllerFinishPickedAssets(const base::Value& info) override;
    void assetsControllerFailPick(const base::Dictionary& records) override;
    // Tells the delegate of the cancel, then slides the picker down.
    void clickCancelItem();
    // Closes what the picker presents and the picker itself, sliding down or at once.
    void dismissModalViewController();
    void dismissModalViewControllerWithoutAnimation();
    // Deletes the image files of every edit record the picker holds; the records stay.
    void deleteImageFromDisk();

    // Any button of an alert the picker listens to ends the pick as a cancel.
    bool commonAlertViewCancel(KVAlertView& alert) override;
    bool commonAlertViewDone(KVAlertView& alert) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void kelvorViewDidUnload() override;

private:
    void handGroups(std::vector<device::PhotoGroup> groups);
    void dismiss(bool animated);

    std::shared_ptr<KNAssetsController> assetsController_;
    std::weak_ptr<KNImagePickerControllerDelegate> delegate_;
    int32_t pickerType_ = KNAssetsController::kPickerTypePhotos;
    std::vector<device::PhotoAsset> selectedAssetsArray_;
    base::Dictionary filterEffectRecordDictionary_;
    std::vector<device::PhotoGroup> assetsGroups_;
    base::ObserverToken libraryChanged_;
    unsigned loadGeneration_ = 0;
};
