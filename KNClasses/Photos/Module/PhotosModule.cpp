#include "KNClasses/Photos/Module/PhotosModule.h"

#include "KNClasses/Photos/KNPhotoTagging.h"
#include "KNClasses/Photos/KNWaterMarkPhotoPage.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewersWiring.h"

void PhotosModule::install() {
    KNPhotoViewersWiring::install();
    KNImageEditTagging::install(std::make_shared<KNPhotoTagging>());
    KNWaterMarkEditPhotos::install(std::make_shared<KNWaterMarkPhotoPage>());
}

std::vector<KCHookSlotEntry> PhotosModule::slots() {
    return {KCHookSlotEntry::of<KNImageEditTagging>("KNImageEditTagging"),
            KCHookSlotEntry::of<KNWaterMarkEditPhotos>("KNWaterMarkEditPhotos")};
}
