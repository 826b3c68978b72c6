/*
 * Connects the photo screens and services to the layers below, which reach them through registered
 * classes and installed interfaces. install() registers the screens and then hands over one new
 * object for each interface that slots() lists.
 */
#include "KNClasses/Photos/Module/PhotosModule.h"

#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"
#include "KNClasses/Floors/PhotosShared/KNPhotosUploadManager.h"
#include "KNClasses/Photos/KNEditPhotoViewController.h"
#include "KNClasses/Photos/KNNetworkAlbumViewController.h"
#include "KNClasses/Photos/KNPhotoTagging.h"
#include "KNClasses/Photos/KNWaterMarkPhotoPage.h"
#include "KNClasses/Photos/Viewer/KNAlbumWaterViewController.h"
#include "KNClasses/Photos/Viewer/KNFriendPhotoViewController.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"
#include "KNClasses/Photos/Viewer/KNUserHomeHeadViewController.h"

void PhotosModule::install() {
    registerViewers();
    // The pick helper's editor, made by its name.
    KNEditPhotoViewController::registerClass();
    KNImageEditTagging::install(std::make_shared<KNPhotoTagging>());
    KNHeadPhotoViewing::install(std::make_shared<KNUserHomeHeadViewing>());
    KNWaterMarkEditPhotos::install(std::make_shared<KNWaterMarkPhotoPage>());
    // The member's unfinished photo uploads wait on the send-queue screen from launch and from each sign-in.
    KNPhotosUploadManager::installForMembers();
}

// Can be called without install(), but then KNEditPhotoViewController stays unregistered, as
// install() registers that class itself.
void PhotosModule::registerViewers() {
    KNPhotoViewController::registerClass();
    KNAlbumWaterViewController::registerClass();
    KNFriendPhotoViewController::registerClass();
    KNUserHomeHeadViewController::registerClass();
    KNNetworkAlbumViewController::registerClass();
    KNImagePickerController::registerClass();
}

std::vector<KCHookSlotEntry> PhotosModule::slots() {
    // Keep this list in step with the install calls above: an interface filled there needs its
    // entry here, under the name of its type.
    return {KCHookSlotEntry::of<KNImageEditTagging>("KNImageEditTagging"),
            KCHookSlotEntry::of<KNHeadPhotoViewing>("KNHeadPhotoViewing"),
            KCHookSlotEntry::of<KNWaterMarkEditPhotos>("KNWaterMarkEditPhotos")};
}
