#pragma once
// The single-photo editor as the pick helper drives it: made by its class name (the photos feature registers
// KNEditPhotoViewController), given the photo, its upload type and a preset album, and heard through
// KNEditPhotoFinishDelegate when the member confirms.
//
// Main thread only.

#include "KNClasses/Floors/Shell/Screens/KNControllerFactory.h"

#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class KNEditPhotoFinishDelegate {
public:
    virtual ~KNEditPhotoFinishDelegate() = default;
    // The final picture and "isHDPhoto", with "id" and "visible" of the chosen album when there is one; an empty
    // dictionary when nothing is to be added.
    virtual void editPhotoFinished(const gfx::ImagePtr& image, const base::Dictionary& photoInfoDic) = 0;
};

class KNEditPhotoEditing {
public:
    static constexpr std::string_view kClassName = "KNEditPhotoViewController";
    // uploadType: 0 an ordinary upload, 1 a head photo, 2 a cover photo, 3 a photo of the voice album.
    static constexpr int32_t kUploadNormal = 0;
    static constexpr int32_t kUploadHead = 1;
    static constexpr int32_t kUploadCover = 2;
    static constexpr int32_t kUploadVoice = 3;

    virtual ~KNEditPhotoEditing() = default;
    virtual void setDelegate(std::weak_ptr<KNEditPhotoFinishDelegate> delegate) = 0;
    virtual void setUploadType(int32_t uploadType) = 0;
    virtual void loadImageToEdit(const gfx::ImagePtr& image) = 0;
    virtual void setAlbumID(std::string albumId) = 0;
    virtual void setAlbumName(std::string albumName) = 0;
    // The album bar's text, for a preset album.
    virtual void setAlbumLabelText(std::string text) = 0;

    // The editor, made and not placed; nothing while the photos are not installed.
    static std::shared_ptr<ui::ViewController> make() {
        const KNControllerClass* screenClass = KNControllerFactory::classNamed(kClassName);
        return screenClass && screenClass->make ? screenClass->make() : nullptr;
    }
};
