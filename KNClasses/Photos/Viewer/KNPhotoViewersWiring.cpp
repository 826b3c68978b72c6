/*
 * Enters six view controller classes by calling each one's own registerClass in turn;
 * KNUserHomeHeadViewController's, for one, hands its class name to KNControllerFactory, so the
 * factory knows that screen by name only once this has run.
 */
#include "KNClasses/Photos/Viewer/KNPhotoViewersWiring.h"

#include "KNClasses/Floors/ImageEditing/KNImagePickerController.h"

#include "KNClasses/Photos/KNNetworkAlbumViewController.h"
#include "KNClasses/Photos/Viewer/KNAlbumWaterViewController.h"
#include "KNClasses/Photos/Viewer/KNFriendPhotoViewController.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewController.h"
#include "KNClasses/Photos/Viewer/KNUserHomeHeadViewController.h"

void KNPhotoViewersWiring::install() {
    KNPhotoViewController::registerClass();
    KNAlbumWaterViewController::registerClass();
    KNFriendPhotoViewController::registerClass();
    KNUserHomeHeadViewController::registerClass();
    KNNetworkAlbumViewController::registerClass();
    KNImagePickerController::registerClass();
}
