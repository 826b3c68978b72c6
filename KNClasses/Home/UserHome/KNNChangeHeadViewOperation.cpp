/*
 * Carries one head photo change from the picker to the upload. changeHeadView opens the picker
 * with this object as its delegate, and a finished pick comes back as a dictionary, which is
 * decoded to an image, queued for upload and then read once more to delete the files it names. A
 * cancel clears the picker's files and closes it without sending. uploadHead does the sending
 * itself and ends by reloading the member's record.
 */
#include "KNClasses/Home/UserHome/KNNChangeHeadViewOperation.h"

#include "KNClasses/Floors/ImageEditing/KNFilterEffectRecord.h"
#include "KNClasses/Floors/NewsFeedCell/KNNFeedLeavingBase.h"
#include "KNClasses/Floors/Shell/KSAppDelegate.h"

#include "KCCommon/KCError.h"
#include "KCCommon/KCMainUser.h"
#include "KCCommon/KCPhotosUpload.h"
#include "KCCommon/KCPostState.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/FileManager.h"
#include "platform/base/SharedInstance.h"
#include "platform/gfx/ImageDecoder.h"

namespace {

constexpr std::string_view kImageUrlsKey = "KNImagePickerControllerUIImageUrls";
constexpr std::string_view kRecordsKey = "KNImagePickerControllerFilterEffectDic";

// Just the values that isRecord accepts are converted, so other entries in the dictionary are
// passed over.
void deleteRecords(const base::Dictionary& records) {
    for (const auto& [key, value] : records) {
        if (KNFilterEffectRecord::isRecord(value)) {
            KNFilterEffectRecord::fromValue(value).deleteImageFromDisk();
        }
    }
}

} // namespace

std::shared_ptr<KNNChangeHeadViewOperation> KNNChangeHeadViewOperation::sharedInstance() {
    return base::SharedInstance<KNNChangeHeadViewOperation>::get(
        [] { return std::make_shared<KNNChangeHeadViewOperation>(); });
}

void KNNChangeHeadViewOperation::changeHeadView() {
    sequence_.check();
    const auto app = KSAppDelegate::sharedInstance();
    if (!app) {
        return;
    }
    auto picker = KNImagePickerController::initWithDefaultAsset();
    picker->setPickerType(kOnePhotoPicker);
    // weak_from_this gives a usable pointer only while a shared_ptr owns this object, which
    // sharedInstance provides. On a plain stack object it would be empty and the picker would have
    // no delegate to call.
    picker->setImagePickerControllerDelegate(weak_from_this());
    app->presentModelViewController(picker, kSlideUpAnimation);
}

void KNNChangeHeadViewOperation::knImagePickerControllerDidFinishPickingMediaWithInfo(KNImagePickerController& picker,
                                                                                      const base::Value& info) {
    sequence_.check();
    // The picker closes before the checks, so it goes away even when its type is another one or
    // the pick holds no readable image.
    picker.dismissModalViewController();
    if (picker.pickerType() != kOnePhotoPicker) {
        return;
    }
    const gfx::ImagePtr image = pickedImage(info);
    if (!image) {
        return;
    }
    // The image is already decoded in memory, so its files can go as soon as the upload is queued.
    // Deleting them before pickedImage has read them would leave nothing to send.
    uploadHeadView(image);
    deletePickedFiles(info);
}

void KNNChangeHeadViewOperation::knImagePickerControllerDidCancel(KNImagePickerController& picker) {
    sequence_.check();
    // The picker hands this visit's edit records over on a cancel.
    picker.deleteImageFromDisk();
    picker.dismissModalViewController();
}

void KNNChangeHeadViewOperation::uploadHeadView(const gfx::ImagePtr& image) {
    sequence_.check();
    KNNFeedLeavingBase::stopVoicePlayback();
    uploadHead(image, KCPostState::kItemPhoto, [](const KCError& error) { error.showHUD(); });
}

void KNNChangeHeadViewOperation::uploadHead(const gfx::ImagePtr& image, int32_t itemType,
                                            std::function<void(const KCError&)> onError) {
    if (!image) {
        return;
    }
    auto upload = std::make_shared<KCPhotosUpload>();
    upload->postState()->setItemType(itemType);
    upload->postState()->setTitle("上传头像 ");
    // Both handlers are set before uploadPhoto starts the work, so an early outcome still finds
    // them.
    upload->setDidFinishUploadPhoto([](const base::Value&) { KCMainUser::sharedInstance()->loadInfo(); });
    upload->setOnError(std::move(onError));
    upload->uploadPhoto(image,
                        base::Dictionary{{"session_key", base::Value(KCMainUser::sharedInstance()->sessionKey())}},
                        "photos/uploadHead");
}

gfx::ImagePtr KNNChangeHeadViewOperation::pickedImage(const base::Value& info) {
    const base::Value& urls = info.find(kImageUrlsKey);
    // The emptiness check has to come before front(), which needs at least one element.
    if (!urls.isArray() || urls.asArray().empty()) {
        return nullptr;
    }
    const auto path = urls.asArray().front().asString();
    // A first entry that is not text becomes a failed read, so it ends in the same nullptr as a
    // file that cannot be read.
    const auto bytes =
        path ? base::AtomicFile::read(std::string(*path)) : base::fail(base::kFileDomain, ENOENT, "no path");
    return bytes ? gfx::ImageDecoder::decode(*bytes) : nullptr;
}

void KNNChangeHeadViewOperation::deletePickedFiles(const base::Value& info) {
    if (const base::Value& urls = info.find(kImageUrlsKey); urls.isArray()) {
        for (const base::Value& path : urls.asArray()) {
            if (const auto text = path.asString()) {
                // A file already gone is as good as removed.
                (void)base::FileManager::remove(std::string(*text));
            }
        }
    }
    // Records are handled apart from the image paths, so a pick that carries just one of the two
    // is still cleared up.
    if (const base::Value& records = info.find(kRecordsKey); records.isDictionary()) {
        deleteRecords(records.asDictionary());
    }
}
