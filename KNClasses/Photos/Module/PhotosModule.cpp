#include "KNClasses/Photos/Module/PhotosModule.h"

#include "KNClasses/Photos/Viewer/KNPhotoViewersWiring.h"

void PhotosModule::install() {
    KNPhotoViewersWiring::install();
}
