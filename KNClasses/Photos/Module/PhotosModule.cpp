#include "KNClasses/Photos/Module/PhotosModule.h"

#include "KNClasses/Photos/KNPhotoTagging.h"
#include "KNClasses/Photos/Viewer/KNPhotoViewersWiring.h"

void PhotosModule::install() {
    KNPhotoViewersWiring::install();
    KNImageEditTagging::install(std::make_shared<KNPhotoTagging>());
}

std::vector<KCHookSlotEntry> PhotosModule::slots() {
    return {KCHookSlotEntry::of<KNImageEditTagging>("KNImageEditTagging")};
}
