#pragma once
// The watermark editor's photo: a page of the photo viewer, zoomable, the photo fitted to its width. Installed by
// the photos module as the editor's KNWaterMarkEditPhotos.
//
// Main thread only.

#include "KNClasses/Floors/ImageEditing/KNWaterMarkEditHosts.h"
#include "platform/base/SequenceChecker.h"

#include <memory>

class KNWaterMarkPhotoPage final : public KNWaterMarkEditPhotos {
public:
    std::shared_ptr<KNWaterMarkPhotoView> photoView(const gfx::Rect& frame) override;

private:
    base::SequenceChecker sequence_;
};
